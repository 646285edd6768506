#include "assets/nft_view_model.h"

#include "core/app_database.h"
#include "core/imported_nft.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/text_normalization.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "proxies/solana/solana.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/solana/client/solana_endpoints.h"
#include "web3/wallet_connect/wallet_connect_chains.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace qv {

namespace {

// An indexer answer larger than this is refused unread.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
constexpr int kBatchSize = 5;

[[noreturn]] void wrongType(const char* key, const char* wanted) {
    throw NFTReadError(
        QStringLiteral("member \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(wanted)));
}

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

std::optional<QString> text(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "a text");
    return value.toString();
}

void checkInteger(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (absent(value))
        return;
    const double number = value.isDouble() ? value.toDouble() : std::nan("");
    if (!std::isfinite(number) || std::floor(number) != number)
        wrongType(key, "an integer");
}

std::optional<bool> boolean(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

std::optional<QJsonObject> object(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isObject())
        wrongType(key, "an object");
    return value.toObject();
}

std::optional<QString> cleaned(const QJsonObject& json, const char* key) {
    return sanitizeNFTText(text(json, key));
}

HttpHeaders indexerHeaders(const QString& key) {
    return {{QStringLiteral("Accept"), QStringLiteral("application/json")},
            {QStringLiteral("X-API-Key"), key}};
}

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

QJsonDocument parse(const QByteArray& body) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw NFTReadError(QStringLiteral("the answer is no JSON"));
    return document;
}

QJsonObject parseObject(const QByteArray& body) {
    const QJsonDocument document = parse(body);
    if (!document.isObject())
        throw NFTReadError(QStringLiteral("the answer is no JSON object"));
    return document.object();
}

// The EVM indexer, with the host and key the EVM engine holds for its token-metadata service.
QString evmBase() {
    return QStringLiteral("https://") + evmchain::EvmEndpoints::current().tokenApiHost;
}
QString evmKey() {
    return evmchain::EvmEndpoints::current().tokenApiKey;
}

// A build without Solana cannot tell what is held: that is a failure of this step.
QCoro::Task<QSet<QString>> heldMints(std::shared_ptr<WalletBase> wallet) {
    Solana* proxy = solana();
    if (!proxy)
        throw QovaException(QStringLiteral("Solana is not part of this build"));
    const QStringList mints = co_await proxy->heldTokenMints(*wallet);
    co_return QSet<QString>(mints.begin(), mints.end());
}

bool hasMint(const SolanaNFTAssetModel& nft) {
    return nft.mint && !nft.mint->isEmpty();
}

} // namespace

std::optional<QString> NormalizedMetadata::imageUrl() const {
    return tryNormalizeIpfsUrl(image);
}

NormalizedMetadata NormalizedMetadata::fromJson(const QJsonObject& json) {
    return {cleaned(json, "name"), cleaned(json, "description"), text(json, "image")};
}

NFTAssetModel NFTAssetModel::fromJson(const QJsonObject& json) {
    NFTAssetModel nft;
    nft.tokenAddress = text(json, "token_address");
    nft.tokenId = text(json, "token_id");
    nft.name = cleaned(json, "name");
    nft.symbol = cleaned(json, "symbol");
    text(json, "contract_type");
    if (const auto metadata = object(json, "normalized_metadata"))
        nft.normalizedMetadata = NormalizedMetadata::fromJson(*metadata);
    return nft;
}

WalletNFTsResponseModel WalletNFTsResponseModel::fromJson(const QJsonObject& json) {
    checkInteger(json, "page");
    checkInteger(json, "page_size");
    text(json, "status");
    WalletNFTsResponseModel response;
    const QJsonValue result = json.value(QLatin1String("result"));
    if (absent(result))
        return response;
    if (!result.isArray())
        wrongType("result", "an array");
    QList<NFTAssetModel> list;
    for (const QJsonValue& element : result.toArray()) {
        if (!element.isObject())
            wrongType("result", "an array of objects");
        list.append(NFTAssetModel::fromJson(element.toObject()));
    }
    response.result = std::move(list);
    return response;
}

