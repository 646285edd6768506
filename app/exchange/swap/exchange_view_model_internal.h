#pragma once
// What the swap view model's sources share: currency comparisons and the wait for provider calls made at
// the same time, each bounded by its own time limit.

#include "core/crypto_currency.h"
#include "core/wallet_type.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv::exchange_swap {

// The left-hand currency's own equality: a table entry equals only itself, tokens by address or title.
bool sameCurrency(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b);
bool isLightning(const CryptoCurrency::Ptr& currency);
bool isEvmWallet(WalletType type);

// The answers of calls that run at the same time, in the order they were asked. A slot stays empty for a
// call that failed or did not answer in time; `failed` tells a failure from a late answer.
template <class T> class Gather : public std::enable_shared_from_this<Gather<T>> {
public:
    explicit Gather(std::size_t count)
        : results(count), failed(count, false), m_settled(count, false), m_remaining(count) {}

    std::vector<std::optional<T>> results;
    std::vector<bool> failed;

    void settle(std::size_t index, std::optional<T> value, bool failure = false) {
        if (m_settled[index])
            return;
        m_settled[index] = true;
        results[index] = std::move(value);
        failed[index] = failure;
        if (--m_remaining == 0 && m_waiter)
            std::exchange(m_waiter, {}).resume();
    }
    // Every call still out is taken as late.
    void expire() {
        for (std::size_t i = 0; i < m_settled.size(); ++i)
            settle(i, std::nullopt);
    }

    struct Awaiter {
        Gather* gather;
        bool await_ready() const noexcept { return gather->m_remaining == 0; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { gather->m_waiter = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter all() { return Awaiter{this}; }

private:
    std::vector<bool> m_settled;
    std::size_t m_remaining;
    std::coroutine_handle<> m_waiter;
};

// Resumes the awaiting coroutine after the delay, on the scheduler's clock.
struct SchedulerSleep {
    reactive::Scheduler* scheduler;
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        scheduler->schedule(delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace qv::exchange_swap
