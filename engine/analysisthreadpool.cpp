#include "analysisthreadpool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace qv {

namespace {

void waitForAnalyses()
{
    analysisThreadPool()->waitForDone();
}

} // namespace

QThreadPool *analysisThreadPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("analysis"));
        made->setMaxThreadCount(QThread::idealThreadCount());
        // A run still at work when the application object goes (a cancelled
        // one, say) finishes before anything it reads is torn down, as the
        // global pool's tasks do.
        qAddPostRoutine(waitForAnalyses);
        return made;
    }();
    return pool;
}

} // namespace qv
