#pragma once
// The currencies a network offers, the token lists of the swap pickers, and finding a token or an EVM
// chain by contract address. Keeps nothing between calls: each asynchronous operation reads the wallet
// records and the token rows of the stored wallets once, afresh.

#include "core/crypto_currency.h"
#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_type.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class WalletBase;

class TokenUtilities {
public:
    TokenUtilities() = delete;

    // The type's native currency first, then the user's tokens of the network, the chain's built-in
    // tokens and the currency table's entries of the network, each once. A type without tokens gives its
    // native currency alone. Database failures reach the caller.
    static QCoro::Task<QList<CryptoCurrency::Ptr>> getAvailableTokensForNetwork(WalletType type);
    // The first token of the network's list whose contract (ERC-20, TRC-20) or mint (SPL) address equals
    // the address ignoring case; null for an empty address (nothing is read) or when none does.
    static QCoro::Task<CryptoCurrency::Ptr> findTokenByAddress(QString address, WalletType type);
    // The first EVM chain, in the registry's order, other than `skipChainId` and with a wallet type, whose
    // network holds the contract; none without the EVM proxy, for an empty contract, when no chain does,
    // or when the search fails (logged).
    static QCoro::Task<std::optional<int>> findEvmChainIdForContract(QString contract, int skipChainId);

    // The enabled tokens of every stored wallet of the family, in wallet-record then row order, each
    // once: ERC-20 by chain and lower-case contract (the same contract on two chains is two tokens), SPL
    // by lower-case mint, TRC-20 by lower-case contract.
    static QCoro::Task<QList<std::shared_ptr<Erc20Token>>> loadAllUniqueEvmTokens();
    static QCoro::Task<QList<std::shared_ptr<SPLToken>>> loadAllUniqueSolTokens();
    static QCoro::Task<QList<std::shared_ptr<TronToken>>> loadAllUniqueTronTokens();

    // The built-in tokens: of every EVM chain in the registry's order (each chain and contract once), of
    // Solana and of Tron. Empty without the family's proxy.
    static QList<std::shared_ptr<Erc20Token>> loadDefaultEvmTokensForSwap();
    static QList<std::shared_ptr<SPLToken>> loadDefaultSolTokensForSwap();
    static QList<std::shared_ptr<TronToken>> loadDefaultTronTokensForSwap();

    // The swap pickers' lists: the built-in tokens, then the user's, each once (ERC-20 by tag and
    // lower-case contract, SPL and TRC-20 by lower-case address).
    static QCoro::Task<QList<std::shared_ptr<Erc20Token>>> loadEvmTokensForSwap();
    static QCoro::Task<QList<std::shared_ptr<SPLToken>>> loadSolTokensForSwap();
    static QCoro::Task<QList<std::shared_ptr<TronToken>>> loadTronTokensForSwap();

    // The EVM chain id of a currency: its EVM chain when it is a chain's native currency or carries an
    // EVM chain's tag, 43114, 10 or 250 for Avalanche, Optimism and Fantom, 1 for anything else.
    static int getChainId(const CryptoCurrency& currency);
    // Whether the title names an EVM-like chain's native coin ("eth", "matic", "bnb", ...) or the tag is
    // "polygon", "bsc" or "avalanche", ignoring case.
    static bool isNativeToken(const CryptoCurrency& currency);

    // An ERC-20 token as it is; otherwise the first built-in ERC-20 token of the same title and tag.
    static std::shared_ptr<const Erc20Token> findErc20TokenForSwap(const CryptoCurrency::Ptr& currency);
    // An ERC-20 token as it is; otherwise the first ERC-20 token among the wallet's balances of the same
    // title and tag.
    static std::shared_ptr<const Erc20Token> findErc20Token(const CryptoCurrency::Ptr& currency,
                                                            const WalletBase& wallet);
    // A TRC-20 token's contract, or that of the first built-in TRC-20 token of the same title and tag.
    static std::optional<QString> findTronTokenContract(const CryptoCurrency& currency);
    // An SPL token's mint, or that of the first built-in SPL token of the same title and tag.
    static std::optional<QString> findSolanaTokenMint(const CryptoCurrency& currency);
};

} // namespace qv
