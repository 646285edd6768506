// The running application in the tests' pseudo-locale, where every text of the table reads "⟦…⟧": a user
// creates a Bitcoin wallet (the Electrum fake on loopback), backs up its phrase, restores a wallet from a
// phrase, opens receive and sends through the confirmation. Every page and sheet on the way must show no
// English text of the table, which would be a text written into a page instead of read from the table.
// With QV_ROAD_SHOTS set: pseudo_home.png, pseudo_settings.png and pseudo_send.png.

#include "app_core/app_store.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/classic/seed/wallet_seed_page.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/animated_dropdown.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/receive/receive_page.h"
#include "ui/new/send/new_send_page.h"
#include "ui/new/settings/seed_flow_pages.h"
#include "ui/new/settings/settings_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "animations_settled.h"
#include "app_road.h"
#include "electrum/confirmed_payment.h"
#include "electrum/fake_electrum_server.h"
#include "l10n_pseudo_table.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "road_pseudo_locale.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Road");
// A phrase of the BIP-39 test vectors, restored as a user types it.
const QString kPhrase = QStringLiteral(
    "legal winner thank year wave sausage worth useful legal winner thank yellow");

// Every shown label's text, for a failure's message.
QStringList shownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (const QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts << label->text();
    return texts;
}

class PseudoLocaleRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }
    void TearDown() override { l10n::TextTable::setCurrent(S::base()); }

    // Started, and switched to the pseudo-locale as a language change reaches the application: the
    // table made current and every open page told.
    void startInThePseudoLocale() {
        // A chain of some height, so that a payment lies some blocks deep.
        electrum.setTip(100, QStringLiteral("00"));
        // A fee rate for every target the wallet may ask (10 sat/vB), so that a send has a fee.
        for (int blocks = 1; blocks <= 1008; ++blocks)
            electrum.setFeeEstimate(blocks, 0.0001);
        ASSERT_TRUE(road.start());
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        ASSERT_TRUE(S::current().wallet_name().startsWith(QStringLiteral("⟦")));
    }

    // What is shown at `where` has no English text of the table once its texts have settled (pages set
    // some of their texts a moment after they are shown).
    void noEnglishAt(const QString& where) {
        QStringList found;
        const bool clean = waitUntil([&] { return (found = englishOnScreen(userData)).isEmpty(); }, 3000);
        EXPECT_TRUE(clean) << where.toStdString() << " shows English of the table: "
                           << found.join(QStringLiteral("; ")).toStdString();
    }
    void pageShown(const QString& page) {
        ASSERT_TRUE(road.waitForPage(page));
        noEnglishAt(page);
    }
    void sheetShown(const QString& name) {
        ASSERT_TRUE(road.waitFor(name));
        ASSERT_TRUE(waitForAnimationsToEnd());
        noEnglishAt(name);
    }

    // The window, and a sheet's own window where it has one, pictured as `name`.
    void picture(const QString& name, QWidget* sheet = nullptr) const {
        road.shoot(name);
        const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
        if (sheet && !folder.isEmpty() && sheet->window() != road.window()) {
            EXPECT_TRUE(sheet->window()->grab().save(QDir(folder).filePath(name + QStringLiteral("_sheet.png"))));
        }
    }

    void setUpPin() {
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("create_pin_welcome_page")));
        ASSERT_TRUE(road.tap(CreatePinWelcomePage::setPinButtonKey()));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("setup_pin_code_page")));
        ASSERT_TRUE(road.enterPin(kPin));
        ASSERT_TRUE(waitUntil(
            [&] { return road.labelText(QStringLiteral("pin_code_title")) == SetupPinCodePage::repeatTitle(); }));
        noEnglishAt(QStringLiteral("the PIN asked again"));
        ASSERT_TRUE(road.enterPin(kPin));
        ASSERT_TRUE(road.waitFor(SetupPinCodePage::successButtonKey()));
        noEnglishAt(QStringLiteral("the PIN set alert"));
        ASSERT_TRUE(road.tap(SetupPinCodePage::successButtonKey()));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("welcome_page")));
    }

    // The create pages and the phrase's backup pages, each looked at.
    void createWallet() {
        ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("new_wallet_type_page")));
        ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("new_wallet_page")));
        ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
        noEnglishAt(QStringLiteral("new_wallet_page named"));
        ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("pre_seed_page")));
        for (const QString& key : {newui::PreSeedPage::onlyWayKey(), newui::PreSeedPage::writeDownKey(),
                                   newui::PreSeedPage::neverShareKey()})
            ASSERT_TRUE(road.tap(key));
        noEnglishAt(QStringLiteral("pre_seed_page ticked"));
        ASSERT_TRUE(road.tap(newui::PreSeedPage::showPhraseButtonKey()));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("wallet_seed_page")));
        const QStringList phrase = road.shownPhrase();
        ASSERT_EQ(phrase.size(), 12);
        ASSERT_TRUE(road.tap(WalletSeedPage::verifyButtonKey()));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("seed_verification_page")));
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            ASSERT_TRUE(road.waitFor(SeedVerificationPage::stepViewKey()));
            noEnglishAt(QStringLiteral("the phrase quiz"));
            ASSERT_TRUE(road.answerQuizStep(phrase));
        }
        ASSERT_TRUE(road.waitFor(SeedVerificationPage::openWalletButtonKey()));
        noEnglishAt(QStringLiteral("the phrase verified"));
        ASSERT_TRUE(road.tap(SeedVerificationPage::openWalletButtonKey()));
        ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
        ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("new_dashboard_page_key")));
        ASSERT_TRUE(waitUntil([&] { return road.walletNameShown() == kName; }));
        noEnglishAt(QStringLiteral("the home"));
    }

    void startWithAWallet() {
        ASSERT_NO_FATAL_FAILURE(startInThePseudoLocale());
        ASSERT_NO_FATAL_FAILURE(setUpPin());
        ASSERT_NO_FATAL_FAILURE(createWallet());
        const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
        ASSERT_NE(wallet, nullptr);
        address = wallet->walletAddresses().address();
        userData.insert(address);
    }

    // The settings sheet opened from the home, and the row of `route` in it, behind the PIN.
    void openBehindThePin(const QString& route, const QString& page) {
        if (!road.find(QStringLiteral("settings_main_page"))) {
            ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
            ASSERT_NO_FATAL_FAILURE(sheetShown(QStringLiteral("settings_main_page")));
        }
        ASSERT_TRUE(road.tap(route));
        ASSERT_TRUE(waitUntil([&] { return road.find(QStringLiteral("auth_page")) || road.find(page); }));
        if (road.find(QStringLiteral("auth_page"))) {
            noEnglishAt(QStringLiteral("auth_page"));
            ASSERT_TRUE(road.enterPin(kPin));
        }
        ASSERT_TRUE(road.waitFor(page));
        ASSERT_TRUE(waitForAnimationsToEnd());
        noEnglishAt(page);
    }

    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
    QSet<QString> userData{kName};
    QString address;
};

