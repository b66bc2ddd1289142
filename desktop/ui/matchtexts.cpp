/*
 * Turns a match's score and category into the short texts the views show.
 */
#include "matchtexts.h"

#include <cmath>

namespace qv::ui {

QString similarityPercentText(double similarityScore)
{
    // Rounding can reach the top early: 0.996 becomes 99.6 and shows as 100%.
    return QStringLiteral("%1%").arg(std::lround(similarityScore * 100.0));
}

QString matchCategoryLabel(MatchCategory category)
{
    switch (category) {
    case MatchCategory::ExactDuplicate: return QStringLiteral("Duplicate");
    case MatchCategory::SourceBIsSuperset: return QStringLiteral("B has +files");
    case MatchCategory::SourceAIsSuperset: return QStringLiteral("A has +files");
    case MatchCategory::Diverged: break;
    }
    return QStringLiteral("Diverged");
}

} // namespace qv::ui
