#pragma once
// Finding a token by its contract (or mint) address among the tokens a network offers.

#include "core/crypto_currency.h"
#include "core/wallet_type.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qv {

class TokenLookup {
public:
    virtual ~TokenLookup() = default;
    // The first token of the network whose contract (ERC-20, TRC-20) or mint (SPL) address equals the
    // address ignoring case; null for an empty address or when none does. Failures reach the caller.
    virtual QCoro::Task<CryptoCurrency::Ptr> findTokenByAddress(QString address, WalletType type) = 0;
    // The first EVM chain, in the registry's order and other than `skipChainId`, whose network holds the
    // contract; none without the EVM proxy, for an empty contract, or when the search fails (logged).
    virtual QCoro::Task<std::optional<int>> findEvmChainIdForContract(QString contract, int skipChainId) = 0;
};

// The look-ups over the token utilities: the user's tokens, the built-in ones and the currency table.
class TokenUtilitiesLookup final : public TokenLookup {
public:
    QCoro::Task<CryptoCurrency::Ptr> findTokenByAddress(QString address, WalletType type) override;
    QCoro::Task<std::optional<int>> findEvmChainIdForContract(QString contract, int skipChainId) override;
};

} // namespace qv
