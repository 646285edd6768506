#pragma once
// How every market data request leaves: refused at once in Tor-only mode while Tor is not started,
// else one GET through the proxy wrapper with the JSON headers and a cap on the answer's size.

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

struct KvnMarketAnswer {
    int status = 0;
    QString text;
};

// Throws StateError(torMessage) when `torOnly` and Tor is not started; transport errors and the time-out
// pass as they are.
QCoro::Task<KvnMarketAnswer> requestKvnMarketData(QUrl uri, bool torOnly, QString torMessage, qint64 maxBodyBytes,
                                                 std::optional<std::chrono::milliseconds> timeout);

// The number a JSON value holds, read as text first: a number or a numeric string; none for anything else.
std::optional<double> kvnNumberOf(const QJsonValue& value);

// The outcome of one piece of work that several callers await; each gets the value or the same error.
template <class T> class KvnSharedOutcome {
public:
    bool done() const { return m_done; }
    void finish(T value) { settle(std::move(value), nullptr); }
    void fail(std::exception_ptr error) { settle(std::nullopt, std::move(error)); }

    auto operator co_await() {
        struct Awaiter {
            KvnSharedOutcome* self;
            bool await_ready() const { return self->m_done; }
            void await_suspend(std::coroutine_handle<> h) { self->m_waiters.push_back(h); }
            T await_resume() const {
                if (self->m_error)
                    std::rethrow_exception(self->m_error);
                return *self->m_value;
            }
        };
        return Awaiter{this};
    }

private:
    void settle(std::optional<T> value, std::exception_ptr error) {
        if (m_done)
            return;
        m_done = true;
        m_value = std::move(value);
        m_error = std::move(error);
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (auto h : waiters)
            h.resume();
    }

    bool m_done = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace qv
