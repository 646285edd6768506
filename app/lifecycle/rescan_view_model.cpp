#include "lifecycle/rescan_view_model.h"

#include "core/transaction_history.h"
#include "core/wallet_info.h"
#include "lifecycle/proxy_access.h"
#include "proxies/proxy_globals.h"

namespace qv {

namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Started and left to run: the rescan reports through the wallet's sync status, not to the page.
template <class Start> void startDetached(Start start) {
    [](Start run) -> QCoro::Task<void> { co_await run(); }(std::move(start));
}

} // namespace

RescanViewModel::RescanViewModel(std::shared_ptr<WalletBase> wallet) : m_wallet(std::move(wallet)) {
    if (!m_wallet)
        throw std::logic_error("The rescan page needs a current wallet");
}

QCoro::Task<void> RescanViewModel::rescanCurrentWallet(int restoreHeight) {
    reactive::runInAction([this] { state.set(RescanWalletState::rescaning); });
    auto wallet = m_wallet;
    if (isSilentPaymentsScan()) {
        const bool single = doSingleScan.get();
        Bitcoin& proxy = requireProxy(bitcoin(), wallet->type());
        startDetached(
            [wallet, &proxy, single, restoreHeight] { return proxy.rescan(*wallet, single, restoreHeight); });
    } else {
        startDetached([wallet, restoreHeight] { return wallet->rescan(restoreHeight); });
        reactive::runInAction([&] { wallet->transactionHistory().transactions.clear(); });
    }
    reactive::runInAction([this] { state.set(RescanWalletState::none); });
    co_return;
}

QCoro::Task<std::optional<int>> RescanViewModel::savedRestoreHeight() {
    auto wallet = m_wallet;
    const WalletType type = wallet->type();
    if (type == WalletType::monero) {
        // The record's height is the one the user chose; the engine's stands in when none was.
        if (const qint64 recorded = wallet->walletInfo()->restoreHeight; recorded != 0)
            co_return int(recorded);
        co_return requireProxy(monero(), type).restoreHeight(*wallet);
    }
    if (type == WalletType::zcash) {
        auto birth = requireProxy(zcash(), type).getBirthHeight(*wallet);
        co_return co_await std::move(birth);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> RescanViewModel::isBitcoinMempoolAPIEnabled() {
    if (m_wallet->type() != WalletType::bitcoin)
        co_return false;
    co_return requireProxy(bitcoin(), m_wallet->type()).checkIfMempoolAPIIsEnabled(*m_wallet);
}

QCoro::Task<bool> RescanViewModel::nodeServesSilentPayments() {
    if (m_wallet->type() != WalletType::bitcoin)
        co_return false;
    auto wallet = m_wallet;
    Bitcoin& proxy = requireProxy(bitcoin(), wallet->type());
    co_return co_await proxy.getNodeIsElectrsSPEnabled(*wallet);
}

QString RescanViewModel::toString() const {
    return QStringLiteral("state: ") + enumToString(state.get()) + QStringLiteral(",\nisButtonEnabled: ") +
           flag(isButtonEnabled.get()) + QStringLiteral(",\ndoSingleScan: ") + flag(doSingleScan.get()) +
           QStringLiteral(",\nisSilentPaymentsScan: ") + flag(isSilentPaymentsScan()) +
           QStringLiteral(",\nisMwebScan: ") + flag(isMwebScan());
}

} // namespace qv