SolanaNFTAssetModel::Collection SolanaNFTAssetModel::Collection::fromJson(const QJsonObject& json) {
    Collection collection{text(json, "collectionAddress"), cleaned(json, "name"),
                          cleaned(json, "description")};
    text(json, "imageOriginalUrl");
    text(json, "externalUrl");
    text(json, "metaplexMint");
    checkInteger(json, "sellerFeeBasisPoints");
    return collection;
}

SolanaNFTAssetModel::Contract SolanaNFTAssetModel::Contract::fromJson(const QJsonObject& json) {
    Contract contract{cleaned(json, "name"), cleaned(json, "symbol")};
    text(json, "type");
    return contract;
}

SolanaNFTAssetModel SolanaNFTAssetModel::fromJson(const QJsonObject& json) {
    SolanaNFTAssetModel nft;
    nft.mint = text(json, "mint");
    nft.name = cleaned(json, "name");
    nft.symbol = cleaned(json, "symbol");
    nft.description = cleaned(json, "description");
    nft.imageUrl = tryNormalizeIpfsUrl(text(json, "imageOriginalUrl"));
    if (const auto collection = object(json, "collection"))
        nft.collection = Collection::fromJson(*collection);
    if (const auto contract = object(json, "contract"))
        nft.contract = Contract::fromJson(*contract);
    nft.isOwned = boolean(json, "isOwned");
    for (const char* key : {"address", "standard", "externalUrl", "metadataOriginalUrl", "totalSupply"})
        text(json, key);
    if (const auto metaplex = object(json, "metaplex")) {
        text(*metaplex, "metadataUri");
        text(*metaplex, "updateAuthority");
        checkInteger(*metaplex, "sellerFeeBasisPoints");
        checkInteger(*metaplex, "primarySaleHappened");
        boolean(*metaplex, "isMutable");
        boolean(*metaplex, "masterEdition");
    }
    return nft;
}

SolanaNFTAssetModel SolanaNFTAssetModel::make(std::optional<QString> imageUrl, QString mint,
                                              std::optional<QString> name, std::optional<QString> symbol,
                                              std::optional<QString> description,
                                              std::optional<Collection> collection,
                                              std::optional<Contract> contract, std::optional<bool> isOwned) {
    if (collection) {
        collection->name = sanitizeNFTText(collection->name);
        collection->description = sanitizeNFTText(collection->description);
    }
    if (contract) {
        contract->name = sanitizeNFTText(contract->name);
        contract->symbol = sanitizeNFTText(contract->symbol);
    }
    return {std::move(mint),
            sanitizeNFTText(name),
            sanitizeNFTText(symbol),
            sanitizeNFTText(description),
            tryNormalizeIpfsUrl(imageUrl),
            std::move(collection),
            std::move(contract),
            isOwned};
}

std::optional<QString> SavedNFTs::evmIdentifier(const NFTAssetModel& nft) {
    if (!nft.tokenAddress || nft.tokenAddress->isEmpty())
        return std::nullopt;
    return *nft.tokenAddress + QLatin1Char(':') + nft.tokenId.value_or(QString());
}

QList<NFTAssetModel> SavedNFTs::evmNFTs(const QString& walletName, const QString& chain) const {
    QList<NFTAssetModel> out;
    for (const ImportedNFT& row : ImportedNFT::getAllForWallet(walletName, chain)) {
        const qsizetype colon = row.identifier.indexOf(QLatin1Char(':'));
        NFTAssetModel nft;
        nft.tokenAddress = colon < 0 ? row.identifier : row.identifier.left(colon);
        nft.tokenId = colon < 0 ? QString() : row.identifier.mid(colon + 1);
        nft.name = row.name;
        nft.symbol = row.symbol;
        nft.normalizedMetadata = NormalizedMetadata{row.name, row.description, row.imageUrl};
        out.append(std::move(nft));
    }
    return out;
}

