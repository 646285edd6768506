#include "assets/home_settings_view_model.h"

#include "assets/fiat_conversion_service.h"
#include "assets/token_utilities.h"
#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/text_normalization.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "proxies/solana/solana.h"
#include "proxies/tron/tron.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace qv {

namespace {

constexpr std::chrono::seconds kCheckTimeout{20};
const QString kNotVerified = QStringLiteral("Contract source code not verified");

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

bool isSolana(WalletType type) {
    return type == WalletType::solana;
}

bool isTron(WalletType type) {
    return type == WalletType::tron;
}

// Work started without waiting: its failure is logged, never left to vanish with the task.
void start(QCoro::Task<void> task, QString what) {
    [](QCoro::Task<void> t, QString label) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            printV(label + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }(std::move(task), std::move(what));
}

} // namespace

HomeSettingsViewModel::HomeSettingsViewModel(std::shared_ptr<SettingsStore> settings,
                                             std::shared_ptr<BalanceViewModel> balances,
                                             std::shared_ptr<FiatConversionService> prices)
    : settingsStore(std::move(settings)), balanceViewModel(std::move(balances)), enabledTokens([this] {
          std::vector<CryptoCurrency::Ptr> out{nativeToken()};
          for (const CryptoCurrency::Ptr& token : tokens.values())
              if (token->enabled())
                  out.push_back(token);
          return out;
      }),
      sortBalanceBy([this] { return settingsStore->sortBalanceBy.get(); }),
      pinNativeToken([this] { return settingsStore->pinNativeTokenAtTop.get(); }),
      m_prices(std::move(prices)) {
    const std::shared_ptr<WalletBase> current = wallet();
    showCombinedBalance.set(current->walletInfo()->showCombinedBalance);
    favoriteToken.set(current->currency());
    _updateTokensList();
    start(_updateLocalFavoriteToken(), QStringLiteral("Error resolving the favourite token"));

    // Owned here and disposed with the view model: a page's view model must not keep rebuilding for
    // every wallet opened after the page closed.
    m_reactions.push_back(
        reactive::reaction([this] { return balanceViewModel->wallet.get(); },
                           [this](const std::shared_ptr<WalletBase>&) { _updateTokensList(); },
                           reactive::ReactionOptions{"homeSettingsWallet"}));
    reactive::ReactionOptions delayed{"homeSettingsTokenCount"};
    delayed.delay = std::chrono::milliseconds(200);
    m_reactions.push_back(reactive::reaction(
        [this]() -> std::optional<QString> {
            const std::shared_ptr<WalletBase> w = balanceViewModel->wallet.get();
            EVM* proxy = evm();
            if (!w || !proxy || !isEvmWalletType(w->walletInfo()->type))
                return std::nullopt;
            // The token list itself is not observable; the balances are, and change with it.
            (void)w->balance.size();
            const std::optional<int> chainId = proxy->getSelectedChainId(*w);
            return w->currency()->title() + u'_' +
                   (chainId ? QString::number(*chainId) : QStringLiteral("null")) + u'_' +
                   QString::number(proxy->walletTokens(*w).size());
        },
        [this](const std::optional<QString>&) { _updateTokensList(); }, delayed));
}

HomeSettingsViewModel::~HomeSettingsViewModel() {
    *m_alive = false;
    m_reactions.clear();
}

std::shared_ptr<WalletBase> HomeSettingsViewModel::wallet() const {
    std::shared_ptr<WalletBase> w = balanceViewModel->wallet.get();
    if (!w)
        throw QovaException(QStringLiteral("No wallet is current"));
    return w;
}

CryptoCurrency::Ptr HomeSettingsViewModel::nativeToken() const {
    return wallet()->currency();
}

WalletType HomeSettingsViewModel::walletType() const {
    return wallet()->walletInfo()->type;
}

