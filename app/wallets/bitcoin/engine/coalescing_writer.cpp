#include "wallets/bitcoin/engine/coalescing_writer.h"

#include <QCoroSignal>

namespace qv {

QCoro::Task<void> CoalescingWriter::write(Content content, Write write) {
    const quint64 ticket = ++m_requested;
    while (m_busy) {
        co_await qCoro(this, &CoalescingWriter::writeEnded);
        // The write that just ended began after this request: its content already holds ours.
        if (m_covered >= ticket)
            co_return;
    }
    m_busy = true;
    ++m_started;
    const quint64 covers = m_requested;
    try {
        QString text = content();
        co_await write(std::move(text));
    } catch (...) {
        m_busy = false;
        emit writeEnded();
        throw;
    }
    m_covered = covers;
    m_busy = false;
    emit writeEnded();
}

} // namespace qv
