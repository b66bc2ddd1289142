#pragma once

// Tests of code that must never wait on a FIFO: the call runs on a thread of
// its own, and one that is still running after a few seconds is taken to be
// stuck opening or reading the FIFO. A writer that opens the FIFO and closes
// it at once sets such a reader free, so the test fails instead of hanging.

#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs `call` and says whether it finished within `seconds`; it has always
// finished when this returns.
template <typename Call>
bool finishesWithin(int seconds, const QString &fifo, Call call)
{
    std::packaged_task<void()> task(std::move(call));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    runner.join();
    return inTime;
}
