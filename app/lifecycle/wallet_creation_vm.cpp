#include "lifecycle/wallet_creation_vm.h"

#include "core/derivation_info.h"
#include "core/qova_exception.h"
#include "core/state_error.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core/wallet_name_generator.h"
#include "core_services/print_v.h"
#include "lifecycle/wallet_manager.h"
#include "proxies/proxy_globals.h"

#include <atomic_file/atomic_file.h>
#include <polyseed/polyseed.h>

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

namespace {

// The coin a Monero Polyseed phrase is bound to.
constexpr std::uint32_t kMoneroPolyseedCoin = 0;

DerivationInfo derivation(DerivationType type, std::optional<QString> path = std::nullopt,
                          std::optional<QString> script = std::nullopt,
                          std::optional<QString> description = std::nullopt) {
    DerivationInfo d;
    d.derivationType = type;
    d.derivationPath = std::move(path);
    d.scriptType = std::move(script);
    d.description = std::move(description);
    return d;
}

// The first row of the Bitcoin proxy's Electrum table; without the proxy there is none to take.
DerivationInfo firstElectrumDerivation() {
    Bitcoin* proxy = bitcoin();
    if (!proxy)
        throw BadWalletTypeException(QStringLiteral("The Bitcoin family is not part of this build"));
    for (const auto& [type, rows] : proxy->getElectrumDerivations()) {
        if (type == DerivationType::electrum && !rows.isEmpty()) {
            DerivationInfo first = rows.first();
            first.walletInfoDerivationInfoId = 0;
            first.address.clear();
            first.balance.clear();
            first.transactionsCount = 0;
            return first;
        }
    }
    throw StateError(QStringLiteral("The Electrum derivation table has no electrum row"));
}

} // namespace

WalletCreationVM::WalletCreationVM(std::shared_ptr<AppStore> appStore,
                                   std::shared_ptr<WalletCreationService> creationService,
                                   std::shared_ptr<SeedSettingsViewModel> seedSettings, WalletType type,
                                   bool isRecovery)
    : state(ExecutionState::initialState()), m_appStore(std::move(appStore)),
      m_creationService(std::move(creationService)), m_seedSettings(std::move(seedSettings)), m_type(type),
      m_isRecovery(isRecovery) {
    // The format's own check, as the Monero restore itself decides: a typed phrase is taken for a
    // Polyseed from its sixteenth word, whatever the seed type field said before.
    if (type == WalletType::monero)
        polyseedCheck = [](const QString& phrase) {
            const QByteArray text = phrase.trimmed().toUtf8();
            qvcommon::polyseed::Seed seed;
            const qvcommon::polyseed::Language* language = nullptr;
            return qvcommon::polyseed::Seed::decode(
                       std::string_view(text.constData(), std::size_t(text.size())), kMoneroPolyseedCoin,
                       seed, &language) == qvcommon::polyseed::Status::Ok &&
                   language != nullptr;
        };
}

void WalletCreationVM::toggleUseTestnet(std::optional<bool> value) {
    reactive::runInAction([&] { _useTestnet.set(value ? *value : !_useTestnet.get()); });
}

bool WalletCreationVM::createsBip39Phrase() const {
    return m_seedSettings->bitcoinSeedType.get() == &BitcoinSeedType::bip39();
}

DerivationInfo WalletCreationVM::getDefaultCreateDerivation() const {
    switch (m_type) {
    case WalletType::bitcoin:
        if (createsBip39Phrase())
            return derivation(DerivationType::bip39, QStringLiteral("m/84'/0'/0'"), QStringLiteral("p2wpkh"),
                              QStringLiteral("Standard BIP84 native segwit"));
        return firstElectrumDerivation();
    case WalletType::litecoin:
        if (createsBip39Phrase())
            return derivation(DerivationType::bip39, QStringLiteral("m/84'/2'/0'"), QStringLiteral("p2wpkh"),
                              QStringLiteral("Default Litecoin"));
        return firstElectrumDerivation();
    case WalletType::nano:
        return derivation(m_seedSettings->nanoSeedType.get() == &NanoSeedType::bip39()
                              ? DerivationType::bip39
                              : DerivationType::nano);
    case WalletType::decred:
        return derivation(DerivationType::bip39);
    default:
        return derivation(DerivationType::unknown);
    }
}

std::optional<DerivationInfo> WalletCreationVM::getCommonRestoreDerivation() const {
    const bool electrum = m_seedSettings->bitcoinSeedType.get() == &BitcoinSeedType::electrum();
    switch (m_type) {
    case WalletType::bitcoin:
        if (electrum)
            return firstElectrumDerivation();
        return derivation(DerivationType::bip39, QStringLiteral("m/84'/0'/0'/0"), QStringLiteral("p2wpkh"),
                          QStringLiteral("Standard BIP84 native segwit"));
    case WalletType::litecoin:
        if (electrum)
            return firstElectrumDerivation();
        return derivation(DerivationType::bip39, QStringLiteral("m/84'/2'/0'/0"), QStringLiteral("p2wpkh"),
                          QStringLiteral("Standard BIP84 native segwit (litecoin)"));
    case WalletType::nano:
        return derivation(m_seedSettings->nanoSeedType.get() == &NanoSeedType::nano()
                              ? DerivationType::nano
                              : DerivationType::bip39);
    default:
        return std::nullopt;
    }
}

