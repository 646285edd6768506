#include "wallets/bitcoin/litecoin/litecoin_wallet_service.h"

#include "core/mweb_utxo.h"
#include "core/wallet_info.h"
#include "core_services/key_utils.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"

#include <qvcommon/bip39.h>
#include <qvcommon/mweb_store_files.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {
namespace {

const btc::Network& networkFor(std::optional<bool> isTestnet) {
    return isTestnet.value_or(false) ? btc::litecoinTestnet() : btc::litecoinMainnet();
}

void setNetwork(WalletInfo& info, const btc::Network& network) {
    info.network = QString::fromLatin1(network.name.data(), qsizetype(network.name.size()));
}

bool isBip39(const QString& mnemonic) {
    return qvcommon::bip39::isValidMnemonic(mnemonic.toStdString());
}

std::string boxNameOf(const QString& walletName) {
    return mwebUtxoBoxName(walletName).toStdString();
}

QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

} // namespace

LitecoinWalletService::LitecoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                             bool walletPasswordDirectInput,
                                             std::shared_ptr<qvbox::BoxStore> boxStore, QString daemonDataDir,
                                             std::function<std::optional<QString>()> mwebNodeUri)
    : ElectrumWalletService(std::move(unspentCoinsInfo), walletPasswordDirectInput),
      m_boxStore(std::move(boxStore)), m_daemonDataDir(std::move(daemonDataDir)),
      m_mwebNodeUri(std::move(mwebNodeUri)) {}

QCoro::Task<std::shared_ptr<WalletBase>>
LitecoinWalletService::create(std::shared_ptr<WalletCredentials> credentials, std::optional<bool> isTestnet) {
    auto& request = credentialsAs<BitcoinNewWalletCredentials>(credentials, "LitecoinWalletService.create");
    const auto info = requireWalletInfo(request);
    const btc::Network& network = networkFor(isTestnet);
    setNetwork(*info, network);

    const auto derivation = takeGivenDerivation(*info, request.derivationInfo);
    const std::function<void()> refuse = [] { throw LitecoinMnemonicIsIncorrectException(); };
    auto choosing = newWalletMnemonic(request, *derivation, refuse);
    const QString mnemonic = co_await choosing;
    co_return co_await fromSeed(request, mnemonic, network);
}

QCoro::Task<std::shared_ptr<WalletBase>>
LitecoinWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                       std::optional<bool> isTestnet) {
    auto& request = credentialsAs<BitcoinRestoreWalletFromSeedCredentials>(
        credentials, "LitecoinWalletService.restoreFromSeed");
    if (!validateMnemonic(request.mnemonic) && !isBip39(request.mnemonic))
        throw LitecoinMnemonicIsIncorrectException();
    const auto info = requireWalletInfo(request);
    const btc::Network& network = networkFor(isTestnet);
    setNetwork(*info, network);
    takeGivenDerivation(*info, request.derivationInfo);
    co_return co_await fromSeed(request, request.mnemonic, network);
}

QCoro::Task<std::shared_ptr<WalletBase>> LitecoinWalletService::fromSeed(const WalletCredentials& credentials,
                                                                         QString mnemonic,
                                                                         const btc::Network& network) {
    const auto info = requireWalletInfo(credentials);
    const QString passphrase = credentials.passphrase.value_or(QString());
    const QString password = credentials.password.value_or(QString());
    const auto files = fileUtils();
    const auto coins = coinsStore();
    const auto store = m_boxStore;
    const auto nodeUri = m_mwebNodeUri;
    const btc::Network* net = &network;
    std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build =
        [files, mnemonic, net, passphrase, password, coins, info, store,
         nodeUri]() -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
        co_return co_await LitecoinWallet::create(info->getDerivationInfo(), files, mnemonic, passphrase,
                                                  password, coins, info, store, *net, nodeUri);
    };
    co_return co_await makeWallet(credentials, build);
}

QCoro::Task<std::shared_ptr<WalletBase>>
LitecoinWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                       std::optional<bool> isTestnet) {
    auto& request = credentialsAs<LitecoinWalletFromKeysCredentials>(credentials,
                                                                     "LitecoinWalletService.restoreFromKeys");
    const auto info = requireWalletInfo(request);
    const btc::Network& network = networkFor(isTestnet);
    setNetwork(*info, network);
    LitecoinWalletParams p;
    p.engine.network = &network;
    p.engine.xpub = convertAnyToXpub(request.viewKey);
    if (!request.scanSecret.isEmpty())
        p.scanSecretOverride = request.scanSecret;
    if (!request.spendPubkey.isEmpty())
        p.spendPubkeyOverride = request.spendPubkey;
    co_return co_await fromParams(request, std::move(p));
}

QCoro::Task<std::shared_ptr<WalletBase>>
LitecoinWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) {
    auto& request = credentialsAs<BitcoinRestoreWalletFromHardware>(
        credentials, "LitecoinWalletService.restoreFromHardwareWallet");
    const auto info = requireWalletInfo(request);
    // A device account is always a main-network account.
    setNetwork(*info, btc::litecoinMainnet());
    auto derivation = info->getDerivationInfo();
    derivation->derivationPath = QString::fromStdString(request.hwAccountData.derivationPath);
    derivation->save();
    LitecoinWalletParams p;
    p.engine.network = &btc::litecoinMainnet();
    // The device's own key versions (Ltub) are read by the engine's key set-up.
    p.engine.xpub = QString::fromStdString(request.hwAccountData.xpub);
    co_return co_await fromParams(request, std::move(p));
}

