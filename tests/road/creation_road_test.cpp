// The road of a new user through the running application, by object name: a PIN, the biometric page
// that moves on by itself, the wallet set-up page, a new Bitcoin wallet whose node is made on the
// advanced page (the Electrum fake on loopback), its phrase shown and verified, the dashboard showing
// its address; one confirmed payment to the phrase's first address, shown on the front card, with its fiat
// value once the price service (its fake on loopback) has an address; then a restart: the login page, the
// PIN, the same wallet current with the same balance. Every other current node points at a closed loopback
// port.

#include "app_core/app_store.h"
#include "auth/auth_service.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "dashboard/dashboard_view_model.h"
#include "secrets/secure_storage.h"
#include "settings/fiat_currency.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/preferences_key.h"
#include "settings/settings_store.h"
#include "settings/theme_store.h"
#include "ui/classic/app_core/app_routes.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/classic/seed/wallet_seed_page.h"
#include "ui/new/home/assets_history/asset_details_modal.h"
#include "ui/new/home/assets_history/assets_section.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/new_dashboard.h"
#include "ui/new/home/sync_bar.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/pickers/currency_picker_sheet.h"
#include "ui/new/pickers/fiat_currency_picker_sheet.h"
#include "ui/new/receive/addresses_page.h"
#include "ui/new/receive/receive_page.h"
#include "ui/new/send/new_send_page.h"
#include "ui/new/settings/education_page.h"
#include "ui/new/settings/seed_flow_pages.h"
#include "ui/new/settings/settings_sheet.h"
#include "ui/new/settings/wallet_removal_popup.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "animations_settled.h"
#include "app_road.h"
#include "road_connection_pages.h"
#include "electrum/confirmed_payment.h"
#include "electrum/fake_electrum_server.h"
#include "price_service/fake_price_service.h"
#include "qr_test_support.h"
#include "road_dead_ends.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <prefs/preferences.h>
#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Main");
// What one payment to the wallet brings (the amount qv_fake_electrum_runner pays), as the card draws it.
constexpr qint64 kPayment = 1234567;
const QString kPaymentShown = QStringLiteral("0.01234567");

// A loopback port on which nothing listens.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A receive address of a BIP-39 phrase (and passphrase) on the native SegWit path m/84'/0'/0'/0/index.
QString bip84Address(const QString& phrase, const QString& passphrase, int index) {
    const std::string words = phrase.toStdString();
    const auto seed = qvcommon::bip39::toSeed(words, passphrase.toStdString());
    const auto key =
        qvcommon::bip32::ExtendedKey::fromSeed(seed).derivePath("m/84'/0'/0'/0/" + std::to_string(index));
    const qvcommon::Hash160 program = qvcommon::hash160(key.publicKey());
    return QString::fromStdString(qvcommon::segwitAddressEncode("bc", 0, program));
}

QString firstBip84Address(const QString& phrase, const QString& passphrase = {}) {
    return bip84Address(phrase, passphrase, 0);
}

// The Electrum script hash of a native SegWit address: SHA-256 of its output script, bytes reversed.
QString scriptHashOf(const QString& address) {
    const auto decoded = qvcommon::segwitAddressDecode("bc", address.toStdString());
    qvcommon::Bytes script{0x00, static_cast<std::uint8_t>(decoded.program.size())};
    script.insert(script.end(), decoded.program.begin(), decoded.program.end());
    auto hash = qvcommon::sha256(script);
    std::reverse(hash.begin(), hash.end());
    return QString::fromStdString(qvcommon::toHex(hash));
}

class CreationRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    // Under Xvfb the run uses the desktop's key store, a directory that outlives it and the Electrum
    // fake's own program (see scripts/xvfb-road).
    static quint16 externalNodePort() {
        return static_cast<quint16>(qEnvironmentVariableIntValue("QV_ROAD_ELECTRUM_PORT"));
    }
    quint16 nodePort() const { return externalNodePort() != 0 ? externalNodePort() : electrum.port(); }

    // One confirmed payment to the address: at this process's server, or asked of the runner program
    // through its command input (QV_ROAD_ELECTRUM_CONTROL).
    ::testing::AssertionResult pay(const QString& address) {
        if (externalNodePort() == 0) {
            if (!test::serveConfirmedPayment(electrum, address, kPayment, std::uint8_t(++m_payments)))
                return ::testing::AssertionFailure() << "the server cannot pay " << address.toStdString();
            return ::testing::AssertionSuccess();
        }
        QFile control(qEnvironmentVariable("QV_ROAD_ELECTRUM_CONTROL"));
        if (!control.open(QIODevice::WriteOnly | QIODevice::Append))
            return ::testing::AssertionFailure() << "no command input of the runner program";
        const QByteArray line = "pay " + address.toLatin1() + '\n';
        if (control.write(line) != line.size() || !control.flush())
            return ::testing::AssertionFailure() << "the runner program did not take the command";
        return ::testing::AssertionSuccess();
    }

    AppRoad::Options options() {
        return AppRoad::loopbackOptions(qEnvironmentVariable("QV_ROAD_WALLET_DIR"), m_closedPort);
    }

    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    QString labelText(const QString& name) const { return road.labelText(name); }

    // The short history list on the home tab, and how many rows it holds.
    int historyRows() const {
        auto* list = road.find<newui::HistoryListView>(QStringLiteral("history_short_list"));
        return list ? list->model()->rowCount() : -1;
    }
    // Waits until the sheet holding the widget of that name is open and still; Tab reaches every input it
    // shows, in order, as on every page.
    ::testing::AssertionResult sheetShows(const QString& name) const {
        if (auto result = road.waitFor(name); !result)
            return result;
        if (auto still = test::waitForAnimationsToEnd(); !still)
            return still << " over " << name.toStdString();
        return road.tabReachesEveryInputOf(road.find(name));
    }
    static void closeSheetOf(QWidget* widget) {
        QPointer<newui::ModalSheet> sheet = newui::ModalSheet::of(widget);
        ASSERT_TRUE(sheet);
        sheet->close();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    }

    quint16 m_closedPort = closedPort();
    int m_payments = 0;
    test::FakeElectrumServer electrum;
    AppRoad road{options()};
};

