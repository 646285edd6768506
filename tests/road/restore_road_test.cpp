// The restore roads through the running application, by object name. A first installation makes a
// Bitcoin wallet on the creation road and writes its phrase down from the phrase page, adds a Dogecoin
// wallet, a node of its own and a setting, and exports a backup from the backup page. A second
// installation restores the phrase through the welcome page, where it is asked which of the derivations
// the phrase used on the chain to take, and shows the same first receive address; a third restores the
// backup through "Backup file" and has every wallet, the setting and the node back, and keeps them over a
// restart. Each installation runs in a process of its own, as on three machines (the service registry
// and the key store live as long as the process); the Electrum fake answers them all from this process.

#include "app_core/app_store.h"
#include "core/node.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_new_vm.h"
#include "secrets/secure_storage.h"
#include "settings/fiat_currency.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/restore/wallet_restore_choose_derivation_page.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/classic/seed/wallet_seed_page.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/settings/seed_flow_pages.h"
#include "ui/new/settings/settings_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "child_test.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "loopback_node.h"
#include "phrase_scripts.h"
#include "run_task.h"
#include "wait_until.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;
using test::runTask;

const QString kFirstPin = QStringLiteral("2580");
const QString kOtherPin = QStringLiteral("1379");
const QString kNodeLabel = QStringLiteral("my own node");
const QString kNodeLogin = QStringLiteral("node-user");
// What each installation is told through its environment: the shared folder and the fake's port.
const char* const kDirVariable = "QV_RESTORE_ROAD_DIR";
const char* const kPortVariable = "QV_RESTORE_ROAD_ELECTRUM_PORT";

QString sharedDir() {
    return qEnvironmentVariable(kDirVariable);
}
quint16 electrumPort() {
    return static_cast<quint16>(qEnvironmentVariableIntValue(kPortVariable));
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void writeJson(const QString& name, const QJsonObject& object) {
    QFile file(sharedDir() + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

std::shared_ptr<WalletBase> currentWallet() {
    return serviceRegistry().get<AppStore>()->wallet.get();
}

// One installation of the application in its own folder below the shared one. Under Xvfb it keeps its
// secrets in the desktop's key store, emptied first as on a new machine.
class Installation {
public:
    explicit Installation(const QString& name) : road(options(name)) {
        if (AppRoad::onDesktopKeyring())
            runTask(secureStorageShared().removeAll());
        m_dialogs = std::make_shared<kit::ScriptedFileDialogs>();
        kit::setFileDialogs(m_dialogs);
    }
    ~Installation() { kit::setFileDialogs(nullptr); }

    // The file dialog's next answer.
    void answerFileDialog(const QString& path) { m_dialogs->answers.push_back(path); }

    // The home tab of the wallet: its name in the top bar and its front card in its currency.
    ::testing::AssertionResult dashboardShows(const QString& name, const QString& currency) {
        if (auto r = road.waitForRoute(QStringLiteral("/dashboard"), 30000); !r)
            return r << " over the pages " << road.pagesShown().join(QLatin1Char(' ')).toStdString();
        if (!test::waitUntil(
                [&] { return road.walletNameShown() == name && road.frontCardCurrency() == currency; },
                30000))
            return ::testing::AssertionFailure()
                   << "the dashboard shows " << road.walletNameShown().toStdString() << " "
                   << road.frontCardCurrency().toStdString();
        return ::testing::AssertionSuccess();
    }

    AppRoad road;

private:
    static AppRoad::Options options(const QString& name) {
        return AppRoad::loopbackOptions(sharedDir() + QLatin1Char('/') + name, electrumPort());
    }

    std::shared_ptr<kit::ScriptedFileDialogs> m_dialogs;
};

class RestoreRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    // Runs one installation's test as a process of its own; the fake answers from this process's loop.
    void runInstallation(const char* test) {
        EXPECT_TRUE(test::runChildTest(
            QStringLiteral("RestoreRoad.DISABLED_") + QString::fromLatin1(test),
            {{kDirVariable, dir.path()}, {kPortVariable, QString::number(electrum.port())}}));
    }

    QTemporaryDir dir;
    test::FakeElectrumServer electrum;
};

// ---- the first installation: the creation road, a second wallet, a node, a setting and a backup ----

TEST(RestoreRoad, DISABLED_FirstInstallation) {
    registerBitcoinFamilyProxies();
    // Run by hand without the parent, the folder is unset and the installation would land in "/".
    ASSERT_TRUE(test::hasChildFolder(kDirVariable));
    Installation first(QStringLiteral("first"));
    AppRoad& road = first.road;
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kFirstPin));

    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(
        road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), QStringLiteral("Main")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("pre_seed_page"), 30000));
    for (const QString& key : {newui::PreSeedPage::onlyWayKey(), newui::PreSeedPage::writeDownKey(),
                               newui::PreSeedPage::neverShareKey()})
        ASSERT_TRUE(road.tap(key));
    ASSERT_TRUE(road.tap(newui::PreSeedPage::showPhraseButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_seed_page")));
    // The phrase as the user writes it down.
    const QStringList phrase = road.shownPhrase();
    ASSERT_EQ(phrase.size(), 12);
    ASSERT_TRUE(road.tap(WalletSeedPage::verifyButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("seed_verification_page")));
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(road.waitFor(SeedVerificationPage::stepViewKey()));
        ASSERT_TRUE(road.answerQuizStep(phrase));
    }
    ASSERT_TRUE(road.tap(SeedVerificationPage::openWalletButtonKey()));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    const QString address = currentWallet()->walletAddresses().address();
    ASSERT_TRUE(first.dashboardShows(QStringLiteral("Main"), QStringLiteral("BTC")));

    // A Dogecoin wallet of the same phrase, Bitcoin's node of the user's own, and the fiat currency.
    const auto vm = serviceRegistry().get<WalletNewVM>(
        NewWalletArguments{WalletType::dogecoin, phrase.join(QLatin1Char(' ')), true});
    reactive::runInAction([&] { vm->name.set(QStringLiteral("Doge")); });
    runTask(vm->create());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const QString dogecoinAddress = currentWallet()->walletAddresses().address();
    const auto settings = serviceRegistry().get<SettingsStore>();
    Node own = test::loopbackNode(electrumPort(), WalletType::bitcoin);
    own.label = kNodeLabel;
    own.login = kNodeLogin;
    own.save();
    settings->saveCurrentNode(own, WalletType::bitcoin);
    reactive::runInAction(
        [&] { settings->fiatCurrency.set(&FiatCurrency::deserialize(QStringLiteral("EUR"))); });
    ASSERT_TRUE(first.dashboardShows(QStringLiteral("Doge"), QStringLiteral("DOGE")));

    // The backup, exported from the backup page under the password it shows.
    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("/backup")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(kFirstPin));
    ASSERT_TRUE(road.waitFor(QStringLiteral("backup_page")));
    QString password;
    ASSERT_TRUE(test::waitUntil([&] {
        password = road.labelText(QStringLiteral("backup_password_key")).remove(QChar(0x200b));
        return !password.isEmpty();
    }));
    road.shoot(QStringLiteral("30_backup"));
    const QString backup = sharedDir() + QStringLiteral("/first-backup.zip");
    first.answerFileDialog(backup);
    ASSERT_TRUE(road.tap(QStringLiteral("backup_export_button_key")));
    ASSERT_TRUE(road.tap(QStringLiteral("backup_alert_yes_key")));
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(backup).size() > 0; }, 30000));

    writeJson(QStringLiteral("first.json"), {{QStringLiteral("phrase"), phrase.join(QLatin1Char(' '))},
                                             {QStringLiteral("address"), address},
                                             {QStringLiteral("dogecoinAddress"), dogecoinAddress},
                                             {QStringLiteral("backup"), backup},
                                             {QStringLiteral("password"), password}});
    EXPECT_TRUE(road.startUpErrors().empty());
}