TEST_F(PseudoLocaleRoadTest, CreatingABitcoinWallet) {
    ASSERT_NO_FATAL_FAILURE(startWithAWallet());
    picture(QStringLiteral("pseudo_home"));
    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    ASSERT_NO_FATAL_FAILURE(sheetShown(QStringLiteral("settings_main_page")));
    picture(QStringLiteral("pseudo_settings"), road.find(QStringLiteral("settings_main_page")));
}

TEST_F(PseudoLocaleRoadTest, BackingUpThePhrase) {
    ASSERT_NO_FATAL_FAILURE(startWithAWallet());
    // The phrase again from the settings: the warning before the keys, the PIN, the phrase and keys.
    ASSERT_NO_FATAL_FAILURE(
        openBehindThePin(QStringLiteral("/show_keys_disclaimer"), QStringLiteral("show_keys_disclaimer_page")));
    ASSERT_TRUE(road.tap(newui::ShowKeysDisclaimerPage::showKeysButtonKey()));
    ASSERT_TRUE(waitUntil([&] {
        return road.find(QStringLiteral("auth_page")) || road.find(QStringLiteral("wallet_keys_page"));
    }));
    if (road.find(QStringLiteral("auth_page"))) {
        noEnglishAt(QStringLiteral("auth_page"));
        ASSERT_TRUE(road.enterPin(kPin));
    }
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_keys_page")));
    noEnglishAt(QStringLiteral("wallet_keys_page"));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_keys_page_keys")));
    noEnglishAt(QStringLiteral("wallet_keys_page keys"));
    // Back through the warning to where it was opened from.
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("show_keys_disclaimer_page")));
    ASSERT_TRUE(road.tap(newui::ShowKeysDisclaimerPage::backButtonKey()));
    ASSERT_TRUE(waitUntil([&] { return !road.find(QStringLiteral("show_keys_disclaimer_page")); }));
    // The backup of the whole application, behind the PIN every time.
    ASSERT_NO_FATAL_FAILURE(openBehindThePin(QStringLiteral("/backup"), QStringLiteral("backup_page")));
}

