#include "app_core/payjoin_hooks.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"

namespace qv {
namespace {

template <class Call> void withBitcoinProxy(WalletBase& wallet, const char* what, Call&& call) {
    Bitcoin* proxy = bitcoin();
    if (!proxy || wallet.type() != WalletType::bitcoin)
        return;
    try {
        call(*proxy);
    } catch (...) {
        printV(QLatin1String(what) + QStringLiteral(": ") + describeError(std::current_exception()), {},
               LogLevel::error);
    }
}

} // namespace

void updatePayjoinStateOf(WalletBase& wallet, bool usePayjoin) {
    withBitcoinProxy(wallet, "updatePayjoinState",
                     [&](Bitcoin& proxy) { proxy.updatePayjoinState(wallet, usePayjoin); });
}

void resumePayjoinSessionsOf(WalletBase& wallet) {
    withBitcoinProxy(wallet, "resumePayjoinSessions",
                     [&](Bitcoin& proxy) { proxy.resumePayjoinSessions(wallet); });
}

void stopPayjoinSessionsOf(WalletBase& wallet) {
    withBitcoinProxy(wallet, "stopPayjoinSessions",
                     [&](Bitcoin& proxy) { proxy.stopPayjoinSessions(wallet); });
}

} // namespace qv