// ---- the second installation: the phrase through the welcome page ----

TEST(RestoreRoad, DISABLED_SecondInstallation) {
    registerBitcoinFamilyProxies();
    ASSERT_TRUE(test::hasChildFolder(kDirVariable));
    const QJsonObject first = readJson(sharedDir() + QStringLiteral("/first.json"));
    ASSERT_FALSE(first.isEmpty());
    Installation second(QStringLiteral("second"));
    AppRoad& road = second.road;
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kOtherPin));

    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    // From the welcome page both ways are offered.
    ASSERT_TRUE(road.waitFor(QStringLiteral("restore_options_from_backup_button_key")));
    road.shoot(QStringLiteral("31_restore_options"));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    road.shoot(QStringLiteral("32_restore_type"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_restore_page")));
    auto* tabs = road.find<QTabBar>(QStringLiteral("wallet_restore_tab_bar"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    road.shoot(QStringLiteral("33_restore_keys_tab"));
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"),
                          QStringLiteral("Main again")));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"),
                          first.value(QStringLiteral("phrase")).toString()));
    road.shoot(QStringLiteral("34_restore_phrase"));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_restore_seed_or_key_restore_button_key")));

    // The phrase was used on "m/0'" and on BIP-84: the user is asked, and takes BIP-84.
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_restore_choose_derivation_page"), 30000));
    QList<DerivationCard*> cards;
    ASSERT_TRUE(
        test::waitUntil([&] { return !(cards = road.page()->findChildren<DerivationCard*>()).isEmpty(); }));
    road.shoot(QStringLiteral("35_choose_derivation"));
    DerivationCard* bip84 = nullptr;
    QStringList paths;
    for (DerivationCard* card : cards) {
        paths << card->lines().value(0);
        if (card->lines().value(0) == QStringLiteral("m/84'/0'/0'"))
            bip84 = card;
    }
    EXPECT_TRUE(paths.contains(QStringLiteral("m/0'"))) << paths.join(QLatin1Char(',')).toStdString();
    ASSERT_NE(bip84, nullptr) << paths.join(QLatin1Char(',')).toStdString();
    bip84->click();

    ASSERT_TRUE(second.dashboardShows(QStringLiteral("Main again"), QStringLiteral("BTC")));
    // Exactly the coins the node paid on the path taken (those on "m/0'" are not this wallet's).
    EXPECT_TRUE(test::waitUntil([&] { return road.frontCardBalance() == QStringLiteral("0.2"); }, 30000))
        << road.frontCardBalance().toStdString();
    road.shoot(QStringLiteral("36_restored_dashboard"));
    const auto wallet = currentWallet();
    EXPECT_EQ(wallet->type(), WalletType::bitcoin);
    EXPECT_TRUE(wallet->seed() == first.value(QStringLiteral("phrase")).toString())
        << "the restored phrase is not the one written down";
    EXPECT_TRUE(wallet->walletInfo()->isRecovery);
    ASSERT_NE(wallet->walletInfo()->getDerivationInfo(), nullptr);
    EXPECT_EQ(wallet->walletInfo()->getDerivationInfo()->derivationPath, QStringLiteral("m/84'/0'/0'"));
    EXPECT_EQ(WalletInfo::getAll().size(), 1u);
    EXPECT_TRUE(road.startUpErrors().empty());
}