SavedSolanaNFTs SavedNFTs::solanaNFTs(const QString& walletName) const {
    SavedSolanaNFTs out;
    for (const ImportedNFT& row : ImportedNFT::getAllForWallet(walletName, QStringLiteral("solana"))) {
        if (!out.byMint.contains(row.identifier))
            out.mints.append(row.identifier);
        out.byMint.insert(row.identifier, SolanaNFTAssetModel::make(row.imageUrl, row.identifier, row.name,
                                                                    row.symbol, row.description, std::nullopt,
                                                                    std::nullopt, row.isOwned));
    }
    return out;
}

void SavedNFTs::addEvm(const QString& walletName, const QString& chain, const NFTAssetModel& nft) const {
    const std::optional<QString> identifier = evmIdentifier(nft);
    if (!identifier)
        return;
    ImportedNFT row;
    row.walletName = walletName;
    row.chain = chain;
    row.identifier = *identifier;
    row.name = nft.name;
    row.symbol = nft.symbol;
    if (nft.normalizedMetadata) {
        row.description = nft.normalizedMetadata->description;
        row.imageUrl = nft.normalizedMetadata->imageUrl();
    }
    row.save();
}

namespace {
ImportedNFT solanaRow(const QString& walletName, const SolanaNFTAssetModel& nft) {
    ImportedNFT row;
    row.walletName = walletName;
    row.chain = QStringLiteral("solana");
    row.identifier = *nft.mint;
    row.name = nft.name;
    row.symbol = nft.symbol;
    row.description = nft.description;
    row.imageUrl = nft.imageUrl;
    row.isOwned = nft.isOwned;
    return row;
}
} // namespace

void SavedNFTs::addSolana(const QString& walletName, const SolanaNFTAssetModel& nft) const {
    if (!hasMint(nft))
        return;
    solanaRow(walletName, nft).save();
}

void SavedNFTs::refreshSolana(const QString& walletName, const QList<SolanaNFTAssetModel>& nfts) const {
    for (const SolanaNFTAssetModel& nft : nfts) {
        if (!hasMint(nft))
            continue;
        QVariantMap values = solanaRow(walletName, nft).toMap();
        values.remove(ImportedNFT::selfIdColumn());
        appDatabase().update(QStringLiteral("ImportedNFT"), values,
                             QStringLiteral("walletName = ? AND chain = ? AND identifier = ?"),
                             {walletName, QStringLiteral("solana"), *nft.mint});
    }
}

// What the loads of one Solana listing share: the saved records, the held set, the failures and the
// results by candidate.
struct NFTViewModel::SolanaListing {
    SavedSolanaNFTs saved;
    std::optional<QSet<QString>> held;
    QSet<QString> failed;
    std::vector<std::optional<SolanaNFTAssetModel>> results;
    bool indexerFailed = false;
    std::optional<QString> indexerError;
    bool finished = false;
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
};

void NFTViewModel::Completion::complete() {
    if (done)
        return;
    done = true;
    const std::vector<std::coroutine_handle<>> resumed = std::exchange(waiters, {});
    for (const std::coroutine_handle<> handle : resumed)
        handle.resume();
}

NFTViewModel::NFTViewModel(std::shared_ptr<AppStore> appStore,
                           std::shared_ptr<BottomSheetService> bottomSheetService)
    : m_appStore(std::move(appStore)), m_bottomSheetService(std::move(bottomSheetService)) {
    m_lastRun = std::make_shared<Completion>();
    m_lastRun->done = true;
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (wallet && isEvmWalletType(wallet->type())) {
        m_reactions.push_back(reactive::reaction(
            [this] {
                const std::shared_ptr<WalletBase> current = m_appStore->wallet.get();
                return current ? current->chainId() : std::optional<int>();
            },
            [this](std::optional<int>) { debounceRun(); }));
    }
}

NFTViewModel::~NFTViewModel() {
    *m_alive = false;
}

bool NFTViewModel::isSolanaWallet() const {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    return wallet && wallet->type() == WalletType::solana;
}

std::optional<QString> NFTViewModel::currentWalletName() const {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        return std::nullopt;
    return wallet->walletInfo()->name;
}

std::optional<QString> NFTViewModel::currentAddress() const {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        return std::nullopt;
    return wallet->walletInfo()->address;
}

