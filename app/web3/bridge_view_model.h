#pragma once
// The state behind the bridge pages: the current EVM wallet's USDT0 tokens and destination chains, the
// amount rules, fiat values and fee texts, the receiving wallets, the quote and the send, and then the
// transfer followed in two polls (the sending chain's receipt, then the LayerZero message), each new
// status written to its stored row. The wallet's active transfers are polled again from the moment the
// view model is made and after every wallet switch; every poll and reaction ends with the view model.

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "lifecycle/wallet_change_listener_view_model.h"
#include "lifecycle/wallet_manager.h"
#include "proxies/evm/evm.h"
#include "settings/settings_store.h"
#include "web3/bridge_transfers_store.h"
#include "web3/bridge_view_models.h"
#include "web3/layerzero_scan_service.h"

#include <qvreactive/reactive.h>
#include <qvreactive/scheduler.h>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

struct BridgeViewModelCollaborators {
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<BridgeTransfersStore> transfersStore;
    std::shared_ptr<WalletManager> walletManager;
    std::shared_ptr<FiatConversionStore> fiatConversionStore;
    std::shared_ptr<SettingsStore> settingsStore;
    // Fiat prices of the token and of the chain's coin; none: no price is fetched.
    std::shared_ptr<FiatPriceSource> priceSource;
    // The EVM proxy; null: the process's.
    EVM* evm = nullptr;
    // The scan client's question; empty: LayerZeroScanService.
    std::function<QCoro::Task<std::optional<LayerZeroMessageStatus>>(QString sourceTxHash)> messageStatus;
    // The polls' waits; null: the thread's default scheduler, else Qt timers.
    reactive::Scheduler* scheduler = nullptr;
    // The polls' clock for their limits; empty: the steady clock.
    std::function<std::chrono::milliseconds()> clock;
};

class BridgeViewModel : public BridgeViewModelInterface, public WalletChangeListenerViewModel {
public:
    // Waits and limits of the two polls.
    static constexpr std::chrono::milliseconds kReceiptWait{2000};
    static constexpr std::chrono::milliseconds kReceiptLimit{300000};
    static constexpr std::chrono::milliseconds kMessageWait{5000};
    static constexpr std::chrono::milliseconds kMessageLimit{600000};
    static constexpr std::chrono::milliseconds kPhaseGap{1000};

    // Throws StateError when no wallet is current. Resumes the polls of the current wallet's active
    // transfers at once.
    explicit BridgeViewModel(BridgeViewModelCollaborators collaborators);
    ~BridgeViewModel() override;

    reactive::Observable<std::optional<BridgeTransfer>> lastCreatedBridgeTransfer;

    // ---- computed ----
    std::optional<int> sourceChainId() const { return m_sourceChainId.get(); }
    QList<std::shared_ptr<const Erc20Token>> availableUSDT0Tokens() const { return m_tokens.get(); }
    BigInt selectedTokenBalance() const { return m_balance.get(); }
    QString quoteNativeFee() const { return m_quoteNativeFee.get(); }
    std::optional<QString> missingBridgeFieldsMessage() const;
    // Whether the bridge transaction from this chain goes with blink protection.
    static bool usesBlinkProtection(int sourceChainId) { return sourceChainId == 1 || sourceChainId == 8453; }

    // ---- the interface ----
    std::shared_ptr<WalletBase> wallet() const override {
        return WalletChangeListenerViewModel::wallet.get();
    }
    void applyInitialBridgeToken(CryptoCurrency::Ptr token) override;
    void setSelectedToken(CryptoCurrency::Ptr token) { selectedToken.set(std::move(token)); }
    void setAmount(const QString& text) override { amount.set(text); }
    void setMaxAmount() override;
    std::optional<QString> amountError() const override { return m_amountError.get(); }
    std::shared_ptr<DecimalAmountValidator> decimalAmountValidator() const override;
    QString tokenBalanceFormatted() const override { return m_tokenBalanceFormatted.get(); }
    QString fiatAmountFormatted() const override { return m_fiatAmountFormatted.get(); }
    QString fiatCurrencyTitle() const override;
    bool canProceedToDestinationNetwork() const override { return m_canProceed.get(); }
    void ensureFiatPriceForSelectedToken() override;
    void ensureFiatPriceForNativeCurrency() override;

    std::vector<ChainInfo> availableDestinationChains() const override { return m_destinations.get(); }
    void setDestinationChain(int chainId) override { destinationChainId.set(chainId); }
    std::optional<ChainInfo> destinationChainInfo() const override { return m_destinationInfo.get(); }
    void loadReceivingWalletOptions() override;
    void setRecipientAddress(const QString& address, std::optional<QString> destWalletName) override;

    void loadQuote() override;
    void executeBridge() override;
    void clearOnBridgeSuccess() override;
    QString amountDisplayFormatted() const override { return m_amountDisplay.get(); }
    QString sourceAddress() const override;
    QString quoteNativeFeeFormattedForDisplay() const override { return m_feeText.get(); }
    QString quoteNativeFiatFeeFormattedForDisplay() const override { return m_fiatFeeText.get(); }
    void cancelAllPolling() override;

    // The asynchronous actions themselves, for callers that wait for them.
    QCoro::Task<> loadReceivingWalletOptionsTask();
    QCoro::Task<> loadQuoteTask();
    QCoro::Task<> executeBridgeTask();
    QCoro::Task<> ensureFiatPriceTask(CryptoCurrency::Ptr currency);

    // The keys of the running polls: a transfer's id, or its id and "_dest" in the LayerZero phase.
    std::vector<QString> activePollKeys() const;

    struct PollCore;

protected:
    void onWalletChange(const std::shared_ptr<WalletBase>& wallet) override;

private:
    EVM* evmProxy() const;
    bool isEvm() const;
    // The error (empty: none) and the amount in base units.
    std::pair<QString, BigInt> parseAndValidateAmount() const;
    void resumePollingForActiveTransfers(const std::shared_ptr<WalletBase>& wallet);

    BridgeViewModelCollaborators m_c;
    std::shared_ptr<PollCore> m_core;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    reactive::Computed<std::optional<int>> m_sourceChainId;
    reactive::Computed<QList<std::shared_ptr<const Erc20Token>>> m_tokens;
    reactive::Computed<std::vector<ChainInfo>> m_destinations;
    reactive::Computed<std::optional<ChainInfo>> m_destinationInfo;
    reactive::Computed<BigInt> m_balance;
    reactive::Computed<QString> m_tokenBalanceFormatted;
    reactive::Computed<std::optional<QString>> m_amountError;
    reactive::Computed<bool> m_canProceed;
    reactive::Computed<QString> m_amountDisplay;
    reactive::Computed<QString> m_fiatAmountFormatted;
    reactive::Computed<QString> m_quoteNativeFee;
    reactive::Computed<QString> m_feeText;
    reactive::Computed<QString> m_fiatFeeText;
};

} // namespace qv