QCoro::Task<std::shared_ptr<WalletBase>>
LitecoinWalletService::fromParams(const WalletCredentials& credentials, LitecoinWalletParams params) {
    const auto info = requireWalletInfo(credentials);
    params.engine.walletInfo = info;
    params.engine.derivationInfo = info->getDerivationInfo();
    params.engine.encryptionFileUtils = fileUtils();
    params.engine.password = credentials.password.value_or(QString());
    params.engine.unspentCoinsInfo = coinsStore();
    params.boxStore = m_boxStore;
    params.mwebNodeUri = m_mwebNodeUri;
    auto shared = std::make_shared<LitecoinWalletParams>(std::move(params));
    std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build =
        [shared, info]() -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
        info->save();
        co_return std::make_shared<LitecoinWallet>(*shared);
    };
    co_return co_await makeWallet(credentials, build);
}

QCoro::Task<std::shared_ptr<ElectrumWalletBase>>
LitecoinWalletService::openEngine(QString name, QString password, std::shared_ptr<WalletInfo> walletInfo) {
    const auto files = fileUtils();
    const auto coins = coinsStore();
    co_return co_await LitecoinWallet::open(files, name, password, coins, walletInfo, m_boxStore,
                                            m_mwebNodeUri);
}

const btc::Network& LitecoinWalletService::fileNetwork(const WalletInfo& walletInfo) const {
    if (walletInfo.network)
        if (const auto* named = btc::networkByName(walletInfo.network->toStdString());
            named && named->coin == btc::Coin::litecoin)
            return *named;
    return btc::litecoinMainnet();
}

// ---- rename and remove ------------------------------------------------------------------------

void LitecoinWalletService::copyMwebBox(qvbox::BoxStore& store, const QString& from, const QString& to) {
    const std::string source = boxNameOf(from);
    const std::string target = boxNameOf(to);
    // Box names are case-insensitive: a rename that only changes letter case keeps the one box.
    if (QString::fromStdString(source).compare(QString::fromStdString(target), Qt::CaseInsensitive) == 0)
        return;
    const auto old = store.openBox(source);
    const auto fresh = store.openBox(target);
    std::vector<std::pair<qvbox::Key, qvbox::Value>> entries;
    for (const auto& key : old->keys())
        if (auto value = old->get(key))
            entries.emplace_back(key, std::move(*value));
    if (!entries.empty())
        fresh->putAll(entries);
}

void LitecoinWalletService::deleteMwebBox(qvbox::BoxStore& store, const QString& name) {
    const std::string box = boxNameOf(name);
    if (store.isBoxOpen(box) || store.boxExists(box))
        store.deleteBoxFromDisk(box);
}

void LitecoinWalletService::deleteDaemonFiles(const QString& dataDir) {
    if (dataDir.isEmpty() || QDir::isRelativePath(dataDir))
        throw ArgumentException(
            QStringLiteral("The daemon's data directory must be an absolute path, not \"%1\"").arg(dataDir));
    const QDir dir(dataDir);
    QStringList files;
    for (const auto name : qvcommon::mweb::kStoreFiles)
        files.append(text(name));
    files.append(text(qvcommon::mweb::kDebugLog));
    for (const QString& relative : files) {
        const QString path = dir.absoluteFilePath(relative);
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            printV(QStringLiteral("Could not delete the MWEB daemon's file ") + path, {}, LogLevel::error);
    }
}

QCoro::Task<void> LitecoinWalletService::rename(QString currentName, QString password, QString newName) {
    if (currentName == newName)
        co_return;
    if (m_boxStore)
        copyMwebBox(*m_boxStore, currentName, newName);
    try {
        co_await ElectrumWalletService::rename(currentName, password, newName);
    } catch (...) {
        // The wallet keeps its old name: the copy of its outputs goes again.
        if (m_boxStore &&
            mwebUtxoBoxName(currentName).compare(mwebUtxoBoxName(newName), Qt::CaseInsensitive) != 0)
            deleteMwebBox(*m_boxStore, newName);
        throw;
    }
    if (m_boxStore &&
        mwebUtxoBoxName(currentName).compare(mwebUtxoBoxName(newName), Qt::CaseInsensitive) != 0)
        deleteMwebBox(*m_boxStore, currentName);
}

QCoro::Task<void> LitecoinWalletService::remove(QString name) {
    // A later wallet of the same name must not show this one's MWEB outputs.
    if (m_boxStore)
        deleteMwebBox(*m_boxStore, name);
    co_await ElectrumWalletService::remove(name);
    const auto all = WalletInfo::getAll();
    const bool litecoinLeft = std::any_of(
        all.begin(), all.end(), [](const auto& info) { return info->type == WalletType::litecoin; });
    if (!litecoinLeft && !m_daemonDataDir.isEmpty())
        deleteDaemonFiles(m_daemonDataDir);
}

} // namespace qv
