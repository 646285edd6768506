#include "wallets/zcash/zcash_wallet.h"

#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/block_heights.h"
#include "wallets/zcash/zcash_mempool_service.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_wallet_addresses.h"
#include "wallets/zcash/zcash_wallet_history.h"

#include <atomic_file/atomic_file.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace qv::zcashwallet {

namespace {

namespace api = zenvik::api;

// The mask of the transparent, Sapling and Orchard pools that the keys and addresses are read for.
constexpr std::uint8_t kKeyPools = 7;

struct EngineState {
    std::optional<QString> engineDirectory;
    bool directoryUsed = false;
    std::optional<QString> password;
    bool bridgeStarted = false;
    bool engineOpen = false;
    std::optional<ZcashNetwork> openNetwork;
    // What the open database was opened from: another installation's folder or another password opens
    // it again instead of going on with the first.
    QString openPath;
    QString openPassword;
    std::optional<Coin> coin;
    // The private context of the engine sections, with the database path and password it was opened
    // with: opening the database again for every section cost a key derivation and a write each time.
    std::optional<Coin> privateCoin;
    std::optional<QString> privateCoinPassword;
    int databaseOpens = 0;
    AsyncMutex runWithCoinMutex;
    // Two opens at once must not both start the bridge or open a database.
    AsyncMutex startMutex;
    std::map<std::uint32_t, std::weak_ptr<ZcashWallet>> wallets;
    int runWithCoinDepth = 0;
};

EngineState& state() {
    static EngineState* s = new EngineState(); // lives as long as the engine it describes
    return *s;
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

// Made when missing: the engine's data directory.
QString typeDirPath() {
    return pathForWalletTypeDir(WalletType::zcash);
}

} // namespace

void ZcashTransactionHistory::addOne(std::shared_ptr<TransactionInfo> transaction) {
    const QString key = transaction->txHash();
    transactions.set(key, std::move(transaction));
}

void ZcashTransactionHistory::addMany(const std::vector<std::shared_ptr<TransactionInfo>>& list) {
    for (const auto& transaction : list)
        addOne(transaction);
}

// --- process-wide ---

void ZcashWallet::setEngineDirectory(QString directory) {
    EngineState& s = state();
    if (s.directoryUsed) {
        printV(QStringLiteral("The Zcash engine is loaded already; its directory stays ") +
               engineDirectory());
        return;
    }
    s.engineDirectory = std::move(directory);
}

QString ZcashWallet::engineDirectory() {
    const EngineState& s = state();
    return s.engineDirectory ? *s.engineDirectory : NativeLibrary::besideApp();
}

void ZcashWallet::setPassword(std::optional<QString> password) {
    if (password && password->isEmpty())
        password.reset();
    state().password = std::move(password);
}

bool ZcashWallet::hasPassword() {
    return state().password.has_value();
}

QString ZcashWallet::databasePassword() {
    if (!state().password)
        throw WalletLockedException();
    return *state().password;
}

Coin& ZcashWallet::sharedCoin() {
    EngineState& s = state();
    if (!s.coin)
        s.coin = api::coin::newCoin(std::nullopt);
    return *s.coin;
}

AsyncMutex& ZcashWallet::engineLock() {
    return state().runWithCoinMutex;
}

bool ZcashWallet::engineOpen() {
    return state().engineOpen;
}

int ZcashWallet::databaseOpens() {
    return state().databaseOpens;
}

std::optional<ZcashNetwork> ZcashWallet::openNetwork() {
    return state().openNetwork;
}

QString ZcashWallet::networkName(ZcashNetwork network) {
    switch (network) {
    case ZcashNetwork::testnet:
        return QStringLiteral("testnet");
    case ZcashNetwork::regtest:
        return QStringLiteral("regtest");
    case ZcashNetwork::mainnet:
        break;
    }
    return QStringLiteral("mainnet");
}

QString ZcashWallet::getDbDataPath(ZcashNetwork network) {
    QString file = QStringLiteral("zec.v2.db");
    if (network == ZcashNetwork::testnet)
        file = QStringLiteral("zec.testnet.v2.db");
    else if (network == ZcashNetwork::regtest)
        file = QStringLiteral("zec.regtest.v2.db");
    return QDir(typeDirPath()).filePath(file);
}

void ZcashWallet::refreshHolding(std::shared_ptr<ZcashWallet> wallet) {
    ZcashWallet& held = *wallet;
    held.m_work.start(
        [](std::shared_ptr<ZcashWallet> w) -> QCoro::Task<void> {
            co_await w->updateTransactions();
        }(std::move(wallet)),
        QStringLiteral("Refreshing the Zcash history failed"));
}

void ZcashWallet::runInBackground(QCoro::Task<void> task, QString what) {
    m_work.start(
        [](QCoro::Task<void> running, std::shared_ptr<ZcashWallet>) -> QCoro::Task<void> {
            co_await running;
        }(std::move(task), weak_from_this().lock()),
        std::move(what));
}

QCoro::Task<void> ZcashWallet::initEngine(ZcashNetwork network) {
    EngineState& s = state();
    AsyncMutex::Lock starting = co_await s.startMutex.lock();
    if (!s.bridgeStarted) {
        s.directoryUsed = true;
        if (!zenvik::ZenvikLib::instance().isInitialised())
            co_await zenvik::ZenvikLib::instance().init(engineDirectory());
        s.bridgeStarted = true;
    }
    const QString path = getDbDataPath(network);
    if (s.engineOpen && s.openNetwork == network && s.openPath == path && s.password == s.openPassword)
        co_return;
    // Unconfirmed transactions refresh the history of the open wallet of each account they touch. The
    // refresh is not awaited: it is the wallet's background work, which holds it and which a close waits for.
    ZcashMempoolService::instance().onAccountsChanged = [](const std::set<std::uint32_t>& accounts) {
        for (std::uint32_t id : accounts)
            if (auto wallet = walletForAccount(id))
                refreshHolding(std::move(wallet));
    };
    co_await api::network::initDatadir(utf8(QFileInfo(path).absolutePath()));
    if (!s.password)
        throw WalletLockedException();
    // The context handed over names the network asked for: the engine stamps a database with the network
    // of the context that opens it, and the shared one may still carry the previous network's.
    Coin fresh = api::coin::newCoin(std::uint8_t(network));
    {
        const Coin& current = sharedCoin();
        fresh = api::coin::setLwd(std::move(fresh), current.serverType, current.url);
        fresh.useTor = current.useTor;
        fresh.proxy = current.proxy;
    }
    ++s.databaseOpens;
    const Coin opened = co_await api::coin::openDatabase(std::move(fresh), utf8(path), utf8(*s.password));
    const std::optional<ZcashNetwork> previous = s.engineOpen ? s.openNetwork : std::nullopt;
    const bool samePath = s.openPath == path;
    sharedCoin() = opened;
    printV(QStringLiteral("initWallet: ") + path);
    s.openNetwork = network;
    s.openPath = path;
    s.openPassword = *s.password;
    s.engineOpen = true;
    // The companion accounts found so far are numbers of the database that was open before.
    ZcashTaddressRotation::forgetAccounts();
    if (previous && (*previous != network || !samePath)) {
        // Their accounts live in the database that is no longer open: they stop instead of syncing
        // against another network's accounts of the same number.
        for (auto it = s.wallets.begin(); it != s.wallets.end();) {
            std::shared_ptr<ZcashWallet> wallet = it->second.lock();
            if (!wallet || wallet->m_network != network || !samePath) {
                if (wallet)
                    wallet->detachFromEngine();
                it = s.wallets.erase(it);
            } else {
                ++it;
            }
        }
    }
}

ZcashWallet::DepthGuard::DepthGuard() {
    printV(QStringLiteral("run with coin: %1").arg(++state().runWithCoinDepth));
}

ZcashWallet::DepthGuard::~DepthGuard() {
    --state().runWithCoinDepth;
}

QCoro::Task<Coin> ZcashWallet::privateCoin(std::uint32_t accountId) {
    EngineState& s = state();
    const Coin shared = sharedCoin();
    const QString password = databasePassword();
    Coin coin;
    if (s.privateCoin && s.privateCoin->dbFilepath == shared.dbFilepath &&
        s.privateCoinPassword == password) {
        coin = *s.privateCoin;
    } else {
        s.privateCoin.reset();
        ++s.databaseOpens;
        coin = co_await api::coin::openDatabase(api::coin::newCoin(std::nullopt), shared.dbFilepath,
                                                utf8(password));
        s.privateCoin = coin;
        s.privateCoinPassword = password;
    }
    coin = co_await api::coin::setAccount(std::move(coin), accountId);
    coin = api::coin::setLwd(std::move(coin), shared.serverType, shared.url);
    coin = co_await api::coin::setUseTor(std::move(coin), shared.useTor);
    co_return coin;
}

std::map<std::uint32_t, std::weak_ptr<ZcashWallet>>& ZcashWallet::walletsByAccountId() {
    return state().wallets;
}

std::shared_ptr<ZcashWallet> ZcashWallet::walletForAccount(std::uint32_t accountId) {
    const auto& wallets = state().wallets;
    const auto it = wallets.find(accountId);
    return it == wallets.end() ? nullptr : it->second.lock();
}

QString ZcashWallet::bindingFilePath(const QString& name) {
    requireWalletName(name);
    return typeDirPath() + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".v2");
}

