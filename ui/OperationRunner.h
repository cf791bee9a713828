// OperationRunner: runs one operation of the cipher off the window's thread, so that the window
// stays painted and Cancel answers while the work goes on. The work is plain C++ and never sees a
// widget; what it reports comes back to the window's thread as queued signals.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace tessel {

class OperationRunner : public QObject {
    Q_OBJECT
public:
    /// What the work may call from its thread.
    class Worker {
    public:
        /// Bytes done of the bytes to do, over the whole work; told on as progressed(), at most
        /// about thirty times a second and whenever the file worked on changes.
        void report(std::uint64_t done, std::uint64_t total);
        /// The file the work is on now (for the progress display), told with the next report.
        void setCurrent(const QString& name);
        /// True once cancel() was asked: the work stops at its next check.
        bool cancelled() const;

    private:
        friend class OperationRunner;
        explicit Worker(OperationRunner& runner) : m_runner(runner) {}
        OperationRunner& m_runner;
        std::chrono::steady_clock::time_point m_last{};
        QString m_current;
        bool m_currentChanged = false;
    };
    using Work = std::function<void(Worker& worker)>;

    explicit OperationRunner(QObject* parent = nullptr);
    /// Asks running work to stop and waits for it: nothing it uses may go before it ends.
    ~OperationRunner() override;

    /// Starts the work on a thread of its own; finished() follows once it has returned. False,
    /// with nothing started, while work runs already: there is never a second one.
    bool start(Work work);
    bool running() const { return m_thread != nullptr; }
    /// Asks the work to stop; it answers at its next check.
    void cancel() { m_cancel = true; }
    bool cancelAsked() const { return m_cancel; }
    /// Test seam: runs on the work's thread after each report it makes, before the work goes on.
    void SetWorkerHook(std::function<void()> hook) { m_hook = std::move(hook); }

signals:
    /// On the window's thread: how far the work is, and the file it is on (empty: not told).
    void progressed(quint64 done, quint64 total, const QString& current);
    /// On the window's thread, once the work has returned and its thread has ended.
    void finished();

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    std::function<void()> m_hook;
    // The last permille told, so that a report that changes nothing is dropped.
    int m_toldPermille = -1;
};

} // namespace tessel
