#pragma once
// Decides where a request is paid: in the open wallet, on another network (from another wallet of
// the user, or by a swap), after the user picks an EVM network, or not at all for a network or token
// the system does not know. Stateless and synchronous.

#include "core/wallet_info.h"
#include "lifecycle/wallet_snapshot.h"
#include "send/pay_routing/any_pay_request.h"
#include "send/pay_routing/any_pay_resolver.h"

#include <QList>

#include <memory>
#include <optional>
#include <variant>

namespace qv {

struct AnyPayEmptyInput {};
// All fields absent: fill the open wallet's form from the input as it is.
struct AnyPayApplyToCurrentWallet {
    CryptoCurrency::Ptr token;
    std::optional<QString> tokenAmount;
    CryptoCurrency::Ptr requestCurrency; // the native currency a request with an amount asks for
};
// An EVM address without a chain while the open wallet is no EVM wallet.
struct AnyPayEvmNetworkChoice {};
struct AnyPayUnsupportedNetwork {
    qint64 chainId = 0;
};
struct AnyPayUnsupportedToken {};
struct AnyPayCrossChainPayment {
    WalletType walletType = WalletType::none;
    std::optional<qint64> chainId; // the EVM chain; none for other networks
    QList<std::shared_ptr<WalletInfo>> compatibleWallets;
    CryptoCurrency::Ptr token;
    std::optional<QString> tokenAmount;
    bool canSwap = true; // whether the address may receive a swap's payout
    bool hasCompatibleWallet() const { return !compatibleWallets.isEmpty(); }
};
using AnyPayDecision =
    std::variant<AnyPayEmptyInput, AnyPayApplyToCurrentWallet, AnyPayEvmNetworkChoice,
                 AnyPayUnsupportedNetwork, AnyPayUnsupportedToken, AnyPayCrossChainPayment>;

class AnyPayRouter {
public:
    static AnyPayDecision route(const AnyPayRequest& request, const WalletSnapshot& snapshot,
                                const AnyPayResolution& resolution);
    // Silent-payment and MWEB addresses, which no swap pays out to.
    static bool isSwapIncompatibleAddress(const QString& address);
    static CryptoCurrency::Ptr requestCurrency(const AnyPayRequest& request);
};

} // namespace qv