QList<CryptoCurrency::Ptr> HomeSettingsViewModel::walletTokenList(WalletBase& w) const {
    const WalletType type = w.walletInfo()->type;
    QList<CryptoCurrency::Ptr> out;
    if (isEvmWalletType(type)) {
        if (EVM* proxy = evm())
            for (const std::shared_ptr<Erc20Token>& token : proxy->walletTokens(w))
                out << token;
    } else if (isSolana(type)) {
        if (Solana* proxy = solana())
            out = proxy->walletTokens(w);
    } else if (isTron(type)) {
        if (Tron* proxy = tron())
            out = proxy->walletTokens(w);
    }
    return out;
}

void HomeSettingsViewModel::_updateTokensList() {
    const std::shared_ptr<WalletBase> w = balanceViewModel->wallet.get();
    std::vector<CryptoCurrency::Ptr> list;
    if (w)
        for (const CryptoCurrency::Ptr& token : walletTokenList(*w))
            if (_matchesSearchText(token))
                list.push_back(token);
    // The first balance record of each asset: enabled tokens follow the dashboard's order.
    std::unordered_map<CryptoCurrency::Ptr, int, CryptoCurrencyPtrHash, CryptoCurrencyPtrEqual> position;
    const std::vector<BalanceRecord> records = balanceViewModel->formattedBalances.get();
    for (std::size_t i = 0; i < records.size(); ++i)
        position.emplace(records[i].asset, int(i));
    auto indexOf = [&](const CryptoCurrency::Ptr& token) {
        const auto found = position.find(token);
        return found == position.end() ? -1 : found->second;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
                         if (a->enabled() != b->enabled())
                             return a->enabled();
                         if (a->enabled())
                             return indexOf(a) < indexOf(b);
                         return a->name() < b->name();
                     });
    // Cleared and filled again rather than replaced: replacing keeps the members' old places.
    reactive::runInAction([&] {
        tokens.clear();
        for (const CryptoCurrency::Ptr& token : list)
            tokens.add(token);
    });
}

void HomeSettingsViewModel::_refreshTokensList() {
    const std::vector<CryptoCurrency::Ptr> copy = tokens.values();
    reactive::runInAction([&] {
        tokens.clear();
        for (const CryptoCurrency::Ptr& token : copy)
            tokens.add(token);
    });
}

bool HomeSettingsViewModel::_matchesSearchText(const CryptoCurrency::Ptr& token) const {
    const std::optional<QString> address = getTokenAddressBasedOnWallet(*token);
    if (!address)
        return false;
    const QString search = searchText.get();
    if (search.isEmpty())
        return true;
    const QString lower = search.toLower();
    if (token->fullName() && token->fullName()->toLower().contains(lower))
        return true;
    if (token->title().toLower().contains(lower))
        return true;
    return *address == search;
}

void HomeSettingsViewModel::changeSearchText(const QString& text) {
    reactive::runInAction([&] { searchText.set(text); });
    _updateTokensList();
}

void HomeSettingsViewModel::setSortBalanceBy(SortBalanceBy sortBy) {
    reactive::runInAction([&] { settingsStore->sortBalanceBy.set(sortBy); });
    _updateTokensList();
}

void HomeSettingsViewModel::setShowCombinedBalance(bool value) {
    const std::shared_ptr<WalletBase> w = wallet();
    w->walletInfo()->showCombinedBalance = value;
    reactive::runInAction([&] { showCombinedBalance.set(value); });
    start(w->updateBalance(), QStringLiteral("Error updating the balance"));
    try {
        w->walletInfo()->save();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error saving the wallet record: ") + what(e));
    }
}

QCoro::Task<void> HomeSettingsViewModel::setFavoriteToken(CryptoCurrency::Ptr currency) {
    const std::shared_ptr<WalletBase> w = wallet();
    const std::shared_ptr<WalletInfo> info = w->walletInfo();
    if (currency->isSameCurrency(*w->currency()))
        info->favoriteTokenAddress = std::nullopt;
    else
        info->favoriteTokenAddress = getTokenAddressBasedOnWallet(*currency);
    try {
        info->save();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error saving the wallet record: ") + what(e));
    }
    start(_updateLocalFavoriteToken(), QStringLiteral("Error resolving the favourite token"));
    co_return;
}