TEST_F(PseudoLocaleRoadTest, RestoringAWalletFromAPhrase) {
    ASSERT_NO_FATAL_FAILURE(startInThePseudoLocale());
    ASSERT_NO_FATAL_FAILURE(setUpPin());
    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")));
    ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("wallet_restore_page")));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"), kName));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"), kPhrase));
    noEnglishAt(QStringLiteral("wallet_restore_page filled"));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_restore_seed_or_key_restore_button_key")));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    ASSERT_NO_FATAL_FAILURE(pageShown(QStringLiteral("new_dashboard_page_key")));
    ASSERT_TRUE(waitUntil([&] { return road.walletNameShown() == kName; }));
    noEnglishAt(QStringLiteral("the restored wallet's home"));
}

TEST_F(PseudoLocaleRoadTest, OpeningReceive) {
    ASSERT_NO_FATAL_FAILURE(startWithAWallet());
    ASSERT_TRUE(road.tap(newui::CoinActionRow::receiveKey()));
    ASSERT_NO_FATAL_FAILURE(sheetShown(QStringLiteral("new_receive_page")));
    auto* receive = road.find<newui::NewReceivePage>(QStringLiteral("new_receive_page"));
    ASSERT_NE(receive, nullptr);
    ASSERT_TRUE(waitUntil([&] { return receive->qrCode() && receive->qrCode()->data().contains(address); }));
    noEnglishAt(QStringLiteral("new_receive_page with its code"));
    // The address types it offers, in a sheet of their own.
    ASSERT_TRUE(road.tap(QStringLiteral("receive_address_type")));
    ASSERT_NO_FATAL_FAILURE(sheetShown(QStringLiteral("receive_address_type_selector")));
}

TEST_F(PseudoLocaleRoadTest, SendingThroughTheConfirmation) {
    ASSERT_NO_FATAL_FAILURE(startWithAWallet());
    ASSERT_TRUE(serveConfirmedPayment(electrum, address, 1234567));
    ASSERT_TRUE(waitUntil([&] { return road.frontCardBalance() == QStringLiteral("0.01234567"); }, 30000))
        << road.frontCardBalance().toStdString();
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_NO_FATAL_FAILURE(sheetShown(QStringLiteral("new_send_page")));
    QPointer<newui::NewSendPage> send = road.find<newui::NewSendPage>(QStringLiteral("new_send_page"));
    ASSERT_FALSE(send.isNull());
    // Back to the wallet's own address: the payment stays on the loopback node.
    const QString amount = QStringLiteral("0.0001");
    userData.insert(amount);
    send->addressController(0)->setText(address);
    send->amountController(0)->setText(amount);
    noEnglishAt(QStringLiteral("new_send_page filled"));
    picture(QStringLiteral("pseudo_send"), send);
    // The fee and the other choices under the advanced settings.
    auto* advanced = send->findChild<newui::AnimatedDropdown*>(QStringLiteral("new_send_page_advanced"));
    ASSERT_NE(advanced, nullptr);
    advanced->toggle();
    ASSERT_TRUE(waitUntil([&] {
        const auto animations = advanced->findChildren<QVariantAnimation*>();
        return advanced->isExpanded() && std::none_of(animations.begin(), animations.end(), [](auto* a) {
                   return a->state() == QAbstractAnimation::Running;
               });
    }));
    noEnglishAt(QStringLiteral("new_send_page's advanced settings"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_send_page_continue")));
    ASSERT_TRUE(waitUntil([&] {
        return road.find(QStringLiteral("auth_page")) || road.find(QStringLiteral("send_confirm_sheet"));
    }));
    if (road.find(QStringLiteral("auth_page"))) {
        ASSERT_TRUE(waitForAnimationsToEnd());
        noEnglishAt(QStringLiteral("auth_page"));
        ASSERT_TRUE(road.enterPin(kPin));
    }
    ASSERT_TRUE(road.waitFor(QStringLiteral("send_confirm_sheet"), 60000));
    newui::ConfirmSwiper* swiper = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            QWidget* sheet = road.find(QStringLiteral("send_confirm_sheet"));
            swiper = sheet ? sheet->findChild<newui::ConfirmSwiper*>() : nullptr;
            return swiper && swiper->isVisible();
        },
        60000)) << shownTexts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(waitForAnimationsToEnd());
    noEnglishAt(QStringLiteral("send_confirm_sheet"));
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    ASSERT_TRUE(road.waitFor(QStringLiteral("transaction_committed_done"), 60000));
    noEnglishAt(QStringLiteral("the committed screen"));
    EXPECT_EQ(electrum.broadcasts.size(), 1);
    ASSERT_TRUE(road.tap(QStringLiteral("transaction_committed_done")));
    ASSERT_TRUE(waitUntil([&] { return send.isNull() || !send->isVisible(); }));
}

} // namespace
} // namespace qv::test
