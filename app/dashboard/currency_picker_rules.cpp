#include "dashboard/currency_picker_rules.h"

#include "core/spl_token.h"
#include "core/tron_token.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_currency.h"

#include <QHash>

#include <algorithm>

namespace qv {

namespace {

const QString kStablecoinGroup = QStringLiteral("stablecoin");
const QString kTokenizedStockGroup = QStringLiteral("tokenized_stock");

CryptoCurrency::Ptr tableEntry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

bool equalsEntry(const CryptoCurrency& currency, int raw) {
    return currency.isSameCurrency(*tableEntry(raw));
}

bool isLightning(const CryptoCurrency& currency) {
    static const CryptoCurrency::Ptr lightning = tableEntry(currency_raw::btcln);
    return currency.isSameCurrency(*lightning);
}

// The query is lower-cased once by the caller.
bool matchesLowered(const CryptoCurrency& currency, const QString& q) {
    if (q.isEmpty())
        return true;
    if (currency.title().toLower().contains(q) || currency.name().toLower().contains(q))
        return true;
    if (currency.fullName() && currency.fullName()->toLower().contains(q))
        return true;
    if (currency.tag() && currency.tag()->toLower().contains(q))
        return true;
    return chainNameForCurrency(currency).toLower().contains(q);
}

// The type of a tagged currency depends on its tag alone (Lightning's aside), and naming a tag reads the
// whole table: the pickers ask for every row on every keystroke, so the answer is kept per tag.
std::optional<WalletType> walletTypeOf(const CryptoCurrency& currency) {
    const auto& tag = currency.tag();
    if (!tag || *tag == QLatin1String("LN"))
        return cryptoCurrencyOrTokenToWalletType(currency);
    thread_local QHash<QString, std::optional<WalletType>> byTag;
    if (auto it = byTag.constFind(*tag); it != byTag.constEnd())
        return it.value();
    const auto type = cryptoCurrencyOrTokenToWalletType(currency);
    byTag.insert(*tag, type);
    return type;
}

bool contains(const std::vector<CryptoCurrency::Ptr>& list, const CryptoCurrency::Ptr& currency) {
    const CryptoCurrencyPtrEqual equal;
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return equal(c, currency); });
}

QString sortKeyOf(const CryptoCurrency& currency) {
    return currency.fullName() ? currency.fullName()->toLower() : currency.title().toLower();
}

// Plain code-unit order of the lower-cased names, stable for equal names.
void sortByName(std::vector<CryptoCurrency::Ptr>& list) {
    std::vector<std::pair<QString, CryptoCurrency::Ptr>> keyed;
    keyed.reserve(list.size());
    for (auto& c : list)
        keyed.emplace_back(sortKeyOf(*c), std::move(c));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        list[i] = std::move(keyed[i].second);
}

std::optional<QString> assetAddressKey(const CryptoCurrency& currency) {
    if (const auto* erc = dynamic_cast<const Erc20Token*>(&currency))
        return erc->contractAddress().toLower();
    if (const auto* trc = dynamic_cast<const TronToken*>(&currency))
        return trc->contractAddress().toLower();
    if (const auto* spl = dynamic_cast<const SPLToken*>(&currency))
        return spl->mintAddress().toLower();
    return std::nullopt;
}

bool isL2NativeEth(const CryptoCurrency& currency) {
    return equalsEntry(currency, currency_raw::arbeth) || equalsEntry(currency, currency_raw::baseth) ||
           equalsEntry(currency, currency_raw::robeth);
}

QString shortChainLabel(const CryptoCurrency& currency) {
    const auto type = walletTypeOf(currency);
    if (type == WalletType::bsc)
        return QStringLiteral("BSC");
    if (type == WalletType::robinhood)
        return QStringLiteral("ROB");
    return chainNameForCurrency(currency);
}

} // namespace