QString NFTViewModel::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("isLoading: ") + flag(isLoading.get()) + QStringLiteral(",\nisImportNFTLoading: ") +
           flag(isImportNFTLoading.get()) + QStringLiteral(",\nunresolvedNFTCount: ") +
           QString::number(unresolvedNFTCount.get());
}

void NFTViewModel::debounceRun() {
    reactive::Scheduler* scheduler = reactive::defaultScheduler();
    const std::uint64_t generation = ++m_debounceGeneration;
    const std::weak_ptr<bool> alive = m_alive;
    auto fire = [this, alive, generation] {
        if (alive.expired() || !*alive.lock() || generation != m_debounceGeneration)
            return;
        [[maybe_unused]] QCoro::Task<void> detached = getNFTAssetByWallet();
    };
    if (scheduler)
        scheduler->schedule(kDebounce, std::move(fire));
    else
        fire();
}

QCoro::Task<void> NFTViewModel::getNFTAssetByWallet() {
    std::shared_ptr<Completion> completion = m_queuedRun;
    if (!completion) {
        completion = std::make_shared<Completion>();
        std::shared_ptr<Completion> previous = std::exchange(m_lastRun, completion);
        m_queuedRun = completion;
        [[maybe_unused]] QCoro::Task<void> detached = run(std::move(previous), completion);
    }
    // Named: g++ 12 destroys a temporary awaiter twice.
    CompletionAwaiter wait1{completion};
    co_await wait1;
}

void NFTViewModel::showErrorOnce() {
    if (m_errorShown)
        return;
    m_errorShown = true;
    showError(QStringLiteral(
        "An error occurred while fetching NFTs. Kindly check your internet connection and try again."));
}

// Queued without waiting for it to close.
void NFTViewModel::showError(const QString& message) {
    if (!m_bottomSheetService)
        return;
    [[maybe_unused]] QCoro::Task<WCSheetAnswer> shown =
        m_bottomSheetService->queueBottomSheet(wc_sheet::Message{message, true}, 0, true);
}

