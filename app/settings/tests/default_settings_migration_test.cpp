#include "migration_test_support.h"

#include "core/app_database.h"
#include "core/node.h"
#include "core/spl_token.h"
#include "core/wallet_info.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Installation;
using test::runTask;

QString currentNodeUri(Installation& install, const QString& key) {
    const auto id = install.prefs->getInt(key);
    if (!id)
        return QStringLiteral("<no key>");
    const auto node = Node::get(*id);
    return node ? node->uriRaw() : QStringLiteral("<no node>");
}

TEST(DefaultSettingsMigration, NewInstallRunsEveryVersionAndSetsTheDefaults) {
    Installation install;
    install.migrate();
    qvprefs::Preferences& prefs = *install.prefs;

    EXPECT_EQ(prefs.getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), 72);
    EXPECT_EQ(prefs.getBool(PreferencesKey::isNewInstall), true);
    EXPECT_EQ(prefs.getString("current_fiat_currency"), QString("USD"));
    EXPECT_EQ(prefs.getInt("current_balance_display_mode"), 3) << "version 1 writes 1, version 6 makes it 3";
    EXPECT_EQ(prefs.getBool("save_recipient_address"), true);
    EXPECT_EQ(prefs.getString("sync_status_display_mode"), QString("blocksRemaining"));
    EXPECT_EQ(prefs.getBool("force_decentralized_exchanges"), false);
    EXPECT_EQ(prefs.getInt("current_fee_priority"), 0);
    EXPECT_EQ(prefs.getInt("current_fee_priority_monero"), 0);
    EXPECT_EQ(prefs.getInt("current_fee_priority_bitcoin"), 1);
    EXPECT_FALSE(prefs.containsKey("disable_bulletin"));

    const QJsonObject providers =
        QJsonDocument::fromJson(prefs.getString("exchange-providers-selection").value_or("").toUtf8())
            .object();
    const QJsonObject expectedProviders{{"SwapTrade", true},  {"THORChain", false}, {"SimpleSwap", true},
                                        {"Swaps.XYZ", false}, {"StealthEX", false}, {"LetsExchange", true},
                                        {"Exolix", false}};
    EXPECT_EQ(providers, expectedProviders);

    const std::pair<const char*, const char*> currentNodes[] = {
        {"current_node_id", "node.sethforprivacy.com:18089"},
        {"current_node_id_btc", "electrum.blockstream.info:50002"},
        {"current_node_id_ltc", "electrum-ltc.bysh.me:50002"},
        {"current_node_id_xhv", "nodes.havenprotocol.org:443"},
        {"current_node_id_eth", "ethereum-rpc.publicnode.com"},
        {"current_node_id_nano", "rpc.nano.to"},
        {"current_node_id_nano_pow", "rpc.nano.to"},
        {"current_node_id_bch", "bch.imaginary.cash:50002"},
        {"current_node_id_matic", "polygon-rpc.com"},
        {"current_node_id_sol", "api.mainnet-beta.solana.com"},
        {"current_node_id_trx", "api.trongrid.io"},
        {"current_node_id_wow", "node.suchwow.xyz:34568"},
        {"current_node_id_zano", "37.27.100.59:10500"},
        {"current_node_id_decred", "default-spv-nodes"},
        {"current_node_id_doge", "electrum1.cipig.net:20060"},
        {"current_node_id_base", "mainnet.base.org"},
        {"current_node_id_arbitrum", "arb1.arbitrum.io"},
        {"current_node_id_zec", "zec.rocks:443"},
        {"current_node_id_bsc", "bsc-dataseed.bnbchain.org"},
        {"current_node_id_robinhood", "rpc.mainnet.chain.robinhood.com"},
    };
    for (const auto& [key, uri] : currentNodes)
        EXPECT_EQ(currentNodeUri(install, key), QString(uri)) << key;

    const auto password = install.secureBackend->entries().value(SecureStorageKey::backupCodePassword);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(password).hasMatch());

    QStringList charts;
    for (const auto& row :
         appDatabase().rawQuery("SELECT asset, isFavorite FROM ChartsAssets ORDER BY rowid"))
        charts << row.value("asset").toString() + "=" + row.value("isFavorite").toString();
    EXPECT_EQ(charts, QStringList({"crypto.BTC=1", "crypto.XMR=0", "crypto.ETH=0"}));
    EXPECT_TRUE(install.backgroundErrors.isEmpty()) << install.backgroundErrors.join("; ").toStdString();
}

