#pragma once

// The background job of one desktop analysis run and the way its reports
// reach the controller.
//
// Reports go to a JobReportRelay, never to the controller itself.

#include "analysisrecords.h"
#include "controllerrecords.h"
#include "jobreportrelay.h"

#include <QString>

#include <atomic>
#include <memory>

namespace qv {

// The copies of the controller's inputs that one run works from.
struct AnalysisJobInput {
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    quint64 runNumber = 0;
    AnalysisMode mode = AnalysisMode::DualVolume;
    QString folderA;
    QString folderB;
    AnalyzerSettings settings;
    bool includeInternal = true;
    // The tree filter at the start; the results' trees come filtered by it.
    bool showUniqueFolders = false;
    QString searchQuery;
};

// Starts the job on the analysis thread pool; nothing waits for it.
void startAnalysisJob(AnalysisJobInput input, std::shared_ptr<JobReportRelay> relay);

// The job itself, on the calling (pool) thread.
void runAnalysisJob(const AnalysisJobInput &input, const std::shared_ptr<JobReportRelay> &relay);

} // namespace qv