bool WalletCreationVM::isPolyseed(const QString& phrase) const {
    if (m_type != WalletType::monero && m_type != WalletType::wownero)
        return false;
    if (polyseedCheck && polyseedCheck(phrase))
        return true;
    return phrase.split(QLatin1Char(' ')).size() == 14;
}

QCoro::Task<> WalletCreationVM::create(std::any options) {
    if (m_creating) {
        // The running create keeps the flag: a third call must not start a second sequence either.
        printV(QStringLiteral("not creating because we don't feel like doing so"));
        co_return;
    }
    // Kept alive while the sequence runs, also when its page closes meanwhile.
    const std::shared_ptr<WalletCreationVM> self = weak_from_this().lock();
    m_creating = true;
    co_await runSequence(std::move(options));
    m_creating = false;
}

QCoro::Task<> WalletCreationVM::runSequence(std::any options) {
    std::exception_ptr error;
    // What this attempt made before a wallet exists is undone when it fails: a failed restore or
    // creation leaves no folder and no derivation row behind.
    QString madeDirectory;
    qint64 madeDerivation = 0;
    bool walletMade = false;
    try {
        reactive::runInAction([&] { state.set(ExecutionState{ExecutionState::Kind::isExecuting, {}}); });
        if (reactive::untracked([&] { return name.get(); }).isEmpty()) {
            const QString generated = generateName();
            reactive::runInAction([&] { name.set(generated); });
        }
        const QString walletName = reactive::untracked([&] { return name.get(); });
        // A name of spaces only is no name, whatever the file system would take.
        if (walletName.trimmed().isEmpty())
            throw ArgumentException(QStringLiteral("Not a valid wallet name"));
        m_creationService->checkIfExists(walletName);
        requireWalletName(walletName);
        const QString typeDir = pathForWalletTypeDir(m_type) + QLatin1Char('/') + walletName;
        const bool dirExisted = QFileInfo::exists(typeDir);
        const QString dirPath = pathForWalletDir(walletName, m_type);
        if (!dirExisted)
            madeDirectory = dirPath;
        const QString path = pathForWallet(walletName, m_type);

        const std::shared_ptr<WalletCredentials> credentials = getCredentials(options);

        std::shared_ptr<DerivationInfo> chosen = credentials->derivationInfo;
        if (!chosen || !chosen->derivationPath || chosen->derivationPath->isEmpty())
            chosen = std::make_shared<DerivationInfo>(getDefaultCreateDerivation());
        const bool derivationStored = chosen->walletInfoDerivationInfoId != 0;
        const qint64 derivationId = chosen->save();
        if (!derivationStored)
            madeDerivation = derivationId;
        credentials->derivationInfo = chosen;

        const std::shared_ptr<WalletInfo> info =
            WalletInfo::external(WalletBase::idFor(walletName, m_type), walletName, m_type, m_isRecovery,
                                 credentials->height.value_or(0), QDateTime::currentDateTime(), dirPath, path,
                                 !m_creationService->typeExists(m_type) && m_type != WalletType::haven,
                                 derivationId, credentials->hardwareWalletType);
        credentials->walletInfo = info;
        const std::shared_ptr<DerivationInfo> stored = info->getDerivationInfo();
        printV(
            QStringLiteral("derivationInfo: ") +
            QString::fromUtf8(
                QJsonDocument(QJsonObject::fromVariantMap(stored->toJson())).toJson(QJsonDocument::Compact)));

        const std::shared_ptr<WalletBase> wallet = co_await process(credentials);
        if (!wallet)
            throw WalletCreationException(QStringLiteral("The wallet service made no wallet"));
        walletMade = true;
        const std::shared_ptr<WalletInfo> record = wallet->walletInfo() ? wallet->walletInfo() : info;
        record->isNonSeedWallet = m_isRecovery && wallet->seed().isEmpty();
        record->hashedWalletIdentifier = createHashedWalletIdentifier(*wallet);
        record->address = wallet->walletAddresses().address();

        record->save();
        co_await wallet->save();
        co_await m_appStore->changeCurrentWallet(wallet);
        m_appStore->authenticationStore->allowedCreate();
        reactive::runInAction([&] { state.set(ExecutionState::success()); });
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    if (!walletMade) {
        try {
            if (madeDerivation != 0)
                DerivationInfo::delete_(madeDerivation);
            // removeTree refuses a relative path.
            if (!madeDirectory.isEmpty() && QFileInfo(madeDirectory).isDir() &&
                !qvfile::removeTree(madeDirectory))
                printV(QStringLiteral("Could not remove the folder of the failed wallet"));
        } catch (const std::exception& e) {
            printV(QStringLiteral("Could not undo the failed wallet: ") + QString::fromUtf8(e.what()));
        }
    }
    const QString text = describeError(error);
    printV(QStringLiteral("error: ") + text);
    reactive::runInAction([&] { state.set(ExecutionState::failure(text)); });
}

} // namespace qv