QCoro::Task<void> HomeSettingsViewModel::_updateLocalFavoriteToken() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<WalletBase> w = wallet();
    const std::shared_ptr<WalletInfo> info = w->walletInfo();
    // Named, as every argument of an awaited call here: g++ 12 destroys some temporaries in one twice.
    const QString favorite = info->favoriteTokenAddress.value_or(QString());
    CryptoCurrency::Ptr found = co_await TokenUtilities::findTokenByAddress(favorite, info->type);
    if (!*alive)
        co_return;
    reactive::runInAction([&] { favoriteToken.set(found ? found : w->currency()); });
}

std::optional<QString>
HomeSettingsViewModel::getTokenAddressBasedOnWallet(const CryptoCurrency& token) const {
    const WalletType type = walletType();
    if (isTron(type)) {
        const auto* trc20 = dynamic_cast<const TronToken*>(&token);
        return trc20 ? std::optional<QString>(trc20->contractAddress()) : std::nullopt;
    }
    if (isSolana(type)) {
        Solana* proxy = solana();
        if (!proxy)
            return std::nullopt;
        try {
            return proxy->getTokenAddress(token);
        } catch (const std::exception&) {
            return std::nullopt; // no SPL token: it has no mint
        }
    }
    if (isEvmWalletType(type)) {
        const auto* erc20 = dynamic_cast<const Erc20Token*>(&token);
        return erc20 ? std::optional<QString>(erc20->contractAddress()) : std::nullopt;
    }
    return std::nullopt;
}

QCoro::Task<void> HomeSettingsViewModel::changeTokenAvailability(CryptoCurrency::Ptr token, bool value) {
    token->setEnabled(value);
    const std::shared_ptr<WalletBase> w = wallet();
    const WalletType type = w->walletInfo()->type;
    if (isEvmWalletType(type)) {
        EVM* proxy = evm();
        auto erc20 = std::dynamic_pointer_cast<const Erc20Token>(token);
        if (proxy && erc20) {
            // Each holds the wallet until it ends.
            start([](EVM* p, std::shared_ptr<WalletBase> wallet, std::shared_ptr<const Erc20Token> t)
                      -> QCoro::Task<void> { co_await p->addErc20Token(*wallet, t); }(proxy, w, erc20),
                  QStringLiteral("Error saving the token"));
            if (!value)
                start(
                    [](EVM* p, std::shared_ptr<WalletBase> wallet,
                       std::shared_ptr<const Erc20Token> t) -> QCoro::Task<void> {
                        co_await p->removeTokenTransactionsInHistory(*wallet, t);
                    }(proxy, w, erc20),
                    QStringLiteral("Error removing the token's history"));
        }
    } else if (isSolana(type)) {
        if (Solana* proxy = solana())
            start(
                [](Solana* p, std::shared_ptr<WalletBase> wallet,
                   CryptoCurrency::Ptr t) -> QCoro::Task<void> {
                    const QString mint = p->getTokenAddress(*t);
                    co_await p->addSPLToken(*wallet, t, mint);
                }(proxy, w, token),
                QStringLiteral("Error saving the token"));
    } else if (isTron(type)) {
        auto trc20 = std::dynamic_pointer_cast<const TronToken>(token);
        if (Tron* proxy = tron(); proxy && trc20)
            start(
                [](Tron* p, std::shared_ptr<WalletBase> wallet,
                   std::shared_ptr<const TronToken> t) -> QCoro::Task<void> {
                    co_await p->addTronToken(*wallet, t, t->contractAddress());
                }(proxy, w, trc20),
                QStringLiteral("Error saving the token"));
    }
    _refreshTokensList();
    co_return;
}

