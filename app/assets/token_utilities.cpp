#include "assets/token_utilities.h"

#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"

#include <QSet>

namespace qv {

namespace {

using WalletList = QList<std::shared_ptr<WalletInfo>>;

int defaultChainId(WalletType type) {
    switch (type) {
    case WalletType::polygon:
        return 137;
    case WalletType::base:
        return 8453;
    case WalletType::arbitrum:
        return 42161;
    case WalletType::bsc:
        return 56;
    case WalletType::robinhood:
        return 4663;
    default:
        return 1;
    }
}

// The lower-case contract or mint address of a token; none for any other currency.
std::optional<QString> lowerAddressOf(const CryptoCurrency& currency) {
    if (const auto* erc20 = dynamic_cast<const Erc20Token*>(&currency))
        return erc20->contractAddress().toLower();
    if (const auto* trc20 = dynamic_cast<const TronToken*>(&currency))
        return trc20->contractAddress().toLower();
    if (const auto* spl = dynamic_cast<const SPLToken*>(&currency))
        return spl->mintAddress().toLower();
    return std::nullopt;
}

// Two currencies match when their titles and their tags are equal ignoring case, two missing tags being
// equal and a missing tag never equal to a present one. Equal keys are exactly matching currencies.
QString matchKey(const CryptoCurrency& currency) {
    const std::optional<QString>& tag = currency.tag();
    return currency.title().toUpper() +
           (tag ? QStringLiteral("\n+") + tag->toUpper() : QStringLiteral("\n-"));
}

bool matchesCurrency(const CryptoCurrency& a, const CryptoCurrency& b) {
    return matchKey(a) == matchKey(b);
}

// Whether a currency-table entry or a user token belongs to the network of `native`: by the native
// title when the native currency has no tag, by its tag ignoring case otherwise.
bool onNetworkOf(const CryptoCurrency& candidate, const CryptoCurrency& native) {
    const std::optional<QString>& tag = candidate.tag();
    if (!tag)
        return false;
    if (!native.tag())
        return *tag == native.title();
    return tag->toLower() == native.tag()->toLower();
}

// Appends the candidates of `from` whose key is new.
template <class Token, class Key>
void appendUnique(QList<std::shared_ptr<Token>>& out, QSet<QString>& seen,
                  const QList<std::shared_ptr<Token>>& from, Key key) {
    for (const std::shared_ptr<Token>& token : from) {
        const QString k = key(*token);
        if (!seen.contains(k)) {
            seen.insert(k);
            out.append(token);
        }
    }
}

QString lowerContract(const Erc20Token& token) {
    return token.contractAddress().toLower();
}
QString lowerContractOfTron(const TronToken& token) {
    return token.contractAddress().toLower();
}
QString lowerMint(const SPLToken& token) {
    return token.mintAddress().toLower();
}

// What one call reads of the database, each part read once and only when asked for.
class StoredTokens {
public:
    const WalletList& wallets() {
        if (!m_wallets)
            m_wallets = WalletInfo::getAll();
        return *m_wallets;
    }

    const QList<std::shared_ptr<Erc20Token>>& uniqueEvm() {
        if (!m_evm) {
            QList<std::shared_ptr<Erc20Token>> out;
            QSet<QString> seen;
            for (const std::shared_ptr<WalletInfo>& info : wallets()) {
                if (!isEvmWalletType(info->type))
                    continue;
                const int chainId = defaultChainId(info->type);
                const auto rows = Erc20Token::selectList(QStringLiteral("walletName = ? AND chainId = ?"),
                                                         {info->name, chainId});
                for (const std::shared_ptr<Erc20Token>& row : rows) {
                    if (!row->enabled())
                        continue;
                    // Chain and contract: the same contract on two chains is two different tokens.
                    const QString key =
                        QString::number(row->chainId().value_or(chainId)) + u'|' + lowerContract(*row);
                    if (!seen.contains(key)) {
                        seen.insert(key);
                        out.append(row);
                    }
                }
            }
            m_evm = std::move(out);
        }
        return *m_evm;
    }

    const QList<std::shared_ptr<SPLToken>>& uniqueSol() {
        if (!m_sol) {
            QList<std::shared_ptr<SPLToken>> enabled;
            for (const std::shared_ptr<WalletInfo>& info : wallets()) {
                if (info->type != WalletType::solana)
                    continue;
                for (const std::shared_ptr<SPLToken>& row : SPLToken::getAllForWallet(info->name))
                    if (row->enabled())
                        enabled.append(row);
            }
            QList<std::shared_ptr<SPLToken>> out;
            QSet<QString> seen;
            appendUnique(out, seen, enabled, lowerMint);
            m_sol = std::move(out);
        }
        return *m_sol;
    }