QCoro::Task<void> NFTViewModel::run(std::shared_ptr<Completion> previous, std::shared_ptr<Completion> own) {
    const std::shared_ptr<NFTViewModel> self = shared_from_this();
    // Named: g++ 12 destroys a temporary awaiter twice.
    CompletionAwaiter wait2{previous};
    co_await wait2;
    if (m_queuedRun == own)
        m_queuedRun.reset();
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    bool started = false;
    try {
        if (!wallet)
            throw QovaException(QStringLiteral("no current wallet"));
        const std::optional<int> chainId = wallet->chainId();
        static const QList<int> kListedChains{1, 56, 137, 8453, 42161};
        const bool solana = !chainId && wallet->type() == WalletType::solana;
        if ((chainId && kListedChains.contains(*chainId)) || solana) {
            const QString address = wallet->walletInfo()->address;
            const QString walletName = wallet->walletInfo()->name;
            const QString chainName = getChainNameBasedOnWalletType(wallet->type(), chainId);
            started = true;
            isLoading.set(true);
            const int runNumber = ++m_runCounter;
            if (solana) {
                auto state = std::make_shared<SolanaListing>();
                [[maybe_unused]] QCoro::Task<void> listing =
                    solanaListing(wallet, address, chainName, runNumber, state);
                // The listing goes on past the wait; it still replaces the list if it is current then.
                if (reactive::Scheduler* scheduler = reactive::defaultScheduler();
                    scheduler && !state->done->done) {
                    std::weak_ptr<Completion> wait = state->done;
                    scheduler->schedule(kSolanaListingTimeout, [wait] {
                        if (const auto completion = wait.lock())
                            completion->complete();
                    });
                }
                // Named: g++ 12 destroys a temporary awaiter twice.
                CompletionAwaiter wait3{state->done};
                co_await wait3;
                if (!state->finished)
                    throw QovaException(QStringLiteral("the listing did not end within 120 seconds"));
                if (state->indexerError)
                    throw QovaException(*state->indexerError);
            } else {
                co_await evmListing(walletName, address, chainName, runNumber);
            }
            m_errorShown = false;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Fetching wallet NFTs failed: ") + what(e));
        showErrorOnce();
    }
    if (started)
        isLoading.set(false);
    own->complete();
}

QCoro::Task<void> NFTViewModel::evmListing(QString walletName, QString address, QString chainName,
                                           int runNumber) {
    const QList<NFTAssetModel> saved = m_saved.evmNFTs(walletName, chainName);
    QList<NFTAssetModel> fetched;
    std::optional<QString> failure;
    try {
        QUrl url(evmBase() + QStringLiteral("/api/v2.2/") + address + QStringLiteral("/nft"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("chain"), chainName);
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("decimal"));
        query.addQueryItem(QStringLiteral("media_items"), QStringLiteral("false"));
        query.addQueryItem(QStringLiteral("exclude_spam"), QStringLiteral("true"));
        query.addQueryItem(QStringLiteral("normalizeMetadata"), QStringLiteral("true"));
        url.setQuery(query);
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            url, kMaxAnswerBytes, indexerHeaders(evmKey()), std::nullopt, kRequestTimeout);
        // A refusal is a failure whatever its body says.
        if (!isSuccess(response.statusCode))
            throw NFTResponseException(
                QStringLiteral("Failed to fetch wallet NFTs (%1)").arg(response.statusCode));
        fetched = WalletNFTsResponseModel::fromJson(parseObject(response.body))
                      .result.value_or(QList<NFTAssetModel>());
    } catch (const std::exception& e) {
        failure = what(e);
        fetched.clear();
    }
    if (currentAddress() != address || runNumber != m_runCounter)
        co_return;
    QSet<QString> fetchedIds;
    for (const NFTAssetModel& nft : fetched)
        if (const auto id = SavedNFTs::evmIdentifier(nft))
            fetchedIds.insert(*id);
    std::vector<NFTAssetModel> list(fetched.begin(), fetched.end());
    for (const NFTAssetModel& nft : saved) {
        const auto id = SavedNFTs::evmIdentifier(nft);
        if (!id || !fetchedIds.contains(*id))
            list.push_back(nft);
    }
    evmNFTAssets.replace(std::move(list));
    if (failure)
        throw QovaException(*failure);
}

