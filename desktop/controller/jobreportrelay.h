#pragma once

// Where the reports of a background analysis job arrive.
//
// The job never touches the controller: every report is posted as a queued
// call to this relay, which lives on the controller's thread, and only there
// are the controller's liveness and the run number looked at. The job keeps
// the relay alive through a shared pointer, so posting to it is always safe,
// whether or not the controller still exists.

#include <QObject>

#include <memory>

namespace qv {

class AnalyzerController;

// `controller` is set and cleared on the relay's thread only; the controller
// clears it when it is destroyed.
class JobReportRelay : public QObject {
public:
    AnalyzerController *controller = nullptr;
};

// Made on the controller's thread. When the last owner lets go on another
// thread, the relay is deleted later on its own thread.
std::shared_ptr<JobReportRelay> makeJobReportRelay(AnalyzerController *controller);

} // namespace qv
