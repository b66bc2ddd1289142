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
    // root, then every folder of depth 1, then of depth 2, and so on.
    static ScanResult scan(const QString &rootPath, const AnalyzerSettings &settings,
                           const std::atomic<bool> &cancelled,
                           const ScanProgressCallback &progress = {});

    // True for operating-system clutter; the caller lower-cases the name.
    static bool isIgnoredNoiseName(const QString &lowerCaseName);
    // What isIgnoredNoiseName matches, for those who must leave out the same
    // names elsewhere: the lower-case names, and the prefix of a lower-case
    // name that marks one more kind of clutter.
    static const QStringList &noiseNames();
    static QLatin1String noiseNamePrefix();
};

} // namespace qv