// ---- the third installation: the backup through "Backup file" ----

TEST(RestoreRoad, DISABLED_ThirdInstallation) {
    registerBitcoinFamilyProxies();
    ASSERT_TRUE(test::hasChildFolder(kDirVariable));
    const QJsonObject first = readJson(sharedDir() + QStringLiteral("/first.json"));
    ASSERT_FALSE(first.isEmpty());
    Installation third(QStringLiteral("third"));
    AppRoad& road = third.road;
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kOtherPin));

    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_backup_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_from_backup_page")));
    third.answerFileDialog(first.value(QStringLiteral("backup")).toString());
    ASSERT_TRUE(road.tap(QStringLiteral("restore_from_backup_select_file_key")));
    ASSERT_TRUE(test::waitUntil([&] {
        return road.labelText(QStringLiteral("restore_from_backup_file_name_key")) ==
               QStringLiteral("File Name: first-backup.zip");
    }));
    ASSERT_TRUE(road.type(QStringLiteral("restore_from_backup_password_key"),
                          first.value(QStringLiteral("password")).toString()));
    road.shoot(QStringLiteral("37_restore_from_backup"));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_from_backup_import_key")));

    // The first installation's current wallet, its two wallets, its setting and its node.
    ASSERT_TRUE(third.dashboardShows(QStringLiteral("Doge"), QStringLiteral("DOGE")));
    road.shoot(QStringLiteral("38_backup_restored_dashboard"));
    QStringList wallets;
    for (const auto& record : WalletInfo::getAll())
        wallets << record->name + QLatin1Char('/') + enumToString(record->type);
    wallets.sort();
    EXPECT_EQ(wallets, (QStringList{QStringLiteral("Doge/") + enumToString(WalletType::dogecoin),
                                    QStringLiteral("Main/") + enumToString(WalletType::bitcoin)}));
    const auto settings = serviceRegistry().get<SettingsStore>();
    EXPECT_EQ(settings->fiatCurrency.get()->toString(), QStringLiteral("EUR"));
    const Node node = settings->getCurrentNode(WalletType::bitcoin);
    EXPECT_EQ(node.label, kNodeLabel);
    EXPECT_EQ(node.login, kNodeLogin);
    EXPECT_EQ(node.uriRaw(), QStringLiteral("127.0.0.1:%1").arg(electrumPort()));

    // What came back is this installation's own now: after a restart its login page takes its own PIN,
    // which the backup leaves as it was, and the same wallet opens.
    ASSERT_TRUE(road.restart());
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(kOtherPin));
    ASSERT_TRUE(third.dashboardShows(QStringLiteral("Doge"), QStringLiteral("DOGE")));
    // The Bitcoin wallet opens from its restored files to the first installation's address.
    const auto main = runTask(
        serviceRegistry().get<WalletLoadingService>()->load(WalletType::bitcoin, QStringLiteral("Main")));
    EXPECT_EQ(main->walletAddresses().address(), first.value(QStringLiteral("address")).toString());
    runTask(main->close(false));
    EXPECT_TRUE(road.startUpErrors().empty());
}

TEST_F(RestoreRoadTest, ThePhraseAndTheBackupOfAnInstallationRestoreInTwoOthers) {
    ASSERT_TRUE(dir.isValid());
    runInstallation("FirstInstallation");
    if (HasFailure())
        return;
    // The first installation's phrase has coins on "m/0'" and on BIP-84 in the chain the fake serves.
    const QString phrase =
        readJson(dir.filePath(QStringLiteral("first.json"))).value(QStringLiteral("phrase")).toString();
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    node.mine(101);
    node.fundScript(test::segwitScriptOf(phrase, "m/0'"), 0.3);
    node.fundScript(test::segwitScriptOf(phrase, "m/84'/0'/0'"), 0.2);
    node.mine(1);
    test::LitecoindChainSource chain(node, electrum);
    chain.sync();
    runInstallation("SecondInstallation");
    runInstallation("ThirdInstallation");
}

} // namespace
} // namespace qv
