// The running application in another language, as a user who picked it sees it: the language set in the
// settings store right after start, the PIN, the welcome page and the create pages of a Bitcoin wallet
// (the Electrum fake on loopback), the home, the settings sheet and the send page. Each is pictured
// (lang_<code>_<page>.png) and must need no sideways scrolling, nor show a label shorter than its text's
// lines in the language's typeface; Arabic and Urdu lay the window out right to left, the others left to
// right.

#include "core_services/service_registry.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/send/new_send_page.h"
#include "ui/new/kit/modal_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "animations_settled.h"
#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "wait_until.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");

// The shown labels of `root` whose height is below what their text needs: a fixed height set for the
// Latin design cuts off the taller lines of another script's typeface.
QStringList cutOffLabels(const QWidget* root) {
    QStringList cut;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->minimumSizeHint().height();
        if (label->height() < needed)
            cut << QStringLiteral("\"%1\" (%2) %3 px of %4")
                       .arg(label->text(), label->objectName())
                       .arg(label->height())
                       .arg(needed);
    }
    return cut;
}

class LanguagesRoadTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }
    void TearDown() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    QString code() const { return QString::fromLatin1(GetParam()); }
    QString shot(const char* page) const {
        return QStringLiteral("lang_%1_%2").arg(code(), QLatin1String(page));
    }

    // The window, and a sheet's own window where it has one, pictured; the page needs no sideways scroll
    // and cuts no label off, once its layout has settled.
    void picture(const char* page, QWidget* sheet = nullptr) const {
        EXPECT_TRUE(road.noSidewaysOverflow()) << page;
        const QWidget* window = road.window();
        for (const QWidget* shown : {window, sheet ? static_cast<const QWidget*>(sheet->window()) : window}) {
            QStringList cut;
            EXPECT_TRUE(waitUntil([&] { return (cut = cutOffLabels(shown)).isEmpty(); }, 5000))
                << page << ": " << cut.join(QStringLiteral("; ")).toStdString();
        }
        road.shoot(shot(page));
        const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
        if (sheet && !folder.isEmpty() && sheet->window() != road.window()) {
            EXPECT_TRUE(sheet->window()->grab().save(
                QDir(folder).filePath(shot(page) + QStringLiteral("_sheet.png"))));
        }
    }

    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
};

TEST_P(LanguagesRoadTest, HomeSendSettingsAndCreatePagesInTheLanguage) {
    const S* table = S::forCode(code());
    ASSERT_NE(table, nullptr);
    bool translated = false;
    for (int i = 0; i < S::textKeyCount && !translated; ++i)
        translated = table->translatesText(i);
    if (!translated)
        GTEST_SKIP() << "no " << GetParam() << " table in app/l10n/tables yet";
    ASSERT_TRUE(road.start());
    serviceRegistry().get<SettingsStore>()->languageCode.set(code());
    ASSERT_EQ(S::current().localeCode(), code());
    const bool rightToLeft = code() == u"ar" || code() == u"ur";
    EXPECT_EQ(QGuiApplication::layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_EQ(road.window()->isRightToLeft(), rightToLeft);

    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    picture("01_welcome");
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    picture("02_wallet_type");
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(
        road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), QStringLiteral("Road")));
    picture("03_new_wallet");
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(showAndVerifyPhrase(road, shot("04_phrase")));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    picture("05_home");

    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    // Its keyboard order is the settings road's to check; here its texts are looked at.
    ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(waitForAnimationsToEnd());
    QPointer<newui::ModalSheet> settings =
        newui::ModalSheet::of(road.find(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(settings);
    picture("06_settings", settings);
    settings->close();
    ASSERT_TRUE(waitUntil([&] { return settings.isNull() || !settings->isVisible(); }));

    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(sheetShows(road, QStringLiteral("new_send_page")));
    // An amount keeps its fixed form in every language: typed "0.5" is half a coin, shown as typed.
    auto* send = qobject_cast<newui::NewSendPage*>(road.find(QStringLiteral("new_send_page")));
    ASSERT_NE(send, nullptr);
    QLineEdit* amount = send->amountController(send->selectedOutput());
    ASSERT_NE(amount, nullptr);
    amount->setFocus();
    QTest::keyClicks(amount, QStringLiteral("0.5"));
    EXPECT_EQ(amount->text(), QStringLiteral("0.5"));
    EXPECT_TRUE(waitUntil([&] {
        return send->sendViewModel().outputs[send->selectedOutput()]->cryptoAmount.get() == u"0.5";
    }));
    picture("07_send", road.find(QStringLiteral("new_send_page")));
}

// The languages whose pages are looked at: the right-to-left scripts, the long German compounds, and one
// of each other script the tables use.
INSTANTIATE_TEST_SUITE_P(Languages, LanguagesRoadTest,
                         ::testing::Values("ar", "de", "hi", "hy", "ha", "ja", "my", "ru", "th", "ur",
                                           "yo", "pt_BR"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace qv::test