QString chainNameForWalletType(WalletType type) {
    // The picker names a chain as the wallet list does.
    return walletTypeToDisplayName(type);
}

QString chainNameForCurrency(const CryptoCurrency& currency) {
    if (isLightning(currency))
        return QStringLiteral("Lightning");
    const auto type = walletTypeOf(currency);
    if (!type)
        return currency.tag().value_or(QString());
    return chainNameForWalletType(*type);
}

bool currencyMatchesQuery(const CryptoCurrency& currency, const QString& query) {
    return matchesLowered(currency, query.toLower());
}

const std::unordered_set<QString>& builtInStablecoinSymbols() {
    static const std::unordered_set<QString> symbols = [] {
        std::unordered_set<QString> out;
        for (const auto& c : CryptoCurrency::all()) {
            if (c->groups().contains(kStablecoinGroup))
                out.insert(c->title().toUpper());
        }
        return out;
    }();
    return symbols;
}

bool hasBuiltInStablecoinSymbol(const CryptoCurrency& currency) {
    return builtInStablecoinSymbols().count(currency.title().toUpper()) > 0;
}

bool isTrustedStablecoin(const CryptoCurrency& currency) {
    return (currency.groups().contains(kStablecoinGroup) || hasBuiltInStablecoinSymbol(currency)) &&
           !currency.isPotentialScam();
}

std::optional<CurrencyPickerBalance> balanceForAsset(const std::optional<CurrencyPickerBalanceMap>& map,
                                                     const CryptoCurrency::Ptr& asset) {
    if (!map || map->empty() || !asset)
        return std::nullopt;
    // A map look-up: the key's hash and its equality with the asset.
    const std::size_t hash = CryptoCurrencyPtrHash{}(asset);
    for (const auto& [key, balance] : *map) {
        if (key && CryptoCurrencyPtrHash{}(key) == hash && CryptoCurrencyPtrEqual{}(key, asset))
            return balance;
    }
    const auto address = assetAddressKey(*asset);
    if (!address) {
        const QString title = asset->title().toUpper();
        const CurrencyPickerBalance* found = nullptr;
        for (const auto& [key, balance] : *map) {
            if (!key || key->title().toUpper() != title)
                continue;
            if (found)
                return std::nullopt; // two candidates: none is the asset's
            found = &balance;
        }
        return found ? std::optional(*found) : std::nullopt;
    }
    for (const auto& [key, balance] : *map) {
        if (key && assetAddressKey(*key) == address)
            return balance;
    }
    return std::nullopt;
}

void appendEvmDefaultTokens(std::vector<CryptoCurrency::Ptr>& list) {
    EVM* proxy = evm();
    if (!proxy)
        return;
    const auto keyFor = [](const CryptoCurrency& c) {
        const auto type = walletTypeOf(c);
        // The two kinds of network part are told apart so that a type's name never equals a tag.
        const QString network = type ? QStringLiteral("type:") + QString::number(static_cast<int>(*type))
                                     : QStringLiteral("tag:") + c.tag().value_or(QString()).toUpper();
        return c.title().toUpper() + QLatin1Char('|') + network;
    };
    std::unordered_set<QString> keys;
    for (const auto& c : list) {
        if (c)
            keys.insert(keyFor(*c));
    }
    for (int raw : {currency_raw::baseth, currency_raw::arbeth, currency_raw::maticpoly}) {
        const auto chainId = getChainIdByCryptoCurrency(*tableEntry(raw));
        if (!chainId)
            continue;
        for (const auto& token : proxy->getDefaultTokensByChainId(*chainId)) {
            if (token && keys.insert(keyFor(*token)).second)
                list.push_back(token);
        }
    }
}