void ZcashWallet::saveAccountId(const QString& name, std::uint32_t accountId) {
    const QString path = bindingFilePath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw FileSystemError(QStringLiteral("Cannot create the directory of ") + path);
    try {
        qvfile::writeFileAtomically(path, QByteArray::number(accountId));
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(text(e));
    }
}

QCoro::Task<std::optional<std::uint32_t>> ZcashWallet::getZcashAccountIdForName(QString name) {
    const QString path = bindingFilePath(name);
    if (!QFileInfo::exists(path)) {
        const std::vector<zenvik::Account> accounts = co_await api::account::listAccounts(sharedCoin());
        for (const zenvik::Account& account : accounts) {
            if (QString::fromStdString(account.name) == name)
                co_return account.id;
        }
    }
    QByteArray content;
    try {
        content = qvfile::readWholeFile(path);
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(text(e));
    }
    bool ok = false;
    const std::uint32_t id = QString::fromUtf8(content).trimmed().toUInt(&ok);
    co_return ok ? std::optional<std::uint32_t>(id) : std::nullopt;
}

QCoro::Task<std::uint32_t> ZcashWallet::newAccount(std::uint32_t birthHeight, QString name,
                                                   QString passphrase, QString key) {
    zenvik::NewAccount account;
    account.name = utf8(name);
    account.restore = true;
    account.key = utf8(key);
    account.passphrase = utf8(passphrase);
    account.aindex = 0;
    account.birth = birthHeight;
    account.folder = std::string();
    account.useInternal = true;
    account.internal = false;
    account.ledger = false;
    const std::uint32_t id = co_await api::account::newAccount(std::move(account), sharedCoin());
    co_return id;
}

