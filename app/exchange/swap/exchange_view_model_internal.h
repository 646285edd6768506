#pragma once
// What the swap view model's sources share: currency comparisons and the wait for provider calls made at
// the same time, each bounded by its own time limit.

#include "core/crypto_currency.h"
#include "core/gather.h"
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