QCoro::Task<void> NFTViewModel::solanaListing(std::shared_ptr<WalletBase> wallet, QString address,
                                              QString chainName, int runNumber,
                                              std::shared_ptr<SolanaListing> state) {
    const std::shared_ptr<NFTViewModel> self = shared_from_this();
    state->saved = m_saved.solanaNFTs(wallet->walletInfo()->name);
    QStringList indexerMints;
    try {
        const SolanaEndpoints& endpoints = SolanaEndpoints::current();
        const QUrl url(QStringLiteral("https://") + endpoints.tokenApiHost + QStringLiteral("/account/") +
                       chainName + QLatin1Char('/') + address + QStringLiteral("/nft"));
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            url, kMaxAnswerBytes, indexerHeaders(endpoints.tokenApiKey), std::nullopt, kRequestTimeout);
        if (!isSuccess(response.statusCode))
            throw NFTResponseException(
                QStringLiteral("Failed to fetch wallet NFTs (%1)").arg(response.statusCode));
        const QJsonDocument document = parse(response.body);
        if (!document.isArray())
            throw NFTReadError(QStringLiteral("the answer is no JSON array"));
        for (const QJsonValue& element : document.array()) {
            if (!element.isObject())
                throw NFTReadError(QStringLiteral("an element is no object"));
            const QString mint = text(element.toObject(), "mint").value_or(QString());
            if (!mint.isEmpty())
                indexerMints.append(mint);
        }
    } catch (const std::exception& e) {
        state->indexerFailed = true;
        state->indexerError = what(e);
        indexerMints.clear();
    }
    try {
        state->held = co_await heldMints(wallet);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Could not fetch held token mints: ") + what(e));
    }
    QStringList candidates = indexerMints;
    for (const QString& mint : state->saved.mints)
        if (!candidates.contains(mint))
            candidates.append(mint);
    state->results.assign(static_cast<std::size_t>(candidates.size()), std::nullopt);
    for (qsizetype start = 0; start < candidates.size(); start += kBatchSize) {
        std::vector<QCoro::Task<void>> batch;
        for (qsizetype i = start; i < std::min<qsizetype>(start + kBatchSize, candidates.size()); ++i)
            batch.push_back(loadMint(wallet, chainName, candidates[i], state, static_cast<std::size_t>(i)));
        for (QCoro::Task<void>& load : batch)
            co_await load;
    }
    if (currentAddress() == address && runNumber == m_runCounter) {
        QList<SolanaNFTAssetModel> list;
        QSet<QString> loaded;
        for (const std::optional<SolanaNFTAssetModel>& result : state->results)
            if (result) {
                list.append(*result);
                if (result->mint)
                    loaded.insert(*result->mint);
            }
        if (m_lastSolanaAddress == address) {
            for (const SolanaNFTAssetModel& earlier : solanaNFTAssets.values())
                if (hasMint(earlier) && !loaded.contains(*earlier.mint) &&
                    (state->failed.contains(*earlier.mint) || state->indexerFailed))
                    list.append(earlier);
        }
        QSet<QString> listed;
        for (const SolanaNFTAssetModel& nft : list)
            if (nft.mint)
                listed.insert(*nft.mint);
        int unresolved = 0;
        for (const QString& mint : state->failed)
            if (!listed.contains(mint))
                ++unresolved;
        solanaNFTAssets.replace(std::vector<SolanaNFTAssetModel>(list.begin(), list.end()));
        m_lastSolanaAddress = address;
        unresolvedNFTCount.set(unresolved);
        if (state->held)
            m_saved.refreshSolana(wallet->walletInfo()->name, list);
    } else {
        state->indexerError.reset();
    }
    state->finished = true;
    state->done->complete();
}

QCoro::Task<void> NFTViewModel::loadMint(std::shared_ptr<WalletBase> wallet, QString chainName, QString mint,
                                         std::shared_ptr<SolanaListing> state, std::size_t slot) {
    const auto saved = state->saved.byMint.constFind(mint);
    const bool hasSaved = saved != state->saved.byMint.constEnd();
    try {
        SolanaNFTAssetModel nft = co_await solanaDetails(wallet, chainName, mint);
        nft.isOwned = state->held ? std::optional<bool>(state->held->contains(mint))
                                  : (hasSaved ? saved->isOwned : std::nullopt);
        state->results[slot] = std::move(nft);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Failed to load NFT ") + mint + QStringLiteral(": ") + what(e));
        state->failed.insert(mint);
        if (hasSaved) {
            SolanaNFTAssetModel nft = *saved;
            if (state->held)
                nft.isOwned = state->held->contains(mint);
            state->results[slot] = std::move(nft);
        }
    }
}

QCoro::Task<SolanaNFTAssetModel> NFTViewModel::solanaDetails(std::shared_ptr<WalletBase> wallet,
                                                             QString chainName, QString mint) {
    std::optional<SolanaNFTAssetModel> record;
    try {
        const SolanaEndpoints& endpoints = SolanaEndpoints::current();
        const QUrl url(QStringLiteral("https://") + endpoints.tokenApiHost + QStringLiteral("/nft/") +
                       chainName + QLatin1Char('/') + mint + QStringLiteral("/metadata"));
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            url, kMaxAnswerBytes, indexerHeaders(endpoints.tokenApiKey), std::nullopt, kRequestTimeout);
        if (!isSuccess(response.statusCode))
            throw NFTResponseException(
                QStringLiteral("Failed to fetch NFT metadata (%1)").arg(response.statusCode));
        record = SolanaNFTAssetModel::fromJson(parseObject(response.body));
        record->mint = mint;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Moralis NFT metadata failed for ") + mint + QStringLiteral(": ") + what(e));
        record.reset();
    }
    if (record && record->imageUrl && !record->imageUrl->isEmpty())
        co_return *record;
    std::optional<SolanaNFTMetadata> metadata;
    if (Solana* proxy = solana())
        metadata = co_await proxy->getNFTOnChainMetadata(*wallet, mint);
    if (!record) {
        if (!metadata)
            throw NFTMetadataException(QStringLiteral("Could not load NFT metadata for ") + mint);
        co_return SolanaNFTAssetModel::make(metadata->imageUrl, mint, metadata->name, metadata->symbol);
    }
    if (metadata)
        record->imageUrl = tryNormalizeIpfsUrl(metadata->imageUrl);
    co_return *record;
}

