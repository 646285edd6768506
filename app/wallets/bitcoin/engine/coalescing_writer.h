#pragma once
// One write of a file at a time. Writes asked for while one runs are merged into a single further
// write, made of the content as it is when that write begins, which every one of those callers awaits.

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <functional>
#include <list>

namespace qv {

class CoalescingWriter : public QObject {
    Q_OBJECT
public:
    // The content is a file's text in UTF-8.
    using Content = std::function<QByteArray()>;
    using Write = std::function<QCoro::Task<void>(QByteArray)>;

    ~CoalescingWriter() override;

    // Completes once a write that began after this call has ended; rethrows that write's failure.
    QCoro::Task<void> write(Content content, Write write);

    // Writes begun so far.
    int writesStarted() const { return m_started; }
    bool isWriting() const { return m_busy; }

private:
    // A caller waiting for the running write to end. It lives in the caller's coroutine frame and
    // leaves the list when that frame goes, so a caller destroyed while waiting is never resumed.
    struct EndWaiter {
        CoalescingWriter* writer;
        std::coroutine_handle<> handle;
        std::list<EndWaiter*>::iterator entry = {};
        quint64 since = 0; // the writes ended when it began to wait
        bool listed = false;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}
        ~EndWaiter();
    };

    void endWrite();
    void resumeWaiters();

    bool m_busy = false;
    quint64 m_requested = 0;
    quint64 m_covered = 0;
    int m_started = 0;
    quint64 m_ended = 0;
    std::list<EndWaiter*> m_waiters; // in the order they began to wait
};

} // namespace qv
