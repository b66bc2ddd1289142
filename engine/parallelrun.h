#pragma once

// Spreads independent pieces of one synchronous operation over the analysis
// thread pool while the calling thread works along.

#include "analysisthreadpool.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// Qt's pool hands a task to its thread under a lock that ThreadSanitizer
// cannot see (Debian's Qt is not instrumented); these marks state that order.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define QV_TSAN_RELEASE(address) __tsan_release(address)
#define QV_TSAN_ACQUIRE(address) __tsan_acquire(address)
#else
#define QV_TSAN_RELEASE(address) static_cast<void>(address)
#define QV_TSAN_ACQUIRE(address) static_cast<void>(address)
#endif

namespace qv {

// Runs work(i) for every i below `count`, on the calling thread and on up to
// (pool size - 1) threads of the analysis pool. Threads claim indices one by
// one; the calling thread claims too, so a busy pool (or a caller that is a
// pool thread itself) never stalls the run, and then waits until every
// claimed index is done. A pool task that starts only after the run is over
// claims nothing and touches nothing but its shared state, which it keeps
// alive.
class ParallelRun {
public:
    using Work = std::function<void(std::size_t index, bool onCallingThread)>;
    using Waiting = std::function<void(std::size_t lastStarted)>;

    // `waiting` runs on the calling thread about every `interval` while it
    // waits for the other threads.
    static void run(std::size_t count, const Work &work, const Waiting &waiting = {},
                    std::chrono::milliseconds interval = std::chrono::milliseconds(100))
    {
        if (count == 1) {
            work(0, true);
            return;
        }
        auto state = std::make_shared<State>();
        state->count = count;
        state->work = &work;
        QThreadPool *pool = analysisThreadPool();
        const std::size_t lanes = std::size_t(std::max(pool->maxThreadCount(), 1));
        const std::size_t helpers = std::min(lanes - 1, count > 0 ? count - 1 : 0);
        for (std::size_t h = 0; h < helpers; ++h) {
            auto *task = new Task(state);
            QV_TSAN_RELEASE(task);
            pool->start(task);
        }
        while (state->claim(true)) {
        }
        if (state->isComplete())
            return;
        std::unique_lock<std::mutex> lock(state->mutex);
        while (!state->isComplete()) {
            state->allDone.wait_for(lock, interval);
            if (!state->isComplete() && waiting)
                waiting(state->lastStarted.load(std::memory_order_relaxed));
        }
    }

private:
    struct State {
        std::size_t count = 0;
        const Work *work = nullptr;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> completed{0};
        std::atomic<std::size_t> lastStarted{0};
        std::mutex mutex;
        std::condition_variable allDone;

        bool claim(bool onCallingThread)
        {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                return false;
            lastStarted.store(index, std::memory_order_relaxed);
            (*work)(index, onCallingThread);
            if (completed.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                const std::lock_guard<std::mutex> lock(mutex);
                allDone.notify_all();
            }
            return true;
        }
        bool isComplete() const { return completed.load(std::memory_order_acquire) == count; }
    };

    class Task final : public QRunnable {
    public:
        explicit Task(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        void run() override
        {
            QV_TSAN_ACQUIRE(this);
            while (m_state->claim(false)) {
            }
        }

    private:
        std::shared_ptr<State> m_state;
    };
};

} // namespace qv