QCoro::Task<void> NFTViewModel::importNFT(QString address, std::optional<QString> tokenId) {
    const std::shared_ptr<NFTViewModel> self = shared_from_this();
    isImportNFTLoading.set(true);
    try {
        const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
        if (!wallet)
            throw QovaException(QStringLiteral("no current wallet"));
        const QString walletName = wallet->walletInfo()->name;
        if (wallet->type() == WalletType::solana) {
            SolanaNFTAssetModel nft = co_await solanaDetails(wallet, QStringLiteral("mainnet"), address);
            try {
                nft.isOwned = (co_await heldMints(wallet)).contains(address);
            } catch (const std::exception& e) {
                printV(QStringLiteral("Could not check NFT ownership: ") + what(e));
            }
            std::vector<SolanaNFTAssetModel> list;
            for (const SolanaNFTAssetModel& listed : solanaNFTAssets.values())
                if (listed.mint != nft.mint)
                    list.push_back(listed);
            list.push_back(nft);
            solanaNFTAssets.replace(std::move(list));
            m_saved.addSolana(walletName, nft);
        } else {
            EVM* proxy = evm();
            const std::optional<int> chainId =
                proxy && isEvmWalletType(wallet->type()) ? proxy->getSelectedChainId(*wallet) : std::nullopt;
            const QString chainName = getChainNameBasedOnWalletType(wallet->type(), chainId);
            QUrl url(evmBase() + QStringLiteral("/api/v2.2/nft/") + address + QLatin1Char('/') +
                     tokenId.value_or(QString()));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("chain"), chainName);
            query.addQueryItem(QStringLiteral("format"), QStringLiteral("decimal"));
            query.addQueryItem(QStringLiteral("media_items"), QStringLiteral("false"));
            query.addQueryItem(QStringLiteral("normalizeMetadata"), QStringLiteral("true"));
            url.setQuery(query);
            const HttpResponse response = co_await ProxyWrapper::instance().get(
                url, kMaxAnswerBytes, indexerHeaders(evmKey()), std::nullopt, kRequestTimeout);
            // Only a 2xx answer naming its token is an NFT; an error object imports nothing.
            if (!isSuccess(response.statusCode))
                throw NFTResponseException(
                    QStringLiteral("Failed to fetch NFT (%1)").arg(response.statusCode));
            const NFTAssetModel nft = NFTAssetModel::fromJson(parseObject(response.body));
            if (!SavedNFTs::evmIdentifier(nft))
                throw NFTReadError(QStringLiteral("the answer names no token address"));
            evmNFTAssets.push_back(nft);
            m_saved.addEvm(walletName, chainName, nft);
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Importing NFT ") + address + QStringLiteral(" failed: ") + what(e));
        showError(QStringLiteral("Could not import this NFT. Check the address and try again."));
    }
    isImportNFTLoading.set(false);
}

QCoro::Task<void> NFTViewModel::onNFTSent(QString walletName, QString mint) {
    ImportedNFT::deleteOne(walletName, mint);
    if (currentWalletName() == walletName) {
        std::vector<SolanaNFTAssetModel> list;
        for (const SolanaNFTAssetModel& listed : solanaNFTAssets.values())
            if (listed.mint != mint)
                list.push_back(listed);
        solanaNFTAssets.replace(std::move(list));
    }
    co_return;
}

void NFTViewModel::onWalletChanged() {
    evmNFTAssets.clear();
    solanaNFTAssets.clear();
    unresolvedNFTCount.set(0);
    m_errorShown = false;
    debounceRun();
}

} // namespace qv
