#pragma once

// Turns one root folder into folder records with their direct files,
// recursive totals and structural fingerprints.

#include "analysisrecords.h"

#include <QString>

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
};

} // namespace qv