TEST_F(CreationRoadTest, PinWalletPhraseDashboardThenLoginToTheSameWallet) {
    // A chain of some height, so that the payment lies some blocks deep.
    electrum.setTip(100, QStringLiteral("00"));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.waitForPage(QStringLiteral("create_pin_welcome_page")));
    EXPECT_EQ(road.root()->firstRoute(), QStringLiteral("/welcome"));
    road.shoot(QStringLiteral("01_welcome"));

    // ---- the PIN, twice, and the success alert ----
    ASSERT_TRUE(road.tap(CreatePinWelcomePage::setPinButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("setup_pin_code_page")));
    road.shoot(QStringLiteral("02_setup_pin"));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* title = road.find<QLabel>(QStringLiteral("pin_code_title"));
        return title && title->text() == SetupPinCodePage::repeatTitle();
    }));
    road.shoot(QStringLiteral("03_setup_pin_again"));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitFor(SetupPinCodePage::successButtonKey()));
    road.shoot(QStringLiteral("04_pin_set_alert"));
    ASSERT_TRUE(road.tap(SetupPinCodePage::successButtonKey()));

    // ---- the biometric page moves on by itself to the wallet set-up page ----
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    const QStringList expectedPages{
        QStringLiteral("create_pin_welcome_page"), QStringLiteral("setup_pin_code_page"),
        QStringLiteral("welcome_biometrics_page"), QStringLiteral("welcome_page")};
    EXPECT_EQ(road.pagesShown(), expectedPages) << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    road.shoot(QStringLiteral("05_wallet_set_up"));

    // ---- a Bitcoin wallet: type, name, its node on the advanced page ----
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    road.shoot(QStringLiteral("06_wallet_type"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    road.shoot(QStringLiteral("07_wallet_name"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
    road.shoot(QStringLiteral("08_advanced_settings"));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_add_custom_node_key")));
    ASSERT_TRUE(road.type(node_row_key::address, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(road.type(node_row_key::port, QString::number(nodePort())));
    road.shoot(QStringLiteral("09_custom_node"));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_continue_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    EXPECT_EQ(serviceRegistry().get<SettingsStore>()->getCurrentNode(WalletType::bitcoin).uriRaw(),
              QStringLiteral("127.0.0.1:%1").arg(nodePort()));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));

    // ---- the phrase, shown and verified ----
    ASSERT_TRUE(road.waitForPage(QStringLiteral("pre_seed_page"), 30000));
    road.shoot(QStringLiteral("10_pre_seed"));
    // The phrase is offered only once all three acknowledgements are ticked.
    EXPECT_EQ(road.find(newui::PreSeedPage::showPhraseButtonKey()), nullptr);
    for (const QString& key : {newui::PreSeedPage::onlyWayKey(), newui::PreSeedPage::writeDownKey(),
                               newui::PreSeedPage::neverShareKey()})
        ASSERT_TRUE(road.tap(key));
    road.shoot(QStringLiteral("10_pre_seed_ticked"));
    ASSERT_TRUE(road.tap(newui::PreSeedPage::showPhraseButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_seed_page")));
    road.shoot(QStringLiteral("11_phrase"));
    EXPECT_EQ(labelText(WalletSeedPage::nameKey()), kName);
    const QStringList phrase = road.shownPhrase();
    ASSERT_EQ(phrase.size(), 12);
    const QString words = phrase.join(QLatin1Char(' '));
    EXPECT_TRUE(qvcommon::bip39::isValidMnemonic(words.toStdString()));
    ASSERT_NE(currentWallet(), nullptr);
    // Compared without printing: a failure must not put the phrase in the log.
    EXPECT_TRUE(currentWallet()->seed() == words) << "the wallet's phrase is not the one shown";
    ASSERT_TRUE(road.tap(WalletSeedPage::verifyButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("seed_verification_page")));
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(road.waitFor(SeedVerificationPage::stepViewKey()));
        road.shoot(QStringLiteral("12_quiz_%1").arg(step + 1));
        ASSERT_TRUE(road.answerQuizStep(phrase));
    }
    ASSERT_TRUE(road.waitFor(SeedVerificationPage::openWalletButtonKey()));
    road.shoot(QStringLiteral("13_verified"));
    // This build has no Lightning: the wallet opens at once, with no user name to set up first.
    EXPECT_EQ(road.find<QAbstractButton>(SeedVerificationPage::openWalletButtonKey())->text(),
              QStringLiteral("Open Wallet"));
    ASSERT_TRUE(road.tap(SeedVerificationPage::openWalletButtonKey()));

    // ---- the dashboard with the phrase's first receive address ----
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    EXPECT_FALSE(road.pagesShown().contains(QStringLiteral("lightning_username_page")))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    const QString address = firstBip84Address(words);
    // The wallet's name in the top bar; its one card in front, in bitcoin, still empty.
    ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kName; }));
    EXPECT_EQ(road.frontCardCurrency(), QStringLiteral("BTC"));
    EXPECT_EQ(road.frontCardBalance(), QStringLiteral("0"));
    EXPECT_EQ(currentWallet()->walletAddresses().address(), address);
    EXPECT_EQ(road.navigator()->depth(), 1) << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    road.shoot(QStringLiteral("14_dashboard"));
    // For scripts/xvfb-road, which looks for it in the runner program's log.
    std::printf("road: address %s script hash %s\n", qPrintable(address), qPrintable(scriptHashOf(address)));
    std::fflush(stdout);
    // The wallet synchronises with the node made on the advanced page and watches its address there
    // (under Xvfb the runner program logs the same request).
    EXPECT_TRUE(test::waitUntil(
        [&] { return isSyncStatus<SyncedSyncStatus>(currentWallet()->syncStatus.get()); }, 30000))
        << currentWallet()->syncStatus.get()->toString().toStdString();
    if (externalNodePort() == 0) {
        bool watched = false;
        for (const auto& request : electrum.requestsFor(QStringLiteral("blockchain.scripthash.subscribe")))
            watched = watched || request.params.first().toString() == scriptHashOf(address);
        EXPECT_TRUE(watched);
    }

    // ---- a payment to the phrase's first address: the front card shows exactly what it brought ----
    ASSERT_TRUE(pay(address));
    EXPECT_TRUE(test::waitUntil([&] { return road.frontCardBalance() == kPaymentShown; }, 30000))
        << road.frontCardBalance().toStdString();
    EXPECT_EQ(road.frontCardCurrency(), QStringLiteral("BTC"));
    // The price service has no address yet: the card's fiat value is unknown, never 0.00.
    EXPECT_EQ(road.fiatTextsShown(), QStringList{QStringLiteral("USD \u2014")});
    road.shoot(QStringLiteral("14b_dashboard_funded"));

    // ---- the price service's address set: another fiat currency is asked of it at once, and the card
    // shows the payment's value ----
    const test::TestCertificate certificate =
        test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
    test::FakeHttpServer::trustInThisProcess(certificate.certificate);
    test::FakePriceService rates;
    rates.useTls(certificate.certificate, certificate.key);
    rates.latestPrice = 40000;
    const auto preferences = serviceRegistry().get<qvprefs::Preferences>();
    preferences->setString(PreferencesKey::priceServiceHost,
                           QStringLiteral("127.0.0.1:") + QString::number(rates.port()));
    preferences->setString(PreferencesKey::priceServiceApiKey, QStringLiteral("road-key"));
    const auto settings = serviceRegistry().get<SettingsStore>();
    reactive::runInAction(
        [&] { settings->fiatCurrency.set(&FiatCurrency::deserialize(QStringLiteral("EUR"))); });
    EXPECT_TRUE(test::waitUntil(
        [&] { return road.fiatTextsShown() == QStringList{QStringLiteral("EUR 493.83")}; }, 30000))
        << road.fiatTextsShown().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(rates.requests.isEmpty());
    EXPECT_EQ(rates.requests.first().target, QByteArray("/v3/rates?base=crypto.BTC&quote=fiat.EUR"));
    EXPECT_EQ(rates.requests.first().headers.value("x-api-key"), QByteArray("road-key"));
    road.shoot(QStringLiteral("14c_dashboard_priced"));
    reactive::runInAction([&] { settings->fiatCurrency.set(&FiatCurrency::usd()); });

    // ---- Backup, from the settings sheet, asks for the PIN even inside the PIN time-out; a wrong one
    // keeps the user out ----
    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("/backup")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(QStringLiteral("1111")));
    ASSERT_TRUE(
        test::waitUntil([&] { return road.labelText(QStringLiteral("message_bar")).contains("Wrong PIN"); }));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitFor(QStringLiteral("backup_page")));
    road.shoot(QStringLiteral("15_backup"));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(road.tap(newui::SettingsMainPage::closeButtonKey()));
    ASSERT_TRUE(
        test::waitUntil([&] { return road.find<QWidget>(QStringLiteral("settings_main_page")) == nullptr; }));
    EXPECT_EQ(road.pageName(), QStringLiteral("new_dashboard_page_key"));

    // ---- the wallet list: its images found, its buttons centred ----
    // The second tab of the dashboard; the home entry brings the home tab back.
    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_wallets_action_button_key")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_list_page")));
    road.shoot(QStringLiteral("17_wallet_list"));
    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_home_action_button_key")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("home_page")));

    // ---- the newer pages: the warning before the keys (the PIN, then the keys), the about page, the
    // asset and fiat pickers, the removal popup and the education sheet ----
    road.navigator()->pushNamed(QStringLiteral("/show_keys_disclaimer"));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("show_keys_disclaimer_page")));
    road.shoot(QStringLiteral("17b_keys_disclaimer"));
    ASSERT_TRUE(road.tap(newui::ShowKeysDisclaimerPage::showKeysButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_keys_page")));
    // Long values stay inside the window with their Copy buttons.
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_keys_page_keys")));
    ASSERT_TRUE(road.noSidewaysOverflow());
    road.shoot(QStringLiteral("16_keys"));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("show_keys_disclaimer_page")));
    ASSERT_TRUE(road.tap(newui::ShowKeysDisclaimerPage::backButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    road.navigator()->pushNamed(QStringLiteral("/about_page"));
    ASSERT_TRUE(test::waitUntil([&] { return road.pageName() == QStringLiteral("about_page"); }));
    road.shoot(QStringLiteral("17c_about"));
    road.press(Qt::Key_Escape);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    {
        using namespace currency_raw;
        const auto c = [](int raw) { return CryptoCurrency::deserialize(raw); };
        CurrencyPickerArgs args;
        args.showStablecoins = true;
        args.selectedCurrency = c(currency_raw::btc);
        args.currencies = {c(currency_raw::btc), c(xmr), c(eth),  c(trx), c(usdterc20),
                           c(usdttrc20),         c(ada), c(dash), c(xlm)};
        QPointer<newui::ModalSheet> sheet = newui::CurrencyPickerSheet::show(road.page(), args);
        ASSERT_TRUE(sheet);
        road.shoot(QStringLiteral("17d_asset_picker"));
        sheet->reject();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
        newui::FiatPickerArgs fiat;
        fiat.selectedFiat = &FiatCurrency::usd();
        fiat.cryptoOption = c(currency_raw::btc);
        sheet = newui::FiatCurrencyPickerSheet::show(road.page(), fiat);
        ASSERT_TRUE(sheet);
        road.shoot(QStringLiteral("17e_fiat_picker"));
        sheet->reject();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
        QPointer<QWidget> popup = newui::showWalletRemovalPopup(road.page(), {currentWallet()->walletInfo()});
        ASSERT_TRUE(popup);
        road.shoot(QStringLiteral("17f_removal_popup"));
        ASSERT_TRUE(road.tap(QStringLiteral("wallet_removal_close_button")));
        ASSERT_TRUE(test::waitUntil([&] { return popup.isNull() || !popup->isVisible(); }));
        newui::EducationContent education;
        education.title = QStringLiteral("Accounts");
        for (int i = 0; i < 2; ++i)
            education.slides.push_back(
                [i] { return newui::educationSlide({new QLabel(QString::number(i + 1))}, false); });
        education.progressLabel = [](int current, int total) {
            return QStringLiteral("%1/%2").arg(current).arg(total);
        };
        education.completionLabel = QStringLiteral("Done");
        sheet = newui::EducationPage::show(road.page(), education, serviceRegistry().get<SettingsStore>());
        ASSERT_TRUE(sheet);
        road.shoot(QStringLiteral("17g_education"));
        ASSERT_TRUE(road.tap(QStringLiteral("education_close_button")));
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
        EXPECT_TRUE(serviceRegistry().get<SettingsStore>()->isEducationDismissed());
    }

    // The settings sheet and the reminder in the run's theme, then once more in the light theme.
    const std::shared_ptr<ThemeStore> themes = serviceRegistry().get<ThemeStore>();
    const MaterialTheme runTheme = themes->currentTheme.get();
    for (const QString& suffix : {QString(), QStringLiteral("_light")}) {
        if (!suffix.isEmpty()) {
            themes->setTheme(ThemeList::lightTheme());
            QApplication::processEvents();
        }
        // ---- the settings sheet: its main page, the wallet's own page, Backup behind the PIN inside the
        // sheet, and the close control ----
        {
            ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
            ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
            QPointer<newui::ModalSheet> sheet =
                newui::ModalSheet::of(road.find<QWidget>(QStringLiteral("settings_main_page")));
            ASSERT_TRUE(sheet);
            const auto settled = [&](const QString& page) {
                return test::waitUntil([&] {
                    auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
                    QWidget* top = modal ? modal->navigator()->currentPage() : nullptr;
                    return top && top->objectName() == page && top->isVisible() && !modal->isSliding();
                });
            };
            ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
            road.shoot(QStringLiteral("17h_settings") + suffix);
            ASSERT_TRUE(road.tap(newui::SettingsMainPage::walletTypeRowKey()));
            ASSERT_TRUE(settled(QStringLiteral("wallet_settings_page")));
            road.shoot(QStringLiteral("17i_wallet_settings") + suffix);
            ASSERT_TRUE(road.tap(newui::WalletSettingsPage::backButtonKey()));
            ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
            ASSERT_TRUE(road.tap(QStringLiteral("/backup")));
            ASSERT_TRUE(settled(QStringLiteral("auth_page")));
            ASSERT_TRUE(road.enterPin(kPin));
            ASSERT_TRUE(settled(QStringLiteral("backup_page")));
            road.shoot(QStringLiteral("17j_settings_backup") + suffix);
            ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
            ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
            ASSERT_TRUE(road.tap(newui::SettingsMainPage::closeButtonKey()));
            ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
            EXPECT_EQ(road.pageName(), QStringLiteral("new_dashboard_page_key"));
        }

        // ---- the seed-backup reminder page and its dismissal's confirmation, left by "Go back" and Escape
        // (the reminder stays on) ----
        newui::pushSeedBackupReminderPage(road.page(), serviceRegistry().get<DashboardViewModel>(),
                                          serviceRegistry().get<AuthService>());
        ASSERT_TRUE(
            test::waitUntil([&] { return road.pageName() == QStringLiteral("seed_backup_reminder_page"); }));
        road.shoot(QStringLiteral("17k_seed_backup_reminder") + suffix);
        ASSERT_TRUE(road.tap(newui::SeedBackupReminderPage::dismissButtonKey()));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("dismiss_seed_verification_page")));
        road.shoot(QStringLiteral("17l_dismiss_reminder") + suffix);
        ASSERT_TRUE(road.tap(QStringLiteral("dismiss_seed_verification_page_back_button_key")));
        ASSERT_TRUE(
            test::waitUntil([&] { return road.pageName() == QStringLiteral("seed_backup_reminder_page"); }));
        road.press(Qt::Key_Escape);
        ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    }
    themes->setTheme(runTheme);

    // ---- a restart: the login page, the PIN, the same wallet ----
    const std::weak_ptr<WalletBase> first = currentWallet();
    ASSERT_TRUE(road.restart());
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    EXPECT_EQ(road.root()->firstRoute(), QStringLiteral("/login"));
    EXPECT_EQ(road.navigator()->depth(), 1);
    road.shoot(QStringLiteral("18_login"));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 30000));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    ASSERT_TRUE(test::waitUntil([&] { return currentWallet() != nullptr; }, 30000));
    EXPECT_TRUE(first.expired()) << "the wallet was opened again from its files";
    EXPECT_EQ(currentWallet()->walletInfo()->name, kName);
    EXPECT_EQ(currentWallet()->type(), WalletType::bitcoin);
    // Compared without printing: a failure must not put the phrase in the log.
    EXPECT_TRUE(currentWallet()->seed() == words) << "the wallet's phrase is not the one shown";
    ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kName; }, 30000));
    EXPECT_EQ(road.frontCardCurrency(), QStringLiteral("BTC"));
    // The payment from before the restart, from the wallet's files and the node.
    EXPECT_TRUE(test::waitUntil([&] { return road.frontCardBalance() == kPaymentShown; }, 30000))
        << road.frontCardBalance().toStdString();
    // The paid address is used: the wallet offers the next one.
    EXPECT_EQ(currentWallet()->walletAddresses().address(), bip84Address(words, {}, 1));
    road.shoot(QStringLiteral("19_dashboard_after_login"));

    // ---- the assets and history half over the funded wallet: two more payments, so that the home shows
    // its three latest entries; the full history sheet and its filters; a transaction's sheet ----
    ASSERT_TRUE(pay(address));
    ASSERT_TRUE(pay(address));
    EXPECT_TRUE(
        test::waitUntil([&] { return road.frontCardBalance() == QStringLiteral("0.03703701"); }, 30000))
        << road.frontCardBalance().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return historyRows() == 3; }, 30000)) << historyRows();
    // Every row can be brought out from under the navigation bar.
    EXPECT_TRUE(road.nothingUnderTheBar());
    road.shoot(QStringLiteral("20_home_history"));
    ASSERT_TRUE(road.tap(QStringLiteral("history_top_bar_key")));
    ASSERT_TRUE(sheetShows(QStringLiteral("history_modal_key")));
    road.shoot(QStringLiteral("21_history_sheet"));
    ASSERT_TRUE(road.tap(QStringLiteral("history_filters_button_key")));
    ASSERT_TRUE(sheetShows(QStringLiteral("history_filters_page")));
    road.shoot(QStringLiteral("22_history_filters"));
    closeSheetOf(road.find(QStringLiteral("history_filters_page")));
    auto* list = road.find<newui::HistoryListView>(QStringLiteral("history_short_list"));
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(sheetShows(QStringLiteral("transaction_details_modal")));
    road.shoot(QStringLiteral("23_transaction_sheet"));
    closeSheetOf(road.find(QStringLiteral("transaction_details_modal")));

    // ---- the asset rows and the asset sheet: a Bitcoin wallet has no Assets tab, so its rows are shown
    // in a sheet of their own over the home's view model, and the coin's row opens its sheet ----
    const auto actions = serviceRegistry().get<newui::HomeActions>();
    ASSERT_NE(actions, nullptr);
    QPointer<newui::ModalSheet> rows =
        newui::showModalSheet(road.page(), [&](newui::ModalSheet&) -> QWidget* {
            return new newui::AssetsSection(serviceRegistry().get<DashboardViewModel>(), actions);
        });
    ASSERT_TRUE(rows);
    ASSERT_TRUE(sheetShows(QStringLiteral("assets_section")));
    road.shoot(QStringLiteral("24_asset_rows"));
    ASSERT_TRUE(road.tap(QStringLiteral("asset_tile_BTC")));
    ASSERT_TRUE(sheetShows(QStringLiteral("asset_details_modal")));
    road.shoot(QStringLiteral("25_asset_sheet"));
    closeSheetOf(road.find(QStringLiteral("asset_details_modal")));
    rows->close();
    ASSERT_TRUE(test::waitUntil([&] { return rows.isNull() || !rows->isVisible(); }));

    // ---- receiving: the home's Receive opens the receive page in a sheet, whose code reads as the
    // wallet's request for its shown address; Addresses opens the list of the wallet's addresses ----
    ASSERT_TRUE(road.tap(newui::CoinActionRow::receiveKey()));
    ASSERT_TRUE(sheetShows(QStringLiteral("new_receive_page")));
    auto* receive = road.find<newui::NewReceivePage>(QStringLiteral("new_receive_page"));
    ASSERT_NE(receive, nullptr);
    const QString shownAddress = currentWallet()->walletAddresses().address();
    ASSERT_TRUE(test::waitUntil(
        [&] { return receive->qrCode() && receive->qrCode()->data().contains(shownAddress); }));
    const auto scanned = test::readQrCode(*receive->qrCode());
    ASSERT_TRUE(scanned.isValid());
    EXPECT_EQ(QString::fromStdString(scanned.text()), receive->viewModel().uri.get());
    road.shoot(QStringLiteral("26_receive"));
    ASSERT_TRUE(road.tap(QStringLiteral("receive_addresses")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("new_addresses_page")));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    auto* addressList = road.find<newui::NewAddressesPage>(QStringLiteral("new_addresses_page"));
    ASSERT_NE(addressList, nullptr);
    bool listed = false;
    for (const auto& item : addressList->shownItems())
        listed = listed || item->address == shownAddress;
    EXPECT_TRUE(listed) << "the shown address is on the list";
    road.shoot(QStringLiteral("27_addresses"));
    closeSheetOf(addressList);

    // ---- sending: the home's Send opens the send page in a sheet, which takes a recipient and an amount
    // and which its close button closes ----
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(sheetShows(QStringLiteral("new_send_page")));
    QPointer<newui::NewSendPage> send = road.find<newui::NewSendPage>(QStringLiteral("new_send_page"));
    ASSERT_FALSE(send.isNull());
    send->addressController(0)->setText(shownAddress);
    send->amountController(0)->setText(QStringLiteral("0.0001"));
    EXPECT_EQ(send->sendViewModel().outputs[0]->address.get(), shownAddress);
    road.shoot(QStringLiteral("28_send"));
    auto* topBar = road.find<newui::ModalTopBar>(QStringLiteral("new_send_page_top_bar"));
    ASSERT_NE(topBar, nullptr);
    auto* close = qobject_cast<QAbstractButton*>(topBar->leadingSlot());
    if (!close)
        close = topBar->leadingSlot()->findChild<QAbstractButton*>();
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return send.isNull() || !send->isVisible(); }))
        << "Close leaves the page";

    // ---- every entry of the settings sheet, the action row, the asset and the transaction sheets: the
    // only dead ends are the routes whose pages are still to come, each shown with its way back ----
    ASSERT_NO_FATAL_FAILURE(test::visitConnectionPages(road, QStringLiteral("bitcoin"),
                                                       {QStringLiteral("enable_mempool_api")}, false));
    test::expectOnlyRoutesToCome(road, kPin, WalletType::bitcoin);
    EXPECT_TRUE(road.startUpErrors().empty());
}