QCoro::Task<std::uint32_t> ZcashWallet::restoreZcashWalletFromSeed(std::uint32_t birthHeight, QString name,
                                                                   std::optional<QString> passphrase,
                                                                   QString key) {
    const std::uint32_t id =
        co_await newAccount(birthHeight, std::move(name), passphrase.value_or(QString()), std::move(key));
    co_return id;
}

std::uint32_t ZcashWallet::birthHeightForNetwork(ZcashNetwork network) {
    if (network != ZcashNetwork::mainnet)
        return 1;
    return std::uint32_t(ZcashHeight::getBlockHeightByTime(QDateTime::currentDateTime()));
}

ZcashNetwork ZcashWallet::networkFor(const WalletInfo& info) {
    const QString name = info.network.value_or(QStringLiteral("mainnet"));
    if (name == QLatin1String("testnet"))
        return ZcashNetwork::testnet;
    if (name == QLatin1String("regtest"))
        return ZcashNetwork::regtest;
    return ZcashNetwork::mainnet;
}

ZcashNetwork ZcashWallet::networkForCredentials(const WalletCredentials& credentials) {
    int number = 0;
    if (const auto* created = dynamic_cast<const ZcashNewWalletCredentials*>(&credentials))
        number = created->zcashNetwork;
    else if (const auto* restored = dynamic_cast<const ZcashFromSeedWalletCredentials*>(&credentials))
        number = restored->zcashNetwork;
    if (number == 1)
        return ZcashNetwork::testnet;
    if (number == 2)
        return ZcashNetwork::regtest;
    return ZcashNetwork::mainnet;
}

bool ZcashWallet::phraseCarriesPassphrase(const QString& phrase) {
    const QStringList words = phrase.split(QLatin1Char(' '));
    if (words.size() != 13 && words.size() != 25)
        return false;
    for (const QString& word : words) {
        if (word.isEmpty())
            return false;
    }
    return true;
}

