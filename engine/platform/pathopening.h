#pragma once

// Opening paths of any length: the system resolves at most PATH_MAX bytes of
// a path in one call, and a folder tree may be far deeper than that.

#include <QByteArray>

namespace qv::platform {

// open() of the encoded `path` with `flags`, also when the path is longer than
// the system resolves at once: it is then opened a piece at a time, each piece
// ending before a "/" and below the limit, the pieces before the last needing
// only to be searchable, as in an ordinary lookup. -1 with errno on failure.
int openAnyLength(const QByteArray &path, int flags);

} // namespace qv::platform