QCoro::Task<CryptoCurrency::Ptr> HomeSettingsViewModel::getToken(QString address) {
    const std::shared_ptr<WalletBase> w = wallet();
    const WalletType type = w->walletInfo()->type;
    if (isEvmWalletType(type) && evm())
        co_return co_await evm()->getErc20Token(*w, address);
    if (isSolana(type) && solana())
        co_return co_await solana()->getSPLToken(*w, address);
    if (isTron(type) && tron())
        co_return co_await tron()->getTronToken(*w, address);
    co_return CryptoCurrency::Ptr();
}

QCoro::Task<std::optional<bool>> HomeSettingsViewModel::checkIfTokenIsVerifiedOnJupiter(QString mintAddress) {
    const std::shared_ptr<WalletBase> w = wallet();
    if (!isSolana(w->walletInfo()->type) || !solana())
        co_return std::nullopt;
    co_return co_await solana()->isTokenVerifiedOnJupiter(*w, mintAddress);
}

bool HomeSettingsViewModel::checkIfTokenIsAlreadyAdded(const QString& address) {
    const std::shared_ptr<WalletBase> w = wallet();
    const WalletType type = w->walletInfo()->type;
    if (isEvmWalletType(type) && evm())
        return evm()->isTokenAlreadyAdded(*w, address);
    if (isSolana(type) && solana())
        return solana()->isTokenAlreadyAdded(*w, address);
    if (isTron(type) && tron())
        return tron()->isTokenAlreadyAdded(*w, address);
    return false;
}

namespace {

struct BuiltIns {
    QStringList addresses;
    QStringList symbols;
};

// The built-in tokens of the wallet's network (of its selected chain on EVM); none for coins without
// tokens.
BuiltIns builtIns(WalletBase& w) {
    const WalletType type = w.walletInfo()->type;
    if (type == WalletType::solana) {
        if (Solana* proxy = solana())
            return {proxy->getDefaultTokenContractAddresses(), proxy->getDefaultTokenSymbols()};
    } else if (type == WalletType::tron) {
        if (Tron* proxy = tron())
            return {proxy->getDefaultTokenContractAddresses(), proxy->getDefaultTokenSymbols()};
    } else if (isEvmWalletType(type)) {
        if (EVM* proxy = evm())
            return {proxy->getDefaultTokenContractAddresses(w), proxy->getDefaultTokenSymbols(w)};
    }
    return {};
}

} // namespace

bool HomeSettingsViewModel::checkIfTokenIsWhitelisted(const QString& address) {
    const QString wanted = address.toLower();
    const QStringList addresses = builtIns(*wallet()).addresses;
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const QString& known) { return known.toLower() == wanted; });
}

bool HomeSettingsViewModel::checkIfTokenSymbolMatchesDefaultToken(const QString& symbol) {
    const QString wanted = normalizeHomoglyphs(symbol.trimmed().toUpper());
    if (wanted.isEmpty())
        return false;
    const QStringList symbols = builtIns(*wallet()).symbols;
    return std::any_of(symbols.begin(), symbols.end(),
                       [&](const QString& known) { return known.toUpper() == wanted; });
}

QCoro::Task<bool>
HomeSettingsViewModel::checkIfERC20TokenContractAddressIsAPotentialScamAddress(QString address) {
    const std::shared_ptr<bool> alive = m_alive;
    reactive::runInAction([&] { isValidatingContractAddress.set(true); });
    auto done = [&] {
        if (*alive)
            reactive::runInAction([&] { isValidatingContractAddress.set(false); });
    };
    try {
        const std::shared_ptr<WalletBase> w = wallet();
        EVM* proxy = evm();
        bool answer = false;
        if (proxy && isEvmWalletType(w->walletInfo()->type)) {
            const std::optional<QString> chainName = proxy->getMoralisChainName(*w);
            bool flagged = false;
            if (chainName)
                flagged = co_await _isPotentialScamTokenViaMoralis(address, *chainName);
            const std::optional<int> chainId = proxy->getSelectedChainId(*w);
            // Named: g++ 12 destroys the temporary of a conditional inside an awaited call twice.
            const QString chainIdText = chainId ? QString::number(*chainId) : QString();
            const bool unverified = co_await _isContractUnverified(address, chainIdText);
            answer = flagged || unverified;
        }
        done();
        co_return answer;
    } catch (...) {
        done();
        throw;
    }
}