// The same road with the keyboard alone: Tab to a control, Return or Space to press it, keys to type; a
// name of the user's own and a passphrase typed on the advanced page. Return on the phrase page takes the
// page's main action and never puts the phrase on the clipboard.
class KeyboardRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    quint16 m_closedPort = closedPort();
    AppRoad road{AppRoad::loopbackOptions(QString(), m_closedPort)};
};

TEST_F(KeyboardRoadTest, ANamedWalletWithAPassphraseWithoutTheMouse) {
    const QString name = QStringLiteral("Typed by hand");
    const QString passphrase = QStringLiteral("keyboard only");
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.waitForPage(QStringLiteral("create_pin_welcome_page")));
    ASSERT_TRUE(road.tabTo(CreatePinWelcomePage::setPinButtonKey()));
    road.press(Qt::Key_Return);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("setup_pin_code_page")));
    road.typeKeys(kPin);
    ASSERT_TRUE(test::waitUntil(
        [&] { return road.labelText(QStringLiteral("pin_code_title")) == SetupPinCodePage::repeatTitle(); }));
    road.typeKeys(kPin);
    ASSERT_TRUE(road.waitFor(SetupPinCodePage::successButtonKey()));
    road.press(Qt::Key_Return);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    road.press(Qt::Key_Return); // "Create new wallet", the page's main action

    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tabTo(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    road.press(Qt::Key_Space);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.tabTo(QStringLiteral("new_wallet_page_wallet_name_textformfield_key")));
    road.press(Qt::Key_A, Qt::ControlModifier);
    road.typeKeys(name);
    ASSERT_TRUE(road.tabTo(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
    road.press(Qt::Key_Return);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
    ASSERT_TRUE(road.tabTo(QStringLiteral("advanced_privacy_settings_passphrase_key")));
    road.typeKeys(passphrase);
    ASSERT_TRUE(road.tabTo(QStringLiteral("advanced_privacy_settings_confirm_passphrase_key")));
    road.typeKeys(passphrase);
    road.shoot(QStringLiteral("40_keyboard_passphrase"));
    ASSERT_TRUE(road.tabTo(QStringLiteral("advanced_privacy_settings_continue_button_key")));
    road.press(Qt::Key_Return);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.tabTo(QStringLiteral("new_wallet_page_confirm_button_key")));
    road.press(Qt::Key_Return);

    ASSERT_TRUE(road.waitForPage(QStringLiteral("pre_seed_page"), 30000));
    for (const QString& key : {newui::PreSeedPage::onlyWayKey(), newui::PreSeedPage::writeDownKey(),
                               newui::PreSeedPage::neverShareKey()}) {
        ASSERT_TRUE(road.tabTo(key));
        road.press(Qt::Key_Return);
    }
    ASSERT_TRUE(road.tabTo(newui::PreSeedPage::showPhraseButtonKey()));
    road.press(Qt::Key_Return);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_seed_page")));
    const QStringList phrase = road.shownPhrase();
    ASSERT_EQ(phrase.size(), 12);
    const QString words = phrase.join(QLatin1Char(' '));
    QGuiApplication::clipboard()->clear();
    road.press(Qt::Key_Return);
    ASSERT_TRUE(road.waitForPage(QStringLiteral("seed_verification_page")));
    // Compared without printing: a failure must not put the phrase in the log.
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(phrase.front()))
        << "Return on the phrase page put the phrase on the clipboard";
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(road.waitFor(SeedVerificationPage::stepViewKey()));
        static const QRegularExpression ordinal(QStringLiteral("<b>(\\d+)(st|nd|rd|th)</b>"));
        const QString question = road.labelText(QStringLiteral("seed_verification_question"));
        const QRegularExpressionMatch match = ordinal.match(question);
        ASSERT_TRUE(match.hasMatch());
        const int position = match.captured(1).toInt();
        ASSERT_TRUE(position >= 1 && position <= phrase.size());
        ASSERT_TRUE(road.tabTo(SeedVerificationPage::optionKey(phrase.at(position - 1))));
        road.press(Qt::Key_Space);
        ASSERT_TRUE(road.quizMovedOn(question));
    }
    ASSERT_TRUE(road.tabTo(SeedVerificationPage::openWalletButtonKey()));
    road.press(Qt::Key_Return);

    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    // The node of this road never answers: the sync state stands in place of the name.
    ASSERT_TRUE(test::waitUntil([&] { return road.frontCardCurrency() == QStringLiteral("BTC"); }));
    EXPECT_TRUE(road.walletNameShown().isEmpty());
    EXPECT_TRUE(road.find<QWidget>(newui::SyncBar::compactKey()) ||
                road.find<QWidget>(newui::SyncBar::fullKey()));
    EXPECT_EQ(serviceRegistry().get<AppStore>()->wallet.get()->walletInfo()->name, name);
    EXPECT_EQ(serviceRegistry().get<AppStore>()->wallet.get()->walletAddresses().address(),
              firstBip84Address(words, passphrase));
    const auto wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_TRUE(wallet->passphrase() == passphrase) << "the wallet's passphrase is not the one typed";
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
