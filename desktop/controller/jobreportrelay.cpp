/*
 * Ties the relay's deletion to its own thread: whichever thread drops the last reference, the
 * custom deleter deletes directly or defers.
 */
#include "jobreportrelay.h"

#include <QThread>

namespace qv {

std::shared_ptr<JobReportRelay> makeJobReportRelay(AnalyzerController *controller)
{
    auto *relay = new JobReportRelay;
    relay->controller = controller;
    return std::shared_ptr<JobReportRelay>(relay, [](JobReportRelay *r) {
        if (QThread::currentThread() == r->thread())
            delete r;
        else
            r->deleteLater();
    });
}

} // namespace qv
