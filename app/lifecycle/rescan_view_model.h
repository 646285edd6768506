#pragma once
// The rescan page's state: starts a rescan of the current wallet from a height (a silent-payments scan
// for Bitcoin, the wallet's own rescan otherwise) without waiting for it.

#include "core/enum_text.h"
#include "core/wallet_base.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

enum class RescanWalletState { rescaning, none };
template <> struct EnumInfo<RescanWalletState> {
    static constexpr std::string_view typeName = "RescanWalletState";
    static constexpr std::array<std::string_view, 2> names = {"rescaning", "none"};
};

class RescanViewModel {
public:
    explicit RescanViewModel(std::shared_ptr<WalletBase> wallet);

    reactive::Observable<RescanWalletState> state{RescanWalletState::none};
    reactive::Observable<bool> isButtonEnabled{false};
    reactive::Observable<bool> doSingleScan{false};

    bool isSilentPaymentsScan() const { return m_wallet->type() == WalletType::bitcoin; }
    bool isMwebScan() const { return m_wallet->type() == WalletType::litecoin; }
    WalletType walletType() const { return m_wallet->type(); }

    QCoro::Task<void> rescanCurrentWallet(int restoreHeight);
    // The height the page offers: Monero's recorded height, else its engine's; a Zcash account's birth
    // height; none for the other wallets.
    QCoro::Task<std::optional<int>> savedRestoreHeight();
    QCoro::Task<bool> isBitcoinMempoolAPIEnabled();
    // Whether the wallet's current node serves silent-payment tweaks; false for other wallets.
    QCoro::Task<bool> nodeServesSilentPayments();
    QString toString() const;

private:
    std::shared_ptr<WalletBase> m_wallet;
};

} // namespace qv