std::vector<WalletType> pickerNetworks(const std::vector<CryptoCurrency::Ptr>& currencies) {
    std::vector<std::pair<WalletType, int>> counts;
    for (const auto& c : currencies) {
        const auto type = walletTypeOf(*c);
        if (!type)
            continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == *type; });
        if (it == counts.end())
            counts.emplace_back(*type, 1);
        else
            ++it->second;
    }
    std::vector<WalletType> out;
    for (const auto& [type, count] : counts) {
        if (count >= 2)
            out.push_back(type);
    }
    return out;
}

bool hasSupportedChain(const CryptoCurrency& currency) {
    return !currency.tag() || walletTypeOf(currency).has_value();
}

std::vector<CryptoCurrency::Ptr> visiblePickerItems(const std::vector<CryptoCurrency::Ptr>& currencies,
                                                    const QString& query,
                                                    std::optional<WalletType> selectedNetwork) {
    const QString q = query.trimmed().toLower();
    std::vector<CryptoCurrency::Ptr> out;
    for (const auto& c : currencies) {
        if (!hasSupportedChain(*c) || !matchesLowered(*c, q))
            continue;
        if (selectedNetwork && walletTypeOf(*c) != selectedNetwork)
            continue;
        out.push_back(c);
    }
    return out;
}

PickerSections buildPickerSections(const PickerSectionsInput& input) {
    PickerSections s;
    const auto& visible = input.visible;
    std::vector<std::optional<WalletType>> types;
    types.reserve(visible.size());
    for (const auto& c : visible)
        types.push_back(walletTypeOf(*c));

    if (input.recentsLoaded) {
        for (const auto& r : input.recents) {
            if (contains(visible, r))
                s.recents.push_back(r);
        }
    }

    std::vector<std::optional<WalletType>> distinct;
    for (const auto& t : types) {
        if (std::find(distinct.begin(), distinct.end(), t) == distinct.end())
            distinct.push_back(t);
    }
    const bool oneNetwork = distinct.size() == 1;
    if (input.showStablecoins) {
        std::unordered_set<QString> symbols;
        for (const auto& c : visible) {
            if (!isTrustedStablecoin(*c) || (!oneNetwork && !hasBuiltInStablecoinSymbol(*c)))
                continue;
            if (symbols.insert(c->title().toUpper()).second)
                s.stablecoins.push_back(c);
        }
    }

    for (std::size_t i = 0; i < visible.size(); ++i) {
        const auto& c = visible[i];
        const bool native = input.natives.count(c) > 0;
        if (native)
            s.cryptocurrencies.push_back(c);
        const QStringList& groups = c->groups();
        if (!native && !types[i] && !c->tag() && !groups.contains(kStablecoinGroup) &&
            !groups.contains(kTokenizedStockGroup))
            s.moreCryptocurrencies.push_back(c);
        if (groups.contains(kTokenizedStockGroup))
            s.xstocks.push_back(c);
    }
    sortByName(s.moreCryptocurrencies);
    s.allAssets = visible;
    sortByName(s.allAssets);

    if (const auto& selected = input.selected) {
        const QString symbol = selected->title().toUpper();
        if (contains(s.recents, selected))
            s.markedSection = PickerSection::recents;
        else if (std::any_of(s.stablecoins.begin(), s.stablecoins.end(),
                             [&](const auto& c) { return c->title().toUpper() == symbol; }))
            s.markedSection = PickerSection::stablecoins;
        else if (contains(s.cryptocurrencies, selected))
            s.markedSection = PickerSection::cryptocurrencies;
        else if (contains(s.moreCryptocurrencies, selected))
            s.markedSection = PickerSection::moreCryptocurrencies;
        else if (contains(s.xstocks, selected))
            s.markedSection = PickerSection::xstocks;
        else
            s.markedSection = PickerSection::allAssets;
    }
    return s;
}

