#include "wallets/solana/tokens/solana_tokens.h"

#include "core_services/print_v.h"
#include "wallets/solana/tokens/default_spl_tokens.h"

#include <qvreactive/core.h>

#include <vector>

namespace qv {

namespace {

constexpr qsizetype kBalanceGroup = 5;

struct RowChanges {
    std::optional<bool> enabled;
    std::optional<bool> isPotentialScam;
    std::optional<QString> walletName;
    bool keepId = true;
};

// A copy of a token row; unlike copyWith it can carry the scam mark and the row id.
std::shared_ptr<SPLToken> rowWith(const SPLToken& token, const RowChanges& changes) {
    SPLToken::Args args;
    args.decimal = token.decimal();
    args.mint = token.mint();
    args.mintAddress = token.mintAddress();
    args.name = token.name();
    args.symbol = token.symbol();
    args.enabled = changes.enabled.value_or(token.enabled());
    args.groups = token.groups();
    args.iconPath = token.iconPath();
    args.id = changes.keepId ? token.id() : 0;
    args.isPotentialScam = changes.isPotentialScam.value_or(token.isPotentialScam());
    args.tag = token.tag();
    args.walletName = changes.walletName ? changes.walletName : token.walletName();
    return std::make_shared<SPLToken>(std::move(args));
}

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

SolanaTokens::SolanaTokens(std::function<QString()> walletName, std::function<QString()> address,
                           SolanaWalletClient& client, WalletBase::BalanceMap& balance,
                           std::shared_ptr<SolanaTransactionHistory> history, Hooks hooks)
    : m_walletName(std::move(walletName)), m_address(std::move(address)), m_client(client),
      m_balance(balance), m_history(std::move(history)), m_hooks(std::move(hooks)) {}

void SolanaTokens::load() {
    m_tokens = SPLToken::getAllForWallet(m_walletName());
}

std::shared_ptr<SPLToken> SolanaTokens::_findCachedToken(const QString& mintAddress) const {
    for (const auto& token : m_tokens)
        if (token->mintAddress() == mintAddress)
            return token;
    return nullptr;
}

void SolanaTokens::_upsertCachedToken(const std::shared_ptr<SPLToken>& token) {
    m_tokens.removeIf([&](const auto& t) { return t->mintAddress() == token->mintAddress(); });
    m_tokens.append(token);
}

void SolanaTokens::addInitialTokens() {
    const QString walletName = m_walletName();
    for (const auto& builtIn : DefaultSPLTokens().initialSPLTokens()) {
        const auto own = _findCachedToken(builtIn->mintAddress());
        auto row = rowWith(*builtIn, {own ? own->enabled() : builtIn->enabled(), false, walletName, false});
        row->save();
        _upsertCachedToken(row);
    }
}

QCoro::Task<std::optional<SolanaBalance>>
SolanaTokens::readTokenBalance(std::shared_ptr<const SPLToken> token) {
    try {
        const auto read = co_await m_client.getSplTokenBalance(token, m_address(), true);
        // No account of the mint any more: the wallet holds none of it.
        co_return read ? *read : SolanaBalance::zero(token);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching spl token (") + token->symbol() + QStringLiteral(") balance ") +
               errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<void> SolanaTokens::addSPLToken(std::shared_ptr<const SPLToken> token) {
    const bool scam = token->isPotentialScam() || isTokenPropertiesSuspicious(*token);
    auto row = rowWith(*token, {std::nullopt, scam, m_walletName(), true});
    row->save();
    _upsertCachedToken(row);
    if (!row->enabled()) {
        m_balance.remove(row);
        co_return;
    }
    const auto read = co_await readTokenBalance(row);
    if (read)
        m_balance.set(row, std::make_shared<SolanaBalance>(*read));
    else if (!m_balance.contains(row))
        m_balance.set(row, std::make_shared<SolanaBalance>(SolanaBalance::zero(row)));
}

void SolanaTokens::_removeTokenTransactionsInHistory(const QString& symbol) {
    std::vector<QString> gone;
    m_history->transactions.forEach([&](const QString& id, const std::shared_ptr<TransactionInfo>& record) {
        if (record && record->amount().currency() && record->amount().currency()->symbol() == symbol)
            gone.push_back(id);
    });
    reactive::runInAction([&] {
        for (const QString& id : gone)
            m_history->transactions.remove(id);
    });
}

QCoro::Task<void> SolanaTokens::deleteSPLToken(std::shared_ptr<const SPLToken> token) {
    QStringList sources{token->mintAddress()};
    if (token->symbol() == QLatin1String("SOL"))
        sources << QStringLiteral("native");
    for (const auto& other : m_tokens)
        if (other->symbol() == token->symbol() && !sources.contains(other->mintAddress()))
            sources << other->mintAddress();

    SPLToken::deleteForWallet(m_walletName(), token->mintAddress());
    m_tokens.removeIf([&](const auto& t) { return t->mintAddress() == token->mintAddress(); });
    m_balance.remove(token);

    _removeTokenTransactionsInHistory(token->symbol());
    // A failed write is logged by the history itself.
    auto written = m_history->saveAndConfirm();
    (void)co_await written;

    if (m_hooks.clearLastSyncedSignature)
        for (const QString& source : sources)
            m_hooks.clearLastSyncedSignature(source);
    auto refresh = updateTokenBalance();
    co_await refresh;
}

void SolanaTokens::_checkForExistingScamTokens() {
    const QString key = scamCheckKey(m_walletName());
    if (m_hooks.readPreference && m_hooks.readPreference(key).value_or(false))
        return;
    const SolanaScamCheckSets sets = SolanaScamCheckSets::fromDefaults();
    for (auto& token : m_tokens) {
        if (token->isPotentialScam() || !isTokenPropertiesSuspicious(*token, sets))
            continue;
        token = rowWith(*token, {std::nullopt, true, std::nullopt, true});
        token->save();
    }
    if (m_hooks.writePreference)
        m_hooks.writePreference(key, true);
}

QCoro::Task<SolanaMoralisDiscoveryResult> SolanaTokens::discoverTokensFromMoralis() {
    SolanaMoralisDiscoveryResult result;
    try {
        const QString address = m_address();
        if (address.isEmpty())
            co_return result;
        const QList<MoralisSolanaTokenBalance> reported =
            co_await m_client.fetchWalletTokensFromMoralis(address);
        if (reported.isEmpty())
            co_return result;
        const QSet<QString> builtInMints = DefaultSPLTokens().mintAddresses();
        for (const MoralisSolanaTokenBalance& entry : reported) {
            if (const auto own = _findCachedToken(entry.mint)) {
                // Only a built-in token the user switched off comes back on; other choices stay.
                if (builtInMints.contains(entry.mint) && !own->enabled()) {
                    auto enabled = rowWith(*own, {true, std::nullopt, std::nullopt, true});
                    enabled->save();
                    auto adding = addSPLToken(enabled);
                    co_await adding;
                }
                continue;
            }
            const auto details = co_await m_client.fetchSPLTokenInfo(entry.mint);
            if (!details)
                continue;
            SPLToken::Args args;
            args.decimal = details->decimal();
            args.mint = details->mint();
            args.mintAddress = entry.mint;
            args.name = details->name();
            args.symbol = details->symbol();
            args.iconPath = details->iconPath();
            result.tokens.append({std::make_shared<SPLToken>(std::move(args)), entry.amount});
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error discovering SPL tokens from Moralis: ") + errorText(e));
        result.tokens.clear();
    }
    co_return result;
}

QCoro::Task<std::shared_ptr<SPLToken>> SolanaTokens::getSPLToken(QString mintAddress) {
    try {
        auto found = co_await m_client.fetchSPLTokenInfo(mintAddress);
        co_return found;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching token: ") + errorText(e) + QStringLiteral(", "));
    }
    co_return std::shared_ptr<SPLToken>();
}

std::shared_ptr<SPLToken> SolanaTokens::splTokenBySymbol(const QString& symbol) const {
    for (const auto& token : m_tokens)
        if (token->symbol() == symbol)
            return token;
    return nullptr;
}

QCoro::Task<std::optional<bool>> SolanaTokens::isTokenVerifiedOnJupiter(QString mintAddress) {
    auto verified = co_await m_client.isTokenVerifiedOnJupiter(mintAddress);
    co_return verified;
}

QCoro::Task<QStringList> SolanaTokens::heldTokenMints() {
    auto mints = co_await m_client.fetchHeldTokenMints(m_address());
    co_return mints;
}

void SolanaTokens::_seedTokenInfoCache() {
    for (const auto& token : m_tokens)
        m_client.tokenInfoCache.insert(token->mintAddress(), token);
}

void SolanaTokens::_reparseUnresolvedTokenTransactionsOnce() {
    const QString key = reparseKey(m_walletName());
    if (m_hooks.readPreference && m_hooks.readPreference(key).value_or(false))
        return;
    bool unresolved = false;
    m_history->transactions.forEach([&](const QString&, const std::shared_ptr<TransactionInfo>& record) {
        unresolved = unresolved || (record && record->amount().currency() &&
                                    record->amount().currency()->symbol() == QLatin1String("TOKEN"));
    });
    if (unresolved && m_hooks.clearLastSyncedSignature)
        m_hooks.clearLastSyncedSignature(QStringLiteral("native"));
    if (m_hooks.writePreference)
        m_hooks.writePreference(key, true);
}

QCoro::Task<void> SolanaTokens::updateSolBalance() {
    try {
        const Money amount = co_await m_client.getBalance(m_address());
        m_balance.set(solCurrency(), std::make_shared<SolanaBalance>(amount));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching SOL balance: ") + errorText(e));
    }
}

QCoro::Task<void> SolanaTokens::_updateSplTokenBalancesInternal(std::optional<QStringList> tokenMints) {
    QList<std::shared_ptr<SPLToken>> enabled;
    reactive::runInAction([&] {
        for (const auto& token : m_tokens) {
            if (token->enabled())
                enabled.append(token);
            else
                m_balance.remove(token);
        }
    });
    if (tokenMints && !tokenMints->isEmpty())
        enabled.removeIf([&](const auto& token) { return !tokenMints->contains(token->mintAddress()); });
    for (qsizetype start = 0; start < enabled.size(); start += kBalanceGroup) {
        const auto group = enabled.mid(start, kBalanceGroup);
        // The reads of one group in flight together.
        std::vector<QCoro::Task<std::optional<SolanaBalance>>> reads;
        for (const auto& token : group)
            reads.push_back(readTokenBalance(token));
        std::vector<std::optional<SolanaBalance>> answers;
        for (auto& read : reads) {
            auto answer = co_await read;
            answers.push_back(std::move(answer));
        }
        for (qsizetype i = 0; i < group.size(); ++i) {
            const auto& token = group.at(i);
            reactive::runInAction([&] {
                if (answers[std::size_t(i)])
                    m_balance.set(token, std::make_shared<SolanaBalance>(*answers[std::size_t(i)]));
                else if (!m_balance.contains(token))
                    m_balance.set(token, std::make_shared<SolanaBalance>(SolanaBalance::zero(token)));
            });
        }
    }
}

QCoro::Task<void> SolanaTokens::updateTokenBalance(std::optional<QStringList> tokenMints) {
    auto sol = updateSolBalance();
    auto tokens = _updateSplTokenBalancesInternal(std::move(tokenMints));
    co_await sol;
    co_await tokens;
    if (m_hooks.save) {
        auto saving = m_hooks.save();
        co_await saving;
    }
}

} // namespace qv
