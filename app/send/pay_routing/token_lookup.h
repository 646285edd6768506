#pragma once
// Finding a token by its contract (or mint) address among the tokens a network offers.
// StoredTokenLookup is a stand-in until the token lists arrive: it reads the user's stored ERC-20,
// SPL and TRC-20 rows and the Solana and Tron proxies' built-in tokens, but not the EVM chains'
// built-in tokens.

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

class StoredTokenLookup : public TokenLookup {
public:
    QCoro::Task<CryptoCurrency::Ptr> findTokenByAddress(QString address, WalletType type) override;
    QCoro::Task<std::optional<int>> findEvmChainIdForContract(QString contract, int skipChainId) override;
};

} // namespace qv
