/*
 * Runs one piece of work on its own thread and turns its reports into signals, thinned out by time
 * and by change. The thread pointer doubles as the busy flag: start() sets it, and the finished
 * handler clears it on the window's thread.
 */
#include "OperationRunner.h"

#include <QThread>

#include <algorithm>
#include <utility>

namespace tessel {

namespace {

// Often enough for the display to move smoothly, seldom enough not to flood the window's queue.
constexpr std::chrono::milliseconds ReportInterval{33};

} // namespace

void OperationRunner::Worker::report(std::uint64_t done, std::uint64_t total) {
    // 1 of 3 bytes gives 333; an empty total counts as complete, which also avoids dividing by
    // zero.
    const int permille = total == 0 ? 1000 : static_cast<int>(std::min(done, total) * 1000 / total);
    const auto now = std::chrono::steady_clock::now();
    const bool first = m_runner.m_toldPermille < 0;
    // The first report, a new file name and completion skip the interval, so none of them is lost
    // to it.
    if (first || m_currentChanged || permille == 1000 ||
        (permille != m_runner.m_toldPermille && now - m_last >= ReportInterval)) {
        m_last = now;
        m_runner.m_toldPermille = permille;
        emit m_runner.progressed(done, total, std::exchange(m_currentChanged, false) ? m_current : QString());
    }
    if (m_runner.m_hook) {
        m_runner.m_hook();
    }
}

void OperationRunner::Worker::setCurrent(const QString& name) {
    m_current = name;
    m_currentChanged = true;
}

bool OperationRunner::Worker::cancelled() const {
    return m_runner.m_cancel;
}

OperationRunner::OperationRunner(QObject* parent) : QObject(parent) {}

OperationRunner::~OperationRunner() {
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

bool OperationRunner::start(Work work) {
    if (m_thread) {
        return false;
    }
    m_cancel = false;
    m_toldPermille = -1;
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        Worker worker(*this);
        work(worker);
    }));
    // Delivered on the window's thread: this object lives there.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        // The thread must have ended before it is deleted; clearing it before the signal lets a
        // slot start the next work.
        m_thread->wait();
        m_thread.reset();
        emit finished();
    });
    m_thread->start();
    return true;
}

} // namespace tessel
