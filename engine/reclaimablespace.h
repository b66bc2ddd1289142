#pragma once

// What the matches of an analysis could free while one copy of everything
// stays.

#include "analysisrecords.h"

#include <QList>

namespace qv {

class FolderTree;
class ScanOverlap;

// The bytes that deleting redundant copies could free: of each exact
// duplicate one folder may go while the other stays, of each superset the
// contained side while the larger one stays. Matches are taken largest
// first, and one is left out when what it would delete is already gone or
// must stay for an earlier one, or what it keeps would go: so no copy is
// counted as freed together with the copy that was to keep it, and every
// directory counts once, however many matches name it, whichever scan
// reaches it and whether or not another counted folder holds it. A file
// that has other links frees nothing. `treeA` holds the folders of
// cross-volume A sides and of internal A matches, `treeB` those of B;
// either may be null when no match needs it. `overlap` (may be null) joins
// the directories that both scans reach.
qint64 reclaimableBytes(const QList<FolderMatch> &matches, const FolderTree *treeA, const FolderTree *treeB,
                        const ScanOverlap *overlap);

} // namespace qv
