#pragma once
// What the bridge pages read and call of a cross-chain token transfer, as interfaces: the flow's view
// model (amount, destination, recipient, quote, sending), the history of the current wallet's transfers
// and the details of one. The pages keep no bridge state of their own. Observable values are fields;
// computed values and actions are virtual, and a computed value read inside a reaction is followed.

#include "core/crypto_currency.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "proxies/proxy_records.h"
#include "web3/bridge_transfer.h"

#include <qvreactive/reactive.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class DecimalAmountValidator;

// One wallet of the destination chain the transfer may go to.
struct BridgeReceivingWalletOption {
    std::shared_ptr<WalletInfo> walletInfo;
    bool isCurrent = false;
    std::optional<QString> groupName;
    bool operator==(const BridgeReceivingWalletOption&) const = default;
};

class BridgeViewModelInterface {
public:
    virtual ~BridgeViewModelInterface() = default;

    // ---- observable values ----
    reactive::Observable<CryptoCurrency::Ptr> selectedToken;
    reactive::Observable<QString> amount;
    reactive::Observable<std::optional<int>> destinationChainId;
    reactive::Observable<QString> recipientAddress;
    reactive::Observable<std::optional<QString>> destinationWalletName;
    reactive::Observable<std::vector<BridgeReceivingWalletOption>> bridgeReceivingWalletOptions;
    reactive::Observable<bool> isBridgeReceivingWalletListLoading{false};
    // The EVM proxy's quote: the native fee and the LayerZero token fee.
    reactive::Observable<std::optional<BridgeQuote>> quote;
    reactive::Observable<bool> isQuoteLoading{false};
    reactive::Observable<std::optional<QString>> quoteError;
    reactive::Observable<bool> isExecuting{false};
    reactive::Observable<std::optional<QString>> executeError;
    reactive::Observable<bool> bridgeSuccess{false};
    // Called once a transfer has been sent and stored; set and cleared by the amount page.
    std::function<void()> onBridgeSuccess;

    // ---- the wallet the flow sends from ----
    virtual std::shared_ptr<WalletBase> wallet() const = 0;

    // ---- amount ----
    // Selects the equal one among the wallet's bridgeable tokens; nothing when none is.
    virtual void applyInitialBridgeToken(CryptoCurrency::Ptr token) = 0;
    virtual void setAmount(const QString& text) = 0;
    // The whole token balance as a display text, or an empty amount when the balance is zero.
    virtual void setMaxAmount() = 0;
    virtual std::optional<QString> amountError() const = 0;
    virtual std::shared_ptr<DecimalAmountValidator> decimalAmountValidator() const = 0;
    virtual QString tokenBalanceFormatted() const = 0;
    virtual QString fiatAmountFormatted() const = 0;
    virtual QString fiatCurrencyTitle() const = 0;
    virtual bool canProceedToDestinationNetwork() const = 0;
    virtual void ensureFiatPriceForSelectedToken() = 0;
    virtual void ensureFiatPriceForNativeCurrency() = 0;

    // ---- destination ----
    virtual std::vector<ChainInfo> availableDestinationChains() const = 0;
    virtual void setDestinationChain(int chainId) = 0;
    virtual std::optional<ChainInfo> destinationChainInfo() const = 0;
    virtual void loadReceivingWalletOptions() = 0;
    virtual void setRecipientAddress(const QString& address, std::optional<QString> destWalletName) = 0;

    // ---- quote and sending ----
    virtual void loadQuote() = 0;
    virtual void executeBridge() = 0;
    virtual void clearOnBridgeSuccess() = 0;
    virtual QString amountDisplayFormatted() const = 0;
    virtual QString sourceAddress() const = 0;
    virtual QString quoteNativeFeeFormattedForDisplay() const = 0;
    virtual QString quoteNativeFiatFeeFormattedForDisplay() const = 0;

    // Stops every running status poll of the flow's transfers.
    virtual void cancelAllPolling() = 0;
};

// The current wallet's transfers, in the store's order (newest first).
class BridgeHistoryViewModelInterface {
public:
    virtual ~BridgeHistoryViewModelInterface() = default;
    virtual std::vector<BridgeTransfer> activeTransfers() const = 0;
    virtual std::vector<BridgeTransfer> pastTransfers() const = 0;
    virtual bool isEmpty() const = 0;
};

struct BridgeDetailItem {
    enum class Kind { plain, address, link };
    Kind kind = Kind::plain;
    QString title;
    QString value;
    // Of a link: opens it.
    std::function<void()> action;
    // The action takes no part: an item is what it shows.
    bool operator==(const BridgeDetailItem& o) const {
        return kind == o.kind && title == o.title && value == o.value;
    }
};

// The details of one stored transfer, rebuilt whenever the stored transfer changes.
class BridgeDetailsViewModelInterface {
public:
    virtual ~BridgeDetailsViewModelInterface() = default;
    virtual std::vector<BridgeDetailItem> items() const = 0;
};

} // namespace qv
