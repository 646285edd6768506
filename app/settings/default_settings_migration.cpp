#include "settings/default_settings_migration.h"

#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/crypto_currency.h"
#include "core/node_list.h"
#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"

#include <qvcommon/encoding.h>
#include <qvcommon/random.h>

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace qv {
namespace {

// An action that the version does not depend on: its failure is reported elsewhere and does not stop
// the version from being recorded.
template <class F> void started(const MigrationEnvironment& env, F&& action) {
    try {
        action();
    } catch (...) {
        if (env.onBackgroundError)
            env.onBackgroundError(std::current_exception());
        else
            printV(QStringLiteral("Migration background action failed"), {}, LogLevel::error);
    }
}

void cdn(const MigrationEnvironment& env, const QString& key, WalletType type,
         const std::optional<QString>& newDefaultUri = std::nullopt,
         const std::optional<QStringList>& oldUri = std::nullopt, bool trusted = false) {
    changeDefaultNode(*env.preferences, key, type, newDefaultUri, oldUri, trusted);
}

void listAndDefault(const MigrationEnvironment& env, WalletType type, const QString& key) {
    addWalletNodeList(type);
    cdn(env, key, type);
}

void availability(const MigrationEnvironment& env, const char* title, bool enabled) {
    changeExchangeProviderAvailability(*env.preferences, enabled, QString::fromLatin1(title));
}

bool hasMonero(const MigrationEnvironment& env) {
    return env.coins && env.coins->hasMonero();
}

} // namespace

QCoro::Task<> runSettingsMigrationVersion(const MigrationEnvironment& env, int version) {
    qvprefs::Preferences& prefs = *env.preferences;
    const MigrationEndpoints& e = *env.endpoints;
    using W = WalletType;
    switch (version) {
    case 1:
        prefs.setString(PreferencesKey::currentFiatCurrency, QStringLiteral("USD"));
        if (hasMonero(env))
            prefs.setInt(PreferencesKey::currentFeePriority, 0);
        prefs.setInt(PreferencesKey::currentBalanceDisplayMode, 1);
        prefs.setBool(PreferencesKey::saveRecipientAddress, true);
        resetToDefault();
        cdn(env, PreferencesKey::currentNodeId, W::monero, std::nullopt, std::nullopt, true);
        cdn(env, PreferencesKey::currentNodeIdBtc, W::bitcoin);
        cdn(env, PreferencesKey::currentNodeIdLtc, W::litecoin);
        cdn(env, PreferencesKey::currentNodeIdXhv, W::haven);
        break;
    case 2:
        replaceNodesMigration(e);
        cdn(env, PreferencesKey::currentNodeId, W::monero, e.productMoneroNode, e.retiredProductMoneroNodes,
            true);
        break;
    case 3:
        addWalletNodeList(W::bitcoin);
        break;
    case 4:
        cdn(env, PreferencesKey::currentNodeIdBtc, W::bitcoin, e.productBitcoinElectrumServer);
        break;
    case 5:
        addAddressesForMoneroWallets();
        break;
    case 6:
        updateDisplayModes(prefs);
        break;
    case 9:
        co_await generateBackupPassword(*env.secureStorage);
        break;
    case 10:
        changeTransactionPriorityAndFeeRateKeys(prefs, env.coins);
        break;
    case 11:
        cdn(env, PreferencesKey::currentNodeId, W::monero, e.productMoneroNode,
            QStringList{e.productDomainSuffix}, true);
        break;
    case 13:
        resetBitcoinElectrumServer(prefs, e);
        break;
    case 15:
        listAndDefault(env, W::litecoin, PreferencesKey::currentNodeIdLtc);
        break;
    case 16:
        listAndDefault(env, W::haven, PreferencesKey::currentNodeIdXhv);
        break;
    case 17:
        cdn(env, PreferencesKey::currentNodeIdXhv, W::haven);
        break;
    case 18:
        started(env, [] { addWalletNodeList(W::monero); });
        break;
    case 19:
        validateBitcoinSavedTransactionPriority(prefs, env.coins);
        break;
    case 20:
        migrateExchangeStatus(prefs);
        break;
    case 21:
        listAndDefault(env, W::ethereum, PreferencesKey::currentNodeIdEth);
        break;
    case 22:
        addWalletNodeList(W::nano);
        addNanoPowNodeList();
        cdn(env, PreferencesKey::currentNodeIdNano, W::nano);
        cdn(env, PreferencesKey::currentNanoPowNodeId, W::nano, e.publicNanoRpcHost);
        break;
    case 23:
        listAndDefault(env, W::bitcoinCash, PreferencesKey::currentNodeIdBch);
        break;
    case 24:
        listAndDefault(env, W::polygon, PreferencesKey::currentNodeIdMatic);
        break;
    case 25:
        co_await rewriteSecureStoragePin(*env.secureStorage);
        break;
    case 27:
        listAndDefault(env, W::solana, PreferencesKey::currentNodeIdSol);
        break;
    case 28:
        updateMoneroPriority(prefs, env.coins);
        break;
    case 29:
        cdn(env, PreferencesKey::currentNodeIdBtc, W::bitcoin, e.productBitcoinElectrumServer,
            QStringList{e.productDomainSuffix});
        break;
    case 30:
        disableServiceStatusFiatDisabled(prefs);
        break;
    case 31:
        updateNanoNodeList(e);
        break;
    case 33:
        listAndDefault(env, W::tron, PreferencesKey::currentNodeIdTrx);
        break;
    case 34:
        started(env, [] { addWalletNodeList(W::bitcoin); });
        break;
    case 35:
        cdn(env, PreferencesKey::currentNodeIdBtc, W::bitcoin, e.productBitcoinElectrumServer,
            QStringList{e.productElectrsHost});
        break;
    case 36:
        listAndDefault(env, W::wownero, PreferencesKey::currentNodeIdWow);
        break;
    case 38:
        fixBtcDerivationPaths();
        break;
    case 39:
        started(env, [&] { fixNodesUseSSLFlag(e); });
        cdn(env, PreferencesKey::currentNodeIdNano, W::nano, e.publicNanoRpcHost,
            QStringList{e.publicNanoRpcHost});
        break;
    case 40:
        removeMoneroWorld(prefs, e);
        break;
    case 41:
        started(env, [&] { availability(env, "SwapTrade", false); });
        started(env, [] { addWalletNodeList(W::bitcoin); });
        started(env, [] { addWalletNodeList(W::tron); });
        break;
    case 42:
        started(env, [&] { fixNodesUseSSLFlag(e); });
        break;
    case 43:
        started(env, [&] { fixNodesUseSSLFlag(e); });
        started(env, [&] { availability(env, "THORChain", false); });
        started(env, [&] { availability(env, "SimpleSwap", false); });
        break;
    case 44:
        started(env, [&] { fixNodesUseSSLFlag(e); });
        cdn(env, PreferencesKey::currentNodeIdBtc, W::bitcoin, e.productBitcoinElectrumServer,
            QStringList{e.productDomain});
        started(env, [&] {
            cdn(env, PreferencesKey::currentNodeIdTrx, W::tron, e.tronNodeProviderHost, e.olderTronEndpoints);
        });
        break;
    case 45: {
        started(env, [] { addWalletNodeList(W::polygon); });
        started(env, [] { addWalletNodeList(W::ethereum); });
        const QStringList oldTron{e.olderTronEndpoints.value(0), e.tronNodeProviderHost};
        started(env, [&] {
            cdn(env, PreferencesKey::currentNodeIdTrx, W::tron, e.tronNodeProviderHost, oldTron);
        });
        const QStringList oldSolana{e.olderSolanaEndpoints.value(0)};
        started(env, [&] {
            cdn(env, PreferencesKey::currentNodeIdSol, W::solana, e.solanaRpcProviderHost, oldSolana);
        });
        break;
    }
    case 46:
        fixNodesUseSSLFlag(e);
        addWalletNodeList(W::litecoin);
        cdn(env, PreferencesKey::currentNodeIdSol, W::solana, e.solanaRpcProviderHost,
            e.olderSolanaEndpoints);
        updateNode(e.olderEthereumEndpoint.first, e.olderEthereumEndpoint.second);
        updateNode(e.olderPolygonEndpoint.first, e.olderPolygonEndpoint.second);
        break;
    case 47:
        listAndDefault(env, W::zano, PreferencesKey::currentNodeIdZano);
        started(env, [&] { availability(env, "SimpleSwap", true); });
        started(env, [&] { availability(env, "SwapTrade", false); });
        break;
    case 48:
        listAndDefault(env, W::decred, PreferencesKey::currentNodeIdDecred);
        break;
    case 49:
        started(env, [&] { availability(env, "SwapTrade", true); });
        break;
    case 50:
        started(env, [&] { migrateExistingNodesToUseAutoSwitching(e); });
        break;
    case 51:
        started(env, [&] { cdn(env, PreferencesKey::currentNodeIdZano, W::zano); });
        listAndDefault(env, W::dogecoin, PreferencesKey::currentNodeIdDoge);
        break;
    case 52:
        listAndDefault(env, W::base, PreferencesKey::currentNodeIdBase);
        break;
    case 53:
        listAndDefault(env, W::arbitrum, PreferencesKey::currentNodeIdArbitrum);
        break;
    case 55:
        listAndDefault(env, W::zcash, PreferencesKey::currentNodeIdZec);
        break;
    case 56:
        prefs.setString(PreferencesKey::syncStatusDisplayMode, QStringLiteral("blocksRemaining"));
        break;
    case 57:
        addXautTokenToExistingEthereumWallets();
        listAndDefault(env, W::bsc, PreferencesKey::currentNodeIdBsc);
        break;
    case 58:
    case 59:
    case 60:
    case 61:
        prefs.setBool(PreferencesKey::forceDecentralizedExchanges, false);
        break;
    case 62:
        availability(env, "Swaps.XYZ", false);
        started(env, [&] { availability(env, "StealthEX", false); });
        break;
    case 63:
        addXaut0TokenToExistingSolanaWallets();
        break;
    case 64:
        started(env, [&] { availability(env, "LetsExchange", false); });
        availability(env, "Swaps.XYZ", true);
        break;
    case 65:
        cdn(env, PreferencesKey::currentNodeIdBase, W::base, std::nullopt, QStringList{e.olderBaseEndpoint});
        break;
    case 66:
        cdn(env, PreferencesKey::currentNodeIdArbitrum, W::arbitrum, std::nullopt,
            QStringList{e.olderArbitrumEndpoint});
        break;
    case 67:
        started(env, [&] { availability(env, "LetsExchange", true); });
        break;
    case 68:
        cdn(env, PreferencesKey::currentNodeIdTrx, W::tron, e.tronNodeProviderHost, e.olderTronEndpoints);
        cdn(env, PreferencesKey::currentNodeId, W::monero, e.productMoneroNode,
            QStringList{e.outsideMoneroNode}, true);
        break;
    case 69:
        started(env, [&] { availability(env, "Exolix", false); });
        break;
    case 70:
        addTbbTokenToExistingSolanaWallets();
        break;
    case 71:
        started(env, [&] { availability(env, "Swaps.XYZ", false); });
        break;
    case 72:
        createDefaultChartsData();
        listAndDefault(env, W::robinhood, PreferencesKey::currentNodeIdRobinhood);
        break;
    default: // versions without an action (0, 7, 8, 12, 14, 26, 32, 37, 54, and below 0)
        break;
    }
}

QCoro::Task<int> migrateSettingsTo(MigrationEnvironment env, int target) {
    qvprefs::Preferences& prefs = *env.preferences;
    qint64 stored = 0;
    try {
        stored = prefs.getInt(PreferencesKey::currentDefaultSettingsMigrationVersion).value_or(0);
    } catch (const qvprefs::WrongTypeError&) {
        printV(QStringLiteral("Migration error: the stored migration version is not a number"), {},
               LogLevel::error);
        co_return -1;
    }
    for (qint64 version = stored + 1; version <= target; ++version) {
        std::exception_ptr failure;
        try {
            co_await runSettingsMigrationVersion(env, static_cast<int>(version));
            prefs.setInt(PreferencesKey::currentDefaultSettingsMigrationVersion, version);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The version stays unrecorded and the later ones wait: they may build on it, and the next
            // start tries it again.
            printV(QStringLiteral("Migration error: ") + describeError(failure), {}, LogLevel::error);
            printV(QStringLiteral("Migration error: at version %1").arg(version), {}, LogLevel::error);
            co_return static_cast<int>(version - 1);
        }
    }
    co_return static_cast<int>(std::max<qint64>(stored, target));
}

QCoro::Task<> defaultSettingsMigration(MigrationEnvironment env) {
    qvprefs::Preferences& prefs = *env.preferences;
    bool isNew = false;
    try {
        isNew = !prefs.containsKey(PreferencesKey::currentDefaultSettingsMigrationVersion);
        if (isNew && env.earlierInstallation) {
            // Damaged or lost settings: the wallets and their keys in the key store stay.
            printV(QStringLiteral("The settings are new but the application directory holds an earlier "
                                  "installation: not a new install"),
                   {}, LogLevel::error);
            isNew = false;
        }
        validateWalletInfoBoxData();
        prefs.setBool(PreferencesKey::isNewInstall, isNew);
        co_await migrateSettingsTo(env, kCurrentSettingsMigrationVersion);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Migration error: ") + QString::fromUtf8(e.what()), {}, LogLevel::error);
    }
}

void validateWalletInfoBoxData() {
    try {
        const QString appDir = getAppDir().path();
        for (int i = 0; i < static_cast<int>(EnumInfo<WalletType>::names.size()); ++i) {
            const auto type = static_cast<WalletType>(i);
            if (type == WalletType::none)
                continue;
            const QString typeName = walletTypeToDisplayName(type).toLower();
            const QDir typeDir(appDir + QStringLiteral("/wallets/") + typeName + QLatin1Char('/'));
            if (!typeDir.exists())
                continue;
            const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
            for (const QFileInfo& entry : typeDir.entryInfoList(filter)) {
                const QString name = entry.fileName();
                QString walletDir;
                try {
                    walletDir = pathForWalletDir(name, type);
                } catch (const std::exception&) {
                    continue;
                }
                // Only the files' own names count: the folders above them (the application
                // directory among them) may end in the wallet's name or hold ".keys" by chance.
                const QStringList files = QDir(walletDir).entryList(filter);
                const auto anyFile = [&](const auto& matches) {
                    return std::any_of(files.begin(), files.end(), matches);
                };
                if (!anyFile([&](const QString& f) { return f.startsWith(name); }))
                    continue;
                if ((type == WalletType::monero || type == WalletType::haven) &&
                    !anyFile([](const QString& f) { return f.contains(QStringLiteral(".keys")); }))
                    continue;
                const QString id = typeName + QLatin1Char('_') + name;
                const auto all = WalletInfo::getAll();
                if (std::any_of(all.begin(), all.end(), [&](const auto& info) { return info->id == id; }))
                    continue;
                WalletInfo::external(id, name, type, true, 0, QDateTime::currentDateTime(), walletDir,
                                     walletDir + QLatin1Char('/') + name, false)
                    ->save();
            }
        }
    } catch (...) {
        // Best effort on every start; the wallet list simply lacks what could not be re-created.
    }
}

void createDefaultChartsData() {
    const std::pair<int, bool> assets[] = {
        {currency_raw::btc, true}, {currency_raw::xmr, false}, {currency_raw::eth, false}};
    for (const auto& [raw, favorite] : assets) {
        QVariantMap row;
        row.insert(QStringLiteral("asset"), CryptoCurrency::deserialize(raw)->apiString());
        row.insert(QStringLiteral("isFavorite"), favorite);
        appDatabase().insert(QStringLiteral("ChartsAssets"), row, AppDatabase::Conflict::replace);
    }
}

QCoro::Task<> generateBackupPassword(SecureStorage& secure) {
    const std::optional<QString> stored = co_await secure.read(SecureStorageKey::backupCodePassword);
    if (stored && !stored->isEmpty())
        co_return;
    const qvcommon::SecureBytes bytes = qvcommon::secureRandom(32);
    std::string hex = qvcommon::toHex(bytes);
    QString password = QString::fromStdString(hex);
    std::fill(hex.begin(), hex.end(), '\0');
    co_await secure.write(SecureStorageKey::backupCodePassword, password);
    password.fill(QLatin1Char('0'));
}

} // namespace qv