QCoro::Task<bool> HomeSettingsViewModel::_isPotentialScamTokenViaMoralis(QString address, QString chainName) {
    try {
        EVM* proxy = evm();
        const EvmTokenCheckServices services = proxy ? proxy->tokenCheckServices() : EvmTokenCheckServices{};
        // Without a key the service would refuse: nothing is sent, as for a service that cannot be reached.
        if (services.tokenApiKey.trimmed().isEmpty())
            throw std::runtime_error("the token-metadata API has no key");
        QUrl url(QStringLiteral("https://") + services.tokenApiHost +
                 QStringLiteral("/api/v2.2/erc20/metadata"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("chain"), chainName);
        query.addQueryItem(QStringLiteral("addresses"), address);
        url.setQuery(query);
        const HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                  {QStringLiteral("X-API-Key"), services.tokenApiKey}};
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            url, kMaxMetadataAnswerBytes, headers, std::nullopt, kCheckTimeout);
        // The body decides whatever the status: a refusal is no list and fails the reading.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error("the answer is no JSON");
        if (!document.isArray() || document.array().isEmpty() || !document.array().first().isObject())
            throw std::runtime_error("the answer is no list that begins with an object");
        const Erc20TokenInfoMoralis info =
            Erc20TokenInfoMoralis::fromJson(document.array().first().toObject());
        co_return info.possibleSpam.value_or(false) || (info.securityScore && *info.securityScore < 40);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error while checking scam via moralis: ") + what(e));
        co_return true;
    }
}

QCoro::Task<bool> HomeSettingsViewModel::_isContractUnverified(QString address, QString chainId) {
    try {
        EVM* proxy = evm();
        const EvmTokenCheckServices services = proxy ? proxy->tokenCheckServices() : EvmTokenCheckServices{};
        if (services.explorerKey.trimmed().isEmpty())
            throw std::runtime_error("the explorer API has no key");
        QUrl url(QStringLiteral("https://") + services.explorerHost + QStringLiteral("/v2/api"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("chainid"), chainId);
        query.addQueryItem(QStringLiteral("module"), QStringLiteral("contract"));
        query.addQueryItem(QStringLiteral("action"), QStringLiteral("getsourcecode"));
        query.addQueryItem(QStringLiteral("address"), address);
        query.addQueryItem(QStringLiteral("apikey"), services.explorerKey);
        url.setQuery(query);
        const HttpHeaders noHeaders;
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            url, kMaxExplorerAnswerBytes, noHeaders, std::nullopt, kCheckTimeout);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw std::runtime_error("the answer is no JSON object");
        const QJsonObject body = document.object();
        const QJsonValue status = body.value(QStringLiteral("status"));
        if (!status.isString())
            throw std::runtime_error("member \"status\" is not a text");
        const QJsonValue result = body.value(QStringLiteral("result"));
        if (status.toString() == QStringLiteral("0")) {
            const QString resultText = result.isString()
                                           ? result.toString()
                                           : QString::fromUtf8(QJsonDocument(result.toArray()).toJson());
            printV(response.text() + u'\n' + resultText + u'\n');
            co_return true;
        }
        // Any status but the two the service gives is no answer to rely on.
        if (status.toString() != QStringLiteral("1"))
            throw std::runtime_error("member \"status\" is neither \"0\" nor \"1\"");
        if (!result.isArray() || result.toArray().isEmpty() || !result.toArray().first().isObject())
            throw std::runtime_error("member \"result\" is no list that begins with an object");
        const QJsonValue abi = result.toArray().first().toObject().value(QStringLiteral("ABI"));
        if (!abi.isString())
            throw std::runtime_error("member \"ABI\" is not a text");
        if (abi.toString() == kNotVerified) {
            printV(QStringLiteral("Call is valid but contract is not verified"));
            co_return true;
        }
        printV(QStringLiteral("Call is valid and contract is verified"));
        co_return false;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error while checking contract verification: ") + what(e));
        co_return true;
    }
}