int positionOf(const std::vector<CryptoCurrency::Ptr>& list, const CryptoCurrency::Ptr& currency) {
    const CryptoCurrencyPtrEqual equal;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (equal(currency, list[i]))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<QString> chainPillLabelFor(const CryptoCurrency::Ptr& currency, const CurrencySet& natives) {
    if (equalsEntry(*currency, currency_raw::btcln))
        return shortChainLabel(*currency);
    if (!isL2NativeEth(*currency) && (natives.count(currency) > 0 || !walletTypeOf(*currency)))
        return std::nullopt;
    return shortChainLabel(*currency);
}

std::optional<QString> chainBadgePathFor(const CryptoCurrency::Ptr& currency, const CurrencySet& natives) {
    if (isL2NativeEth(*currency))
        return currency->chainIconPath();
    if (natives.count(currency) > 0)
        return std::nullopt;
    const auto type = walletTypeOf(*currency);
    if (!type)
        return std::nullopt;
    if (currency->chainIconPath())
        return currency->chainIconPath();
    if (*type == WalletType::none)
        return std::nullopt;
    return walletTypeToCryptoCurrency(*type)->chainIconPath();
}

std::vector<CryptoCurrency::Ptr> stablecoinCandidates(const std::vector<CryptoCurrency::Ptr>& currencies,
                                                      const CryptoCurrency& tapped,
                                                      std::optional<WalletType> selectedNetwork) {
    const QString symbol = tapped.title().toUpper();
    std::vector<CryptoCurrency::Ptr> all;
    for (const auto& c : currencies) {
        if (isTrustedStablecoin(*c) && c->title().toUpper() == symbol && walletTypeOf(*c))
            all.push_back(c);
    }
    if (!selectedNetwork)
        return all;
    std::vector<CryptoCurrency::Ptr> narrowed;
    for (const auto& c : all) {
        if (walletTypeOf(*c) == selectedNetwork)
            narrowed.push_back(c);
    }
    return narrowed.empty() ? all : narrowed;
}

SingleNetworkItems singleNetworkItems(const CurrencyPickerArgs& args, const QString& query) {
    SingleNetworkItems out;
    if (!args.network || *args.network == WalletType::none)
        return out;
    const QString q = query.trimmed();
    out.native = walletTypeToCryptoCurrency(*args.network);
    out.nativeShown = currencyMatchesQuery(*out.native, q);
    std::vector<std::pair<double, CryptoCurrency::Ptr>> tokens;
    for (const auto& c : args.currencies) {
        if (c->isSameCurrency(*out.native) || walletTypeOf(*c) != args.network ||
            !currencyMatchesQuery(*c, q))
            continue;
        const auto balance = balanceForAsset(args.balanceByAsset, c);
        tokens.emplace_back(balance ? balance->fiatValue.value_or(0) : 0, c);
    }
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [value, c] : tokens)
        out.tokens.push_back(std::move(c));
    return out;
}

const std::vector<const FiatCurrency*>& fiatCurrenciesByName() {
    static const std::vector<const FiatCurrency*> sorted = [] {
        std::vector<const FiatCurrency*> out(FiatCurrency::all().begin(), FiatCurrency::all().end());
        std::stable_sort(out.begin(), out.end(), [](const FiatCurrency* a, const FiatCurrency* b) {
            return QString::compare(a->fullName().toLower(), b->fullName().toLower(), Qt::CaseSensitive) < 0;
        });
        return out;
    }();
    return sorted;
}

bool fiatMatchesQuery(const FiatCurrency& currency, const QString& query) {
    if (query.isEmpty())
        return true;
    const QString q = query.toLower();
    return currency.fullName().toLower().contains(q) || currency.title().toLower().contains(q);
}

std::vector<const FiatCurrency*> popularFiatCurrencies(const FiatCurrency* selected) {
    std::vector<const FiatCurrency*> out;
    for (const char* code : {"USD", "EUR", "GBP", "JPY", "CNY"}) {
        const FiatCurrency* c = FiatCurrency::tryDeserialize(QString::fromLatin1(code));
        if (c && (!selected || !(*c == *selected)))
            out.push_back(c);
    }
    return out;
}

} // namespace qv
