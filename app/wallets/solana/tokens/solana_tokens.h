#pragma once
// The token part of a Solana wallet: its SPL tokens (built-in ones rewritten on every open, the user's own,
// discovered ones), the scam marks, the balances of SOL and of every enabled token, and the one-time repair
// of history rows whose token was unknown. The engine owns one and hands it its hooks.

#include "core/wallet_base.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_transaction_history.h"
#include "wallets/solana/tokens/solana_token_rules.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

struct DiscoveredSPLToken {
    std::shared_ptr<SPLToken> token;
    double amount = 0; // whole token units, as the token API reported them
};

struct SolanaMoralisDiscoveryResult {
    QList<DiscoveredSPLToken> tokens;
};

class SolanaTokens {
public:
    struct Hooks {
        std::function<std::optional<bool>(const QString& key)> readPreference;
        std::function<void(const QString& key, bool value)> writePreference;
        // Forgets a history source's position ("native" or a mint address).
        std::function<void(const QString& source)> clearLastSyncedSignature;
        // The wallet's save, run after every balance refresh.
        std::function<QCoro::Task<void>()> save;
    };

    // `walletName` and `address` are read at each use (a wallet can be renamed).
    SolanaTokens(std::function<QString()> walletName, std::function<QString()> address,
                 SolanaWalletClient& client, WalletBase::BalanceMap& balance,
                 std::shared_ptr<SolanaTransactionHistory> history, Hooks hooks);

    static QString scamCheckKey(const QString& walletName) {
        return QStringLiteral("solana_scam_check_v2_done_") + walletName;
    }
    static QString reparseKey(const QString& walletName) {
        return QStringLiteral("solana_unresolved_token_reparse_done_") + walletName;
    }

    // The stored rows of the wallet, in the database's order.
    void load();
    void addInitialTokens();
    QCoro::Task<void> addSPLToken(std::shared_ptr<const SPLToken> token);
    QCoro::Task<void> deleteSPLToken(std::shared_ptr<const SPLToken> token);
    // Once per wallet name: marks stored tokens the rules find suspicious (never clears a mark).
    void _checkForExistingScamTokens();
    // Tokens the API reports that the wallet does not have yet; re-enables held built-in tokens. Never
    // raises.
    QCoro::Task<SolanaMoralisDiscoveryResult> discoverTokensFromMoralis();
    // Null when unknown; never raises.
    QCoro::Task<std::shared_ptr<SPLToken>> getSPLToken(QString mintAddress);
    std::shared_ptr<SPLToken> splTokenBySymbol(const QString& symbol) const;
    QCoro::Task<std::optional<bool>> isTokenVerifiedOnJupiter(QString mintAddress);
    // Raises what the node raises.
    QCoro::Task<QStringList> heldTokenMints();
    QList<std::shared_ptr<SPLToken>> splTokenCurrencies() const { return m_tokens; }
    // SOL and the enabled tokens (only those of `tokenMints` when it is given and not empty), then the
    // wallet's save. A failed read keeps the entry; a token without any account reads zero.
    QCoro::Task<void> updateTokenBalance(std::optional<QStringList> tokenMints = std::nullopt);
    void _seedTokenInfoCache();
    // Once per wallet name: when any record's currency is "TOKEN", the native position is forgotten so
    // that the next sync rebuilds those rows with the token names known by then.
    void _reparseUnresolvedTokenTransactionsOnce();

private:
    QCoro::Task<void> updateSolBalance();
    QCoro::Task<void> _updateSplTokenBalancesInternal(std::optional<QStringList> tokenMints);
    // The token's balance: the node's sum, zero without any account, absent when the read failed.
    QCoro::Task<std::optional<SolanaBalance>> readTokenBalance(std::shared_ptr<const SPLToken> token);
    std::shared_ptr<SPLToken> _findCachedToken(const QString& mintAddress) const;
    void _upsertCachedToken(const std::shared_ptr<SPLToken>& token);
    void _removeTokenTransactionsInHistory(const QString& symbol);

    std::function<QString()> m_walletName;
    std::function<QString()> m_address;
    SolanaWalletClient& m_client;
    WalletBase::BalanceMap& m_balance;
    std::shared_ptr<SolanaTransactionHistory> m_history;
    Hooks m_hooks;
    QList<std::shared_ptr<SPLToken>> m_tokens;
};

} // namespace qv