QCoro::Task<void> HomeSettingsViewModel::addToken(QString address, CryptoCurrency::Ptr currency) {
    const std::shared_ptr<bool> alive = m_alive;
    reactive::runInAction([&] { isAddingToken.set(true); });
    try {
        const std::shared_ptr<WalletBase> w = wallet();
        const WalletType type = w->walletInfo()->type;
        CryptoCurrency::Ptr priced = currency;
        if (isEvmWalletType(type) && evm()) {
            Erc20Token::Args args;
            args.contractAddress = address.toLower();
            args.decimal = currency->decimals();
            args.name = currency->name();
            args.symbol = currency->title();
            args.iconPath = currency->iconPath();
            args.isPotentialScam = currency->isPotentialScam();
            auto token = std::make_shared<const Erc20Token>(std::move(args));
            co_await evm()->addErc20Token(*w, token);
            // The wallet keeps the address in lower case: the price goes under the token as kept.
            priced = token;
        } else if (isSolana(type) && solana()) {
            const CryptoCurrency::Ptr enabled = currency->copyWith();
            co_await solana()->addSPLToken(*w, enabled, address);
        } else if (isTron(type) && tron()) {
            const CryptoCurrency::Ptr enabled = currency->copyWith();
            co_await tron()->addTronToken(*w, enabled, address);
        }
        if (*alive) {
            _updateTokensList();
            start(_updateFiatPrices(priced), QStringLiteral("Error pricing the token"));
            reactive::runInAction([&] { isAddingToken.set(false); });
        }
    } catch (...) {
        if (*alive)
            reactive::runInAction([&] { isAddingToken.set(false); });
        throw;
    }
}

QCoro::Task<void> HomeSettingsViewModel::_updateFiatPrices(CryptoCurrency::Ptr currency) {
    if (currency->isPotentialScam() || !m_prices)
        co_return;
    // Held for the request: the store outlives the view model when the page closes meanwhile.
    const std::shared_ptr<FiatConversionStore> store = balanceViewModel->fiatConvertationStore;
    const std::shared_ptr<FiatConversionService> service = m_prices;
    const FiatCurrency* fiat = settingsStore->fiatCurrency.get();
    const bool torOnly = settingsStore->fiatApiMode.get() == &FiatApiMode::torOnly();
    try {
        const std::optional<double> price = co_await service->fetchPriceOrNone(currency, fiat, torOnly);
        if (price)
            reactive::runInAction([&] { store->prices.set(currency, *price); });
    } catch (const std::exception&) {
        // No price is shown; the token is added all the same.
    }
}

QCoro::Task<void> HomeSettingsViewModel::deleteToken(CryptoCurrency::Ptr token) {
    const std::shared_ptr<bool> alive = m_alive;
    reactive::runInAction([&] { isDeletingToken.set(true); });
    try {
        const std::shared_ptr<WalletBase> w = wallet();
        const WalletType type = w->walletInfo()->type;
        if (isEvmWalletType(type) && evm()) {
            auto erc20 = std::dynamic_pointer_cast<const Erc20Token>(token);
            if (!erc20)
                throw QovaException(QStringLiteral("The token is no ERC-20 token"));
            co_await evm()->deleteErc20Token(*w, erc20);
        } else if (isSolana(type) && solana()) {
            co_await solana()->deleteSPLToken(*w, token);
        } else if (isTron(type) && tron()) {
            co_await tron()->deleteTronToken(*w, token);
        }
        if (*alive) {
            _updateTokensList();
            reactive::runInAction([&] { isDeletingToken.set(false); });
        }
    } catch (...) {
        if (*alive)
            reactive::runInAction([&] { isDeletingToken.set(false); });
        throw;
    }
}

} // namespace qv
