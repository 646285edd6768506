#pragma once
// Identifies the token a request asks to be paid in, on the network it was recognised for (for an
// "ethereum:" request without a chain, on the open wallet's chain and then on the other chains).

#include "lifecycle/wallet_snapshot.h"
#include "send/pay_routing/any_pay_request.h"
#include "send/pay_routing/token_lookup.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>

namespace qv {

struct NoTokenRequested {};
struct TokenResolved {
    CryptoCurrency::Ptr token;
    std::optional<qint64> chainId; // the EVM chain it was found on
    std::optional<QString> tokenAmount;
};
struct TokenUnknown {
    QString contractAddress;
};
using AnyPayResolution = std::variant<NoTokenRequested, TokenResolved, TokenUnknown>;

// The chain a request is for: its own, or for a chainless "ethereum:" request the open EVM wallet's
// chain (1 when it has none, or when the open wallet is no EVM wallet); none without an EVM binding.
std::optional<qint64> chainOfRequest(const AnyPayRequest& request, const WalletSnapshot& snapshot);
// The wallet type the snapshot's chain map gives a chain.
std::optional<WalletType> walletTypeOfChain(const WalletSnapshot& snapshot, qint64 chainId);

class AnyPayResolver {
public:
    explicit AnyPayResolver(std::shared_ptr<TokenLookup> tokens) : m_tokens(std::move(tokens)) {}
    // A failing token lookup reaches the caller.
    QCoro::Task<AnyPayResolution> resolve(AnyPayRequest request, WalletSnapshot snapshot) const;

private:
    QCoro::Task<AnyPayResolution> resolveEvm(AnyPayRequest request, WalletSnapshot snapshot) const;
    std::shared_ptr<TokenLookup> m_tokens;
};

} // namespace qv