TEST(DefaultSettingsMigration, WithoutCoinProxiesTheCoinStepsWriteNothing) {
    Installation install;
    install.coins.monero = false;
    install.coins.bitcoin = false;
    install.migrate();
    EXPECT_EQ(install.prefs->getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), 72);
    EXPECT_FALSE(install.prefs->containsKey("current_fee_priority"));
    EXPECT_FALSE(install.prefs->containsKey("current_fee_priority_bitcoin"));
}

// A start that ends after version K has been recorded (the process is killed) carries on at K + 1 on
// the next start and ends exactly where an uninterrupted run ends. Version 6 is not repeatable (it
// turns 3 into 2), so a repeated version would show.
TEST(DefaultSettingsMigration, AnInterruptedRunResumesAfterTheLastRecordedVersion) {
    QStringList straight;
    {
        Installation install;
        install.addWallet("sol", WalletType::solana);
        install.addWallet("eth", WalletType::ethereum);
        install.migrate();
        straight = install.snapshot();
    }
    for (const int killedAfter : {1, 5, 6, 9, 25, 40, 57, 63, 71}) {
        Installation install;
        install.addWallet("sol", WalletType::solana);
        install.addWallet("eth", WalletType::ethereum);
        EXPECT_EQ(install.migrateTo(killedAfter), killedAfter);
        EXPECT_EQ(install.prefs->getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), killedAfter);
        install.migrate();
        EXPECT_EQ(install.prefs->getBool(PreferencesKey::isNewInstall), false);
        QStringList resumed = install.snapshot();
        resumed.replaceInStrings("pref is_new_install=false", "pref is_new_install=true");
        EXPECT_EQ(resumed, straight) << "killed after version " << killedAfter;
    }
}

TEST(DefaultSettingsMigration, AFailedVersionStaysUnrecordedAndIsRetriedOnTheNextStart) {
    Installation install;
    ASSERT_EQ(install.migrateTo(8), 8);
    install.secureBackend->setUnavailable(true); // version 9 needs the secure store
    install.migrate();
    EXPECT_EQ(install.prefs->getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), 8);
    EXPECT_FALSE(install.prefs->containsKey("sync_status_display_mode")) << "later versions wait";

    install.secureBackend->setUnavailable(false);
    install.migrate();
    EXPECT_EQ(install.prefs->getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), 72);
    EXPECT_TRUE(install.secureBackend->entries().contains(SecureStorageKey::backupCodePassword));
    EXPECT_EQ(install.prefs->getString("sync_status_display_mode"), QString("blocksRemaining"));
}

TEST(DefaultSettingsMigration, AtTheCurrentVersionOnlyTheWalletRecordCheckRuns) {
    Installation install;
    install.prefs->setInt(PreferencesKey::currentDefaultSettingsMigrationVersion, 72);
    install.prefs->setInt("current_balance_display_mode", 1);
    QDir().mkpath(install.dir() + "/wallets/bitcoin/alice");
    QFile file(install.dir() + "/wallets/bitcoin/alice/alice");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    install.migrate();
    EXPECT_EQ(install.prefs->getBool(PreferencesKey::isNewInstall), false);
    EXPECT_EQ(install.prefs->getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), 72);
    EXPECT_EQ(install.prefs->getInt("current_balance_display_mode"), 1);
    EXPECT_TRUE(Node::getAll().isEmpty());
    const auto alice = WalletInfo::get("alice", WalletType::bitcoin);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->id, QString("bitcoin_alice"));
    EXPECT_TRUE(alice->isRecovery);
    EXPECT_EQ(alice->restoreHeight, 0);
    EXPECT_EQ(alice->path, install.dir() + "/wallets/bitcoin/alice/alice");
}

