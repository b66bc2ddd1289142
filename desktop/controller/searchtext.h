#pragma once

// The search test shared by the filtered matches and the filtered trees.

#include <QString>
#include <QStringView>

namespace qv {

// True when `text`, lower-cased with QString::toLower, contains
// `loweredQuery` (already trimmed and lower-cased). Plain ASCII text, the
// common case, is compared without building the lowered copy.
bool loweredContains(QStringView text, QStringView loweredQuery);

// The search text as the filters apply it: trimmed and lower-cased.
QString trimmedLowered(const QString &query);

} // namespace qv