QCoro::Task<std::shared_ptr<ZcashWallet>> ZcashWallet::open(QString name, std::shared_ptr<WalletInfo> info) {
    co_await initEngine(networkFor(*info));
    const std::optional<std::uint32_t> accountId = co_await getZcashAccountIdForName(name);
    if (!accountId)
        throw ZcashAccountException(QStringLiteral("accountId is null"));
    {
        const Coin shared = sharedCoin();
        sharedCoin() = co_await api::coin::setAccount(shared, *accountId);
    }
    auto wallet = std::make_shared<ZcashWallet>(info, info->getDerivationInfo(), *accountId);
    // A second open of the account takes the place of the first.
    state().wallets[*accountId] = wallet;
    co_await wallet->initKeys();
    co_return wallet;
}

// --- one wallet ---

ZcashWallet::ZcashWallet(std::shared_ptr<WalletInfo> walletInfo,
                         std::shared_ptr<DerivationInfo> derivationInfo, std::uint32_t accountId)
    : WalletBase(walletInfo, std::move(derivationInfo), WalletType::zcash, std::nullopt),
      m_accountId(accountId), m_network(networkFor(*walletInfo)) {
    setTransactionHistory(std::make_shared<ZcashTransactionHistory>());
}

ZcashWallet::~ZcashWallet() {
    stopSyncLoop();
    auto& wallets = state().wallets;
    const auto it = wallets.find(m_accountId);
    if (it != wallets.end() && it->second.expired())
        wallets.erase(it);
}

ZcashWalletAddresses& ZcashWallet::zcashAddresses() {
    if (!m_addresses)
        m_addresses = std::make_unique<ZcashWalletAddresses>(*this, walletInfo());
    return *m_addresses;
}

WalletAddresses& ZcashWallet::walletAddresses() {
    return zcashAddresses();
}

WalletKeysData ZcashWallet::walletKeysData() const {
    WalletKeysData data;
    data.mnemonic = m_seed;
    data.passphrase = m_passphrase;
    return data;
}

bool ZcashWallet::attachedToEngine() const {
    const EngineState& s = state();
    return s.engineOpen && s.openNetwork == m_network && walletForAccount(m_accountId).get() == this;
}

void ZcashWallet::requireOpen(ZcashNetwork network) {
    const EngineState& s = state();
    if (!s.engineOpen || s.openNetwork != network)
        throw ZcashAccountException(QStringLiteral("The Zcash %1 database is not open: open the wallet again")
                                        .arg(networkName(network)));
}

void ZcashWallet::detachFromEngine() {
    stopSyncLoop();
    syncStatus.set(std::make_shared<NotConnectedSyncStatus>());
}

QCoro::Task<void> ZcashWallet::init() {
    try {
        co_await ZcashTaddressRotation::init();
        co_await zcashAddresses().init();
        // The balance joins this sequence once it is built.
        // `open` read them already: only a read that failed there is made again.
        if (!m_keysRead)
            co_await initKeys();
        co_await updateTransactions();
        ZcashTaddressRotation::startUpdateCache(m_accountId);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Wallet init error: ") + text(e));
    }
}

QCoro::Task<void> ZcashWallet::initKeys() {
    const std::uint32_t id = m_accountId;
    ++m_keyReads;
    m_keysRead = false;
    bool keyRead = false;
    try {
        sharedCoin() = co_await api::coin::setAccount(sharedCoin(), id);
        const std::string ufvk = co_await api::account::getAccountUfvk(id, kKeyPools, sharedCoin());
        QMap<QString, QString> keys{{QStringLiteral("privateViewKey"), QString::fromStdString(ufvk)}};
        if (const auto rescanned = lastRescanHeight())
            keys.insert(QStringLiteral("restoreHeight"), QString::number(*rescanned));
        m_walletKeys = keys;
        keyRead = true;
    } catch (const std::exception& e) {
        // An error text in the key's place would be shown and exported as the key.
        m_walletKeys = {};
        printV(QStringLiteral("Reading the view key of the Zcash account %1 failed: ").arg(id) + text(e));
    }
    try {
        sharedCoin() = co_await api::coin::setAccount(sharedCoin(), id);
        const std::optional<zenvik::Seed> seed = co_await api::account::getAccountSeed(id, sharedCoin());
        if (!seed)
            throw ZcashAccountException(QStringLiteral("seed not found"));
        const QString phrase = QString::fromStdString(seed->mnemonic).trimmed();
        m_seed = phrase;
        m_passphrase = phraseCarriesPassphrase(phrase) ? phrase.section(QLatin1Char(' '), -1)
                                                       : QString::fromStdString(seed->phrase);
        m_keysRead = keyRead;
    } catch (const std::exception& e) {
        // Left empty: an error text here would be shown and backed up as the seed.
        m_seed.clear();
        m_passphrase.clear();
        printV(QStringLiteral("Reading the seed of the Zcash account %1 failed: ").arg(id) + text(e));
    }
}