    const QList<std::shared_ptr<TronToken>>& uniqueTron() {
        if (!m_tron) {
            QList<std::shared_ptr<TronToken>> enabled;
            for (const std::shared_ptr<WalletInfo>& info : wallets()) {
                if (info->type != WalletType::tron)
                    continue;
                for (const std::shared_ptr<TronToken>& row : TronToken::getAllForWallet(info->name))
                    if (row->enabled())
                        enabled.append(row);
            }
            QList<std::shared_ptr<TronToken>> out;
            QSet<QString> seen;
            appendUnique(out, seen, enabled, lowerContractOfTron);
            m_tron = std::move(out);
        }
        return *m_tron;
    }

private:
    std::optional<WalletList> m_wallets;
    std::optional<QList<std::shared_ptr<Erc20Token>>> m_evm;
    std::optional<QList<std::shared_ptr<SPLToken>>> m_sol;
    std::optional<QList<std::shared_ptr<TronToken>>> m_tron;
};

// The list of a network's currencies as it is built: tokens once by their lower-case address, any
// other currency once by the currency match against everything already in the list.
class NetworkList {
public:
    explicit NetworkList(CryptoCurrency::Ptr native) { appendOther(std::move(native)); }

    void appendToken(const CryptoCurrency::Ptr& token, const QString& lowerAddress) {
        if (m_addresses.contains(lowerAddress))
            return;
        m_addresses.insert(lowerAddress);
        m_matchKeys.insert(matchKey(*token));
        m_list.append(token);
    }
    void appendOther(CryptoCurrency::Ptr currency) {
        const QString key = matchKey(*currency);
        if (m_matchKeys.contains(key))
            return;
        m_matchKeys.insert(key);
        m_list.append(std::move(currency));
    }
    template <class Token> void appendTokens(const QList<std::shared_ptr<Token>>& tokens) {
        for (const std::shared_ptr<Token>& token : tokens)
            appendToken(token, *lowerAddressOf(*token));
    }
    // The table's entries for which `taken` holds; an entry of the network's token kind by its address.
    template <class Token, class Taken> void appendTableEntries(Taken taken) {
        for (const CryptoCurrency::Ptr& entry : CryptoCurrency::all()) {
            if (!taken(*entry))
                continue;
            if (dynamic_cast<const Token*>(entry.get()))
                appendToken(entry, *lowerAddressOf(*entry));
            else
                appendOther(entry);
        }
    }

