#include "wallets/bitcoin/engine/coalescing_writer.h"

#include <QMetaObject>
#include <QPointer>

namespace qv {

void CoalescingWriter::EndWaiter::await_suspend(std::coroutine_handle<> h) {
    handle = h;
    since = writer->m_ended;
    entry = writer->m_waiters.insert(writer->m_waiters.end(), this);
    listed = true;
}

CoalescingWriter::EndWaiter::~EndWaiter() {
    if (listed)
        writer->m_waiters.erase(entry);
    listed = false;
}

CoalescingWriter::~CoalescingWriter() {
    // Waiters still listed belong to frames that outlive the writer; they are never resumed.
    for (EndWaiter* waiter : m_waiters)
        waiter->listed = false;
}

QCoro::Task<void> CoalescingWriter::write(Content content, Write write) {
    const quint64 ticket = ++m_requested;
    while (m_busy) {
        // Named: g++ 12 destroys a co_await expression's temporaries twice.
        EndWaiter waiter{this, {}, {}, 0, false};
        co_await waiter;
        // The write that just ended began after this request: its content already holds ours.
        if (m_covered >= ticket)
            co_return;
    }
    m_busy = true;
    ++m_started;
    const quint64 covers = m_requested;
    try {
        QByteArray text = content();
        co_await write(std::move(text));
    } catch (...) {
        endWrite();
        throw;
    }
    m_covered = covers;
    endWrite();
}

// The waiters go on from the event loop, not inside the ending write: a write that ends at once
// (nothing to write) can end twice before they run, and each of them must run exactly once.
void CoalescingWriter::endWrite() {
    m_busy = false;
    ++m_ended;
    if (!m_waiters.empty())
        QMetaObject::invokeMethod(this, &CoalescingWriter::resumeWaiters, Qt::QueuedConnection);
}

void CoalescingWriter::resumeWaiters() {
    // Only those that waited before the last end; one that waits again meanwhile waits for the next.
    // Resuming one may destroy another waiting frame, which then leaves the list by itself, or drop the
    // last owner of this writer (its wallet closed meanwhile): then nothing of it may be read again.
    const QPointer<CoalescingWriter> self(this);
    while (self && !m_waiters.empty() && m_waiters.front()->since < m_ended) {
        EndWaiter* waiter = m_waiters.front();
        m_waiters.pop_front();
        waiter->listed = false;
        waiter->handle.resume();
    }
}

} // namespace qv