QCoro::Task<std::optional<std::uint32_t>> ZcashWallet::getBirthHeight() {
    const std::uint32_t id = m_accountId;
    const std::optional<std::uint32_t> birth = co_await runWithOwnCoin<std::optional<std::uint32_t>>(
        [id](Coin coin) -> QCoro::Task<std::optional<std::uint32_t>> {
            const std::vector<zenvik::Account> accounts =
                co_await api::account::listAccounts(std::move(coin));
            for (const zenvik::Account& account : accounts) {
                if (account.id == id)
                    co_return account.birth;
            }
            co_return std::nullopt;
        });
    co_return birth;
}

QCoro::Task<void> ZcashWallet::close(bool) {
    // Held to the end: the work waited for below may hold the last other reference.
    const std::shared_ptr<ZcashWallet> self = weak_from_this().lock();
    m_closed = true;
    stopSyncLoop();
    if (m_addresses)
        m_addresses->stopRetrying();
    auto& wallets = state().wallets;
    const auto it = wallets.find(m_accountId);
    if (it != wallets.end() && it->second.lock().get() == this)
        wallets.erase(it);
    // A run of this wallet ends at the engine's next step instead of going on to the tip; what it
    // synchronised so far is stored, and the next run goes on from there. A run whose start has not
    // reached the engine yet is cancelled by its first progress (see onSyncProgress).
    if (m_runStreaming) {
        try {
            co_await api::sync::cancelSync();
        } catch (const std::exception& e) {
            printV(QStringLiteral("Cancelling the Zcash run at close failed: ") + text(e));
        }
    }
    // Waited for rather than cancelled: a refresh, a shield or a sweep under way is not cut short.
    co_await m_work.untilIdle();
}

// What this build of the wallet does not do yet fails with its own name, never as a silent success.

ZcashWalletHistory& ZcashWallet::history() {
    if (!m_history) {
        ZcashWalletHistory::Wallet wallet;
        wallet.accountId = m_accountId;
        wallet.currency = currency();
        wallet.runWithCoin = [this](std::function<QCoro::Task<ZcashEngineHistory>(Coin)> work) {
            return runWithOwnCoin<ZcashEngineHistory>(std::move(work));
        };
        wallet.sharedCoin = [] { return sharedCoin(); };
        wallet.rotationTxsForMainAccount = [](std::uint32_t main) {
            return ZcashTaddressRotation::rotationTxsForMainAccount(main);
        };
        wallet.knownAddresses = [this] {
            QStringList known;
            WalletAddresses& addresses = zcashAddresses();
            for (const auto& [type, infos] : addresses.addressInfos)
                for (const auto& info : infos)
                    if (info)
                        known << info->mapValueAddress;
            for (const QString& address : addresses.hiddenAddresses.values())
                known << address;
            for (const QString& address : addresses.usedAddresses.values())
                known << address;
            return known;
        };
        m_history = std::make_unique<ZcashWalletHistory>(std::move(wallet), transactionHistory(),
                                                         ZcashMempoolService::instance());
    }
    return *m_history;
}

QCoro::Task<void> ZcashWallet::updateTransactions() {
    co_await history().updateTransactions();
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> ZcashWallet::fetchTransactions() {
    const ZcashHistoryRows rows = co_await history().fetchTransactions();
    std::vector<std::shared_ptr<TransactionInfo>> out;
    out.reserve(rows.size());
    for (const auto& [key, row] : rows)
        out.push_back(row);
    co_return out;
}

// The engine database is keyed by the process-wide database password, not by the wallet's.
QCoro::Task<void> ZcashWallet::changePassword(QString) {
    co_return;
}

QCoro::Task<QString> ZcashWallet::signMessage(QString, std::optional<QString>) {
    throw UnimplementedError(QStringLiteral("Zcash wallets do not sign messages"));
    co_return QString();
}

QCoro::Task<bool> ZcashWallet::verifyMessage(QString, QString, std::optional<QString>) {
    throw UnimplementedError(QStringLiteral("Zcash wallets do not verify messages"));
    co_return false;
}

} // namespace qv::zcashwallet
