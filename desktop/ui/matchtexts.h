#pragma once

// Short texts that several result views write about a match: its similarity
// as a whole percentage and the few-word label of its category.

#include "analysisrecords.h"

#include <QString>

namespace qv::ui {

// "13%" for 0.125: the score times 100, rounded to the nearest integer with
// halves away from zero.
QString similarityPercentText(double similarityScore);

// "Duplicate", "B has +files", "A has +files" or "Diverged" (also for any
// value outside the enumeration).
QString matchCategoryLabel(MatchCategory category);

} // namespace qv::ui