    QList<CryptoCurrency::Ptr> take() { return std::move(m_list); }

private:
    QList<CryptoCurrency::Ptr> m_list;
    QSet<QString> m_addresses;
    QSet<QString> m_matchKeys;
};

// The user's tokens of the network whose native currency is given.
QList<CryptoCurrency::Ptr> userTokensForNetwork(const CryptoCurrency& native, StoredTokens& stored) {
    QList<CryptoCurrency::Ptr> out;
    const std::optional<WalletType> type = cryptoCurrencyOrTokenToWalletType(native);
    if (!type)
        return out;
    if (isEvmWalletType(*type)) {
        for (const std::shared_ptr<Erc20Token>& token : stored.uniqueEvm())
            if (onNetworkOf(*token, native))
                out.append(token);
    } else if (*type == WalletType::solana) {
        for (const std::shared_ptr<SPLToken>& token : stored.uniqueSol())
            out.append(token);
    } else if (*type == WalletType::tron) {
        for (const std::shared_ptr<TronToken>& token : stored.uniqueTron())
            out.append(token);
    }
    return out;
}

QList<CryptoCurrency::Ptr> availableTokens(WalletType type, StoredTokens& stored) {
    const CryptoCurrency::Ptr native = walletTypeToCryptoCurrency(type);
    NetworkList list(native);
    if (isEvmWalletType(type)) {
        for (const CryptoCurrency::Ptr& token : userTokensForNetwork(*native, stored))
            list.appendToken(token, *lowerAddressOf(*token));
        if (EVM* proxy = evm())
            list.appendTokens(proxy->getDefaultTokensByChainId(proxy->getChainIdByWalletType(type)));
        list.appendTableEntries<Erc20Token>(
            [&native](const CryptoCurrency& entry) { return onNetworkOf(entry, *native); });
    } else if (type == WalletType::solana) {
        list.appendTokens(stored.uniqueSol());
        list.appendTokens(TokenUtilities::loadDefaultSolTokensForSwap());
        list.appendTableEntries<SPLToken>([](const CryptoCurrency& entry) {
            return entry.tag() && entry.tag()->toLower() == QLatin1String("sol");
        });
    } else if (type == WalletType::tron) {
        list.appendTokens(stored.uniqueTron());
        list.appendTokens(TokenUtilities::loadDefaultTronTokensForSwap());
        list.appendTableEntries<TronToken>([](const CryptoCurrency& entry) {
            return entry.tag() && entry.tag()->toLower() == QLatin1String("trx");
        });
    }
    return list.take();
}

CryptoCurrency::Ptr firstWithAddress(const QList<CryptoCurrency::Ptr>& list, const QString& lower) {
    for (const CryptoCurrency::Ptr& currency : list)
        if (lowerAddressOf(*currency) == lower)
            return currency;
    return nullptr;
}

template <class Token>
std::shared_ptr<Token> firstMatching(const QList<std::shared_ptr<Token>>& tokens,
                                     const CryptoCurrency& currency) {
    const QString key = matchKey(currency);
    for (const std::shared_ptr<Token>& token : tokens)
        if (matchKey(*token) == key)
            return token;
    return nullptr;
}

} // namespace

QCoro::Task<QList<CryptoCurrency::Ptr>> TokenUtilities::getAvailableTokensForNetwork(WalletType type) {
    StoredTokens stored;
    co_return availableTokens(type, stored);
}

QCoro::Task<CryptoCurrency::Ptr> TokenUtilities::findTokenByAddress(QString address, WalletType type) {
    if (address.isEmpty())
        co_return CryptoCurrency::Ptr();
    StoredTokens stored;
    co_return firstWithAddress(availableTokens(type, stored), address.toLower());
}

QCoro::Task<std::optional<int>> TokenUtilities::findEvmChainIdForContract(QString contract, int skipChainId) {
    EVM* proxy = evm();
    if (!proxy || contract.isEmpty())
        co_return std::nullopt;
    try {
        const QString lower = contract.toLower();
        StoredTokens stored;
        for (const ChainInfo& chain : proxy->getAllChains()) {
            if (chain.chainId == skipChainId)
                continue;
            const std::optional<WalletType> type = proxy->getWalletTypeByChainId(chain.chainId);
            if (!type)
                continue;
            if (firstWithAddress(availableTokens(*type, stored), lower))
                co_return chain.chainId;
        }
    } catch (const std::exception& error) {
        printV(QStringLiteral("findEvmChainIdForContract failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        printV(QStringLiteral("findEvmChainIdForContract failed: unknown error"));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<std::shared_ptr<Erc20Token>>> TokenUtilities::loadAllUniqueEvmTokens() {
    StoredTokens stored;
    co_return stored.uniqueEvm();
}

QCoro::Task<QList<std::shared_ptr<SPLToken>>> TokenUtilities::loadAllUniqueSolTokens() {
    StoredTokens stored;
    co_return stored.uniqueSol();
}

QCoro::Task<QList<std::shared_ptr<TronToken>>> TokenUtilities::loadAllUniqueTronTokens() {
    StoredTokens stored;
    co_return stored.uniqueTron();
}

QList<std::shared_ptr<Erc20Token>> TokenUtilities::loadDefaultEvmTokensForSwap() {
    QList<std::shared_ptr<Erc20Token>> out;
    EVM* proxy = evm();
    if (!proxy)
        return out;
    QSet<QString> seen;
    for (const ChainInfo& chain : proxy->getAllChains()) {
        const QString prefix = QString::number(chain.chainId) + u'|';
        appendUnique(out, seen, proxy->getDefaultTokensByChainId(chain.chainId),
                     [&prefix](const Erc20Token& token) { return prefix + lowerContract(token); });
    }
    return out;
}

QList<std::shared_ptr<SPLToken>> TokenUtilities::loadDefaultSolTokensForSwap() {
    Solana* proxy = solana();
    return proxy ? proxy->getDefaultSPLTokens() : QList<std::shared_ptr<SPLToken>>();
}

QList<std::shared_ptr<TronToken>> TokenUtilities::loadDefaultTronTokensForSwap() {
    Tron* proxy = tron();
    return proxy ? proxy->getDefaultTronTokens() : QList<std::shared_ptr<TronToken>>();
}

QCoro::Task<QList<std::shared_ptr<Erc20Token>>> TokenUtilities::loadEvmTokensForSwap() {
    StoredTokens stored;
    QList<std::shared_ptr<Erc20Token>> out;
    QSet<QString> seen;
    const auto key = [](const Erc20Token& token) {
        return token.tag().value_or(QStringLiteral("ETH")) + u'|' + lowerContract(token);
    };
    appendUnique(out, seen, loadDefaultEvmTokensForSwap(), key);
    appendUnique(out, seen, stored.uniqueEvm(), key);
    co_return out;
}

QCoro::Task<QList<std::shared_ptr<SPLToken>>> TokenUtilities::loadSolTokensForSwap() {
    StoredTokens stored;
    QList<std::shared_ptr<SPLToken>> out;
    QSet<QString> seen;
    appendUnique(out, seen, loadDefaultSolTokensForSwap(), lowerMint);
    appendUnique(out, seen, stored.uniqueSol(), lowerMint);
    co_return out;
}

QCoro::Task<QList<std::shared_ptr<TronToken>>> TokenUtilities::loadTronTokensForSwap() {
    StoredTokens stored;
    QList<std::shared_ptr<TronToken>> out;
    QSet<QString> seen;
    appendUnique(out, seen, loadDefaultTronTokensForSwap(), lowerContractOfTron);
    appendUnique(out, seen, stored.uniqueTron(), lowerContractOfTron);
    co_return out;
}

bool TokenUtilities::isNativeToken(const CryptoCurrency& currency) {
    static const QSet<QString> titles{QStringLiteral("eth"),   QStringLiteral("ethereum"),
                                      QStringLiteral("matic"), QStringLiteral("polygon"),
                                      QStringLiteral("base"),  QStringLiteral("arbitrum"),
                                      QStringLiteral("bnb"),   QStringLiteral("bsc"),
                                      QStringLiteral("avax"),  QStringLiteral("avalanche")};
    static const QSet<QString> tags{QStringLiteral("polygon"), QStringLiteral("bsc"),
                                    QStringLiteral("avalanche")};
    return titles.contains(currency.title().toLower()) ||
           (currency.tag() && tags.contains(currency.tag()->toLower()));
}

int TokenUtilities::getChainId(const CryptoCurrency& currency) {
    static const QSet<QString> evmTags{QStringLiteral("ETH"), QStringLiteral("POL"), QStringLiteral("BASE"),
                                       QStringLiteral("ARB"), QStringLiteral("BSC"), QStringLiteral("ROB")};
    const std::optional<QString> tag =
        currency.tag() ? std::optional<QString>(currency.tag()->toUpper()) : std::nullopt;
    const QString title = currency.title().toLower();
    if (isNativeToken(currency) || (tag && evmTags.contains(*tag))) {
        if (EVM* proxy = evm()) {
            if (tag)
                if (const std::optional<int> id = proxy->getChainIdByTag(*tag))
                    return *id;
            if (const std::optional<int> id = proxy->getChainIdByTitle(title))
                return *id;
        }
    }
    const auto is = [](const std::optional<QString>& value, const char* text) {
        return value && *value == QLatin1String(text);
    };
    if (title == QLatin1String("avalanche") || title == QLatin1String("avax") || is(tag, "AVALANCHE"))
        return 43114;
    if (title == QLatin1String("optimism") || title == QLatin1String("op") || is(tag, "OPTIMISM"))
        return 10;
    if (title == QLatin1String("fantom") || title == QLatin1String("ftm") || is(tag, "FANTOM"))
        return 250;
    return 1;
}

std::shared_ptr<const Erc20Token> TokenUtilities::findErc20TokenForSwap(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return nullptr;
    if (auto token = std::dynamic_pointer_cast<const Erc20Token>(currency))
        return token;
    return firstMatching(loadDefaultEvmTokensForSwap(), *currency);
}

std::shared_ptr<const Erc20Token> TokenUtilities::findErc20Token(const CryptoCurrency::Ptr& currency,
                                                                 const WalletBase& wallet) {
    if (!currency)
        return nullptr;
    if (auto token = std::dynamic_pointer_cast<const Erc20Token>(currency))
        return token;
    for (const CryptoCurrency::Ptr& held : wallet.balance.keys()) {
        auto token = std::dynamic_pointer_cast<const Erc20Token>(held);
        if (token && matchesCurrency(*token, *currency))
            return token;
    }
    return nullptr;
}

std::optional<QString> TokenUtilities::findTronTokenContract(const CryptoCurrency& currency) {
    if (const auto* token = dynamic_cast<const TronToken*>(&currency))
        return token->contractAddress();
    if (const auto found = firstMatching(loadDefaultTronTokensForSwap(), currency))
        return found->contractAddress();
    return std::nullopt;
}

std::optional<QString> TokenUtilities::findSolanaTokenMint(const CryptoCurrency& currency) {
    if (const auto* token = dynamic_cast<const SPLToken*>(&currency))
        return token->mintAddress();
    if (const auto found = firstMatching(loadDefaultSolTokensForSwap(), currency))
        return found->mintAddress();
    return std::nullopt;
}

} // namespace qv