TEST(DefaultSettingsMigration, WalletRecordsAreRecreatedOnlyForCompleteWalletDirectories) {
    struct Case {
        const char* typeDir;
        WalletType type;
        QStringList files;
        bool created;
        // The application directory's own name: one ending in the wallet's name (or holding ".keys")
        // must not make a folder look complete.
        QString appDirName = {};
    };
    const Case cases[] = {
        {"bitcoin cash", WalletType::bitcoinCash, {"w"}, true},
        {"monero", WalletType::monero, {"w"}, false},
        {"monero", WalletType::monero, {"w", "w.keys"}, true},
        {"haven", WalletType::haven, {"w", "w.keys"}, true},
        {"litecoin", WalletType::litecoin, {"other"}, false},
        {"litecoin", WalletType::litecoin, {"other"}, false, "installw"},
        {"litecoin", WalletType::litecoin, {"w"}, true, "installw"},
        {"monero", WalletType::monero, {"w"}, false, "w.keys"},
    };
    for (const Case& c : cases) {
        Installation install(c.appDirName);
        const QString dir = install.dir() + "/wallets/" + c.typeDir + "/w";
        QDir().mkpath(dir);
        for (const QString& name : c.files) {
            QFile f(dir + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        validateWalletInfoBoxData();
        EXPECT_EQ(WalletInfo::get("w", c.type) != nullptr, c.created)
            << c.typeDir << " " << c.files.join(",").toStdString() << " in " << c.appDirName.toStdString();
    }
}

TEST(DefaultSettingsMigration, AnExistingWalletRecordIsNotReplaced) {
    Installation install;
    install.addWallet("alice", WalletType::bitcoin);
    QDir().mkpath(install.dir() + "/wallets/bitcoin/alice");
    QFile file(install.dir() + "/wallets/bitcoin/alice/alice");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    validateWalletInfoBoxData();
    ASSERT_EQ(WalletInfo::getAll().size(), 1);
    EXPECT_FALSE(WalletInfo::getAll().first()->isRecovery);
}

TEST(DefaultSettingsMigration, FromVersion69TheBullTokenReachesEverySolanaWalletOnce) {
    Installation install;
    install.prefs->setInt(PreferencesKey::currentDefaultSettingsMigrationVersion, 69);
    install.addWallet("s1", WalletType::solana);
    install.addWallet("s2", WalletType::solana);
    install.addWallet("b1", WalletType::bitcoin);
    addTbbTokenToExistingSolanaWallets(); // s1 and s2 already hold it once
    install.migrate();
    const QString mint = "42cXQvAAr7hcPBPWAS4ocVtDyeJ4Fa6gRR2uG4gppump";
    for (const char* wallet : {"s1", "s2"}) {
        const auto tokens = SPLToken::getAllForWallet(wallet);
        ASSERT_EQ(tokens.size(), 1) << wallet;
        EXPECT_EQ(tokens.first()->mintAddress(), mint);
        EXPECT_EQ(tokens.first()->symbol(), QString("TBB"));
        EXPECT_EQ(tokens.first()->mint(), QString("tbb"));
        EXPECT_EQ(tokens.first()->decimal(), 6);
    }
    EXPECT_TRUE(SPLToken::getAllForWallet("b1").isEmpty());
    EXPECT_EQ(install.prefs->getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), 72);
}

TEST(DefaultSettingsMigration, AStoredVersionThatIsNoNumberRunsNothing) {
    Installation install;
    install.prefs->setString(PreferencesKey::currentDefaultSettingsMigrationVersion, "12");
    const qint64 own = install.addNode("my.node:18081", WalletType::monero);
    install.migrate();
    EXPECT_EQ(install.prefs->getString(PreferencesKey::currentDefaultSettingsMigrationVersion),
              QString("12"));
    EXPECT_EQ(install.prefs->getBool(PreferencesKey::isNewInstall), false);
    ASSERT_EQ(Node::getAll().size(), 1) << "the first version would have reset the node table";
    EXPECT_EQ(Node::getAll().first().id, own);
}

TEST(DefaultSettingsMigration, ANegativeStoredVersionRunsUpToTheCurrentOne) {
    Installation install;
    install.prefs->setInt(PreferencesKey::currentDefaultSettingsMigrationVersion, -2);
    install.migrate();
    EXPECT_EQ(install.prefs->getInt(PreferencesKey::currentDefaultSettingsMigrationVersion), 72);
    EXPECT_EQ(install.prefs->getBool(PreferencesKey::isNewInstall), false);
    EXPECT_EQ(install.prefs->getInt("current_balance_display_mode"), 3);
}

TEST(BackupPassword, IsMadeOnceAndNeverReplaced) {
    Installation install;
    runTask(generateBackupPassword(*install.secure));
    const QString first = install.secureBackend->entries().value(SecureStorageKey::backupCodePassword);
    EXPECT_EQ(first.size(), 64);
    runTask(generateBackupPassword(*install.secure));
    EXPECT_EQ(install.secureBackend->entries().value(SecureStorageKey::backupCodePassword), first);

    Installation other;
    runTask(other.secure->write(SecureStorageKey::backupCodePassword, ""));
    runTask(generateBackupPassword(*other.secure));
    const QString made = other.secureBackend->entries().value(SecureStorageKey::backupCodePassword);
    EXPECT_EQ(made.size(), 64) << "an empty stored password counts as none";
    EXPECT_NE(made, first);
}

} // namespace
} // namespace qv
