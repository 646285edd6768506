#include "ledger_transport/ledger_transport.h"

#include <QTimer>

namespace qv {

using qvcommon::Bytes;

std::string toString(LedgerDeviceState state) {
    switch (state) {
    case LedgerDeviceState::connecting:
        return "BleConnectionState.connecting";
    case LedgerDeviceState::connected:
        return "BleConnectionState.connected";
    case LedgerDeviceState::disconnecting:
        return "BleConnectionState.disconnecting";
    case LedgerDeviceState::disconnected:
        return "BleConnectionState.disconnected";
    }
    return "BleConnectionState.unknown";
}

// Waits until no other operation holds the connection.
struct LedgerConnection::Turn {
    LedgerConnection* connection;
    bool await_ready() {
        if (connection->m_busy)
            return false;
        connection->m_busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { connection->m_waiting.push_back(waiter); }
    void await_resume() {}
};

class LedgerConnection::TurnGuard {
public:
    explicit TurnGuard(LedgerConnection* c) : m_connection(c) {}
    TurnGuard(const TurnGuard&) = delete;
    TurnGuard& operator=(const TurnGuard&) = delete;
    ~TurnGuard() { m_connection->releaseTurn(); }

private:
    LedgerConnection* m_connection;
};

void LedgerConnection::releaseTurn() {
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next operation; it resumes from the event loop, not inside the
    // finishing one.
    std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

namespace {

bool isSuccess(const Bytes& reply) {
    return reply.size() >= 2 && reply[reply.size() - 2] == 0x90 && reply.back() == 0x00;
}

} // namespace

QCoro::Task<std::vector<Bytes>> LedgerConnection::exchangeAll(std::vector<Bytes> apdus) {
    co_await Turn{this};
    TurnGuard guard(this);
    std::vector<Bytes> replies;
    for (Bytes& apdu : apdus) {
        if (m_disconnected)
            throw LedgerTransportError("The Ledger connection is closed");
        auto exchanged = exchange(std::move(apdu));
        Bytes reply = co_await std::move(exchanged);
        if (reply.empty())
            break; // the device answered nothing: there is no frame to hand on
        const bool success = isSuccess(reply);
        replies.push_back(std::move(reply));
        if (!success)
            break;
    }
    co_return replies;
}

Bytes LedgerConnection::transformed(const std::vector<Bytes>& replies, const LedgerTransformer* transformer) {
    if (transformer)
        return transformer->onTransform(replies);
    Bytes joined;
    for (const Bytes& r : replies)
        joined.insert(joined.end(), r.begin(), r.end());
    return joined;
}

void LedgerConnection::disconnect() {
    if (m_disconnected)
        return;
    m_disconnected = true;
    close();
}

} // namespace qv
