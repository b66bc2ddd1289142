#pragma once

// Turns one root folder into folder records with their direct files,
// recursive totals and structural fingerprints.

#include "analysisrecords.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace qv {

using ScanProgressCallback = std::function<void(const ScanProgress &)>;

class ScannerEngine {
public:
    ScannerEngine() = delete;

    // Synchronous on the calling thread. Folders come shallowest first: the
    // root, then every folder of depth 1, then of depth 2, and so on. A root
    // that cannot be opened is an error; a folder below it that cannot be
    // read is kept with what could be read, counted in its own and every
    // ancestor's `unreadFolderCount`, and given a fingerprint of its own.
    static ScanResult scan(const QString &rootPath, const AnalyzerSettings &settings,
                           const std::atomic<bool> &cancelled,
                           const ScanProgressCallback &progress = {});

    // How many paths of unread folders a scan names at most.
    static constexpr qsizetype kListedUnreadFolders = 10;

    // The one line that tells a user about unread folders: their number and
    // the paths given (the first of them), e.g. "2 folders could not be read,
    // so what they hold is unknown: /a/x, /a/y".
    static QString describeUnreadFolders(int count, const QStringList &firstPaths);

    // True for operating-system clutter; the caller lower-cases the name.
    static bool isIgnoredNoiseName(const QString &lowerCaseName);
    // What isIgnoredNoiseName matches, for those who must leave out the same
    // names elsewhere: the lower-case names, and the prefix of a lower-case
    // name that marks one more kind of clutter.
    static const QStringList &noiseNames();
    static QLatin1String noiseNamePrefix();
};

} // namespace qv
