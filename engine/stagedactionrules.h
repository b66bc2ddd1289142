#pragma once

// Which staged actions a script may carry out. The matches and root folders
// come from a session file as often as from a scan, and a session file can be
// edited or crafted, so every folder path is checked before it reaches rm,
// rsync, Remove-Item or robocopy.

#include "analysisrecords.h"

#include <QString>

namespace qv {

// Why the staged action on `match` must be left out of a script of `format`,
// or an empty text when both of its folders may be named in commands. A
// folder may be named when it is absolute, holds no empty, "." or ".."
// segment and no character that no file name holds, is not "/", differs from
// the other folder, neither lies inside the other, and each lies inside the
// analysed root of its side: `folderAPath` and `folderBPath` across two
// volumes, both in A's root (or B's) for a pass inside one of them, and in
// `folderAPath` for a single volume. A PowerShell script also leaves out
// paths that hold a control character or a byte that is not UTF-8.
QString stagedActionLeftOutReason(AnalysisMode mode, const QString &folderAPath, const QString &folderBPath,
                                  const FolderMatch &match, ScriptFormat format);

// True when the kept folder of `action` on a match of `category` must still
// hold every file of the deleted one: an exact duplicate, or a deletion of
// the side that the other holds entirely.
bool keptSideHoldsEverything(MatchCategory category, FolderActionChoice action);

} // namespace qv
