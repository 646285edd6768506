#include "ui/new/lightning/lightning_routes.h"
#include "ui/new/lightning/lightning_username_page.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "proxy_doubles.h"
#include "qstring_printer.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "ui/classic/seed/seed_flow.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const bool kDoubles = [] {
    registerProxyDoubles({WalletType::bitcoin});
    return true;
}();

class LightningUsernamePageTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        *bitcoinDouble() = BitcoinProxyDouble();
        bitcoinDouble()->lightningUsername = QStringLiteral("alice");
        registry.registerFactory<LightningUsernameBloc>([this] {
            return LightningUsernameBloc::create(wallet, QStringLiteral("ln.example"),
                                                 [this](QString address) -> QCoro::Task<bool> {
                                                     asked << address;
                                                     co_return address.startsWith(QStringLiteral("bob@"));
                                                 });
        });
        registry.registerSingleton<ThemeStore>(std::shared_ptr<ThemeStore>(&store, [](ThemeStore*) {}));
        std::vector<RouteEntry> routes = newLightningRoutes();
        routes.push_back(blankPageRoute(QStringLiteral("/first")));
        routes.push_back(blankPageRoute(QStringLiteral("/middle")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = showNavigator(window, *table, {420, 800}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }
    newui::LightningUsernamePage* open(bool isSetup) {
        navigator->pushNamed(QStringLiteral("/middle"));
        navigator->pushNamed(QStringLiteral("/lightning_username_page"), isSetup);
        newui::LightningUsernamePage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<newui::LightningUsernamePage*>(navigator->currentPage());
            return page && page->isVisible();
        }));
        return page;
    }
    template <class T = QWidget> T* find(const QString& name) const {
        return navigator->currentPage()->findChild<T*>(name);
    }
    QString status() const { return find<QLabel>(newui::LightningUsernamePage::statusKey())->text(); }
    QString statusColour() const {
        return find<QLabel>(newui::LightningUsernamePage::statusKey())->styleSheet();
    }
    newui::NewPrimaryButton* mainButton() const {
        return find<newui::NewPrimaryButton>(newui::LightningUsernamePage::mainButtonKey());
    }
    void type(const QString& text) {
        QLineEdit* field = find<QLineEdit>(newui::LightningUsernamePage::fieldKey());
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        QApplication::processEvents();
    }
    bool showsOnlyBelowFirst(const QString& pageName) {
        return navigator->depth() == 2 && navigator->currentPage()->objectName() == pageName;
    }
    // Every shown label lies inside the window with its whole text; the picture goes to SHOTS_DIR.
    void picture(const QString& name) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        for (QLabel* label : navigator->currentPage()->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&window) || label->text().isEmpty())
                continue;
            const QRect box(label->mapTo(&window, QPoint(0, 0)), label->size());
            EXPECT_TRUE(window.rect().contains(box))
                << name.toStdString() << ": " << label->objectName().toStdString();
            if (!label->wordWrap() && label->textFormat() != Qt::RichText) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                          label->contentsRect().width() + 1)
                    << name.toStdString() << ": " << label->objectName().toStdString() << " cut";
            }
        }
        const QImage image = window.grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("lightning_%1.png").arg(name))));
        }
    }

    std::shared_ptr<StubWallet> wallet =
        std::make_shared<StubWallet>(walletInfoFor(QStringLiteral("btc"), WalletType::bitcoin), nullptr,
                                     WalletType::bitcoin, std::nullopt);
    QStringList asked;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    double m_scale = 1;
};

// The set-up step: the editor at once, each typed name checked, Confirm only for a free one; the saved
// name returns to the first route.
TEST_F(LightningUsernamePageTest, TheSetUpStepChecksTypedNamesAndReturnsToTheFirstRouteOnceSaved) {
    for (const auto& [theme, suffix] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        SCOPED_TRACE(suffix);
        useTheme(theme);
        auto* page = open(true);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isEditMode());
        EXPECT_TRUE(find(newui::LightningUsernamePage::skipButtonKey())->isVisible());
        EXPECT_TRUE(find(QStringLiteral("lightning_username_desc"))->isVisible());
        EXPECT_TRUE(find<QLineEdit>(newui::LightningUsernamePage::fieldKey())->text().isEmpty());
        EXPECT_TRUE(mainButton()->isDisabledState());
        picture(QStringLiteral("setup_") + suffix);

        type(QStringLiteral("Bad"));
        EXPECT_EQ(status(), QStringLiteral("Usernames must only contain a-z, 0-9, -  _  ."));
        EXPECT_TRUE(statusColour().contains(newui::themeColor(kit::ColorRole::error).name()));
        EXPECT_TRUE(mainButton()->isDisabledState());
        picture(QStringLiteral("setup_error_") + suffix);
        type(QStringLiteral("alice"));
        EXPECT_EQ(status(), QStringLiteral("This is already your username!"));
        EXPECT_TRUE(statusColour().contains(QStringLiteral("#12a439")));
        EXPECT_TRUE(mainButton()->isDisabledState());
        type(QStringLiteral("bob"));
        EXPECT_EQ(status(), QStringLiteral("This username is not available."));
        type(QStringLiteral("carol"));
        EXPECT_EQ(status(), QStringLiteral("\u2713 Username Available"));
        EXPECT_TRUE(statusColour().contains(QStringLiteral("#12a439")));
        EXPECT_FALSE(mainButton()->isDisabledState());
        picture(QStringLiteral("setup_available_") + suffix);

        QTest::mouseClick(mainButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        EXPECT_EQ(bitcoinDouble()->registeredUsernames.back(), QStringLiteral("carol"));
        bitcoinDouble()->lightningUsername = QStringLiteral("alice");
    }
}

// Open as the set-up step, the page shows every text in the new language after a change.
TEST_F(LightningUsernamePageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    newui::LightningUsernamePage* page = open(true);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(LightningUsernamePageTest, SkipReturnsToTheFirstRouteAndAFailedSaveKeepsThePage) {
    open(true);
    type(QStringLiteral("carol"));
    bitcoinDouble()->lightningRegistrationFailure =
        std::make_exception_ptr(std::runtime_error("server: name already taken"));
    QTest::mouseClick(mainButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return status() == QStringLiteral("This username is not available."); }));
    EXPECT_TRUE(mainButton()->isDisabledState());
    EXPECT_EQ(find<QLineEdit>(newui::LightningUsernamePage::fieldKey())->text(), QStringLiteral("carol"));
    EXPECT_EQ(navigator->depth(), 3);

    QTest::mouseClick(find<QAbstractButton>(newui::LightningUsernamePage::skipButtonKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
}

// From the settings: the current name first, then the editor starting from it; a save closes only the page.
TEST_F(LightningUsernamePageTest, FromTheSettingsTheNameIsShownThenChanged) {
    for (const auto& [theme, suffix] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        SCOPED_TRACE(suffix);
        useTheme(theme);
        auto* page = open(false);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->isEditMode());
        EXPECT_EQ(find(newui::LightningUsernamePage::skipButtonKey()), nullptr);
        const auto* name = find<QLabel>(QStringLiteral("lightning_username_info_name"));
        EXPECT_TRUE(name->isVisible());
        EXPECT_TRUE(name->text().startsWith(QStringLiteral("alice<span"))) << name->text().toStdString();
        EXPECT_TRUE(name->text().contains(QStringLiteral("@ln.example")));
        EXPECT_EQ(mainButton()->text(), QStringLiteral("Change Username"));
        EXPECT_FALSE(mainButton()->isDisabledState());
        picture(QStringLiteral("info_") + suffix);

        QTest::mouseClick(mainButton(), Qt::LeftButton);
        ASSERT_TRUE(page->isEditMode());
        EXPECT_EQ(find<QLineEdit>(newui::LightningUsernamePage::fieldKey())->text(), QStringLiteral("alice"));
        EXPECT_EQ(mainButton()->text(), QStringLiteral("Confirm"));
        EXPECT_TRUE(mainButton()->isDisabledState());
        EXPECT_TRUE(asked.isEmpty()) << "a name put in by the page is not a typed one";
        picture(QStringLiteral("editor_") + suffix);

        type(QStringLiteral("dave"));
        QTest::mouseClick(mainButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return showsOnlyBelowFirst(QStringLiteral("blank_page_/middle")) || navigator->depth() == 2;
        }));
        EXPECT_EQ(bitcoinDouble()->lightningUsername, QStringLiteral("dave"));
        navigator->popUntil([](const PageRoute&) { return false; });
        bitcoinDouble()->lightningUsername = QStringLiteral("alice");
        asked.clear();
    }
}

TEST_F(LightningUsernamePageTest, TheRandomNameIsWordsAndANumberAndIsChecked) {
    auto* page = open(true);
    static const QRegularExpression pattern(QStringLiteral("^[a-z]+[0-9]{1,4}$"));
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(find<QToolButton>(newui::LightningUsernamePage::randomizeKey()), Qt::LeftButton);
        const QString name = page->field()->text();
        EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
        // The number has no leading zero (0 itself stands alone).
        const QString number = name.mid(name.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
        EXPECT_TRUE(number == QStringLiteral("0") || !number.startsWith(QLatin1Char('0')))
            << name.toStdString();
        ASSERT_TRUE(waitUntil([&] { return status() == QStringLiteral("\u2713 Username Available"); }))
            << name.toStdString();
        EXPECT_EQ(asked.back(), name + QStringLiteral("@ln.example"));
    }
}

// After a new wallet's phrase: a Bitcoin wallet meets its user name's set-up step over the first route
// only, where the build has Lightning; other wallets, and every wallet of a build without it, go straight
// back to the first route.
TEST_F(LightningUsernamePageTest, TheSeedFlowOpensTheSetUpStepForBitcoinOnly) {
    navigator->pushNamed(QStringLiteral("/middle"));
    navigator->pushNamed(QStringLiteral("/middle"));
    openWalletAfterSeedFlow(navigator->currentPage(), WalletType::dogecoin);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));

    bitcoinDouble()->lightningAvailable = false;
    navigator->pushNamed(QStringLiteral("/middle"));
    navigator->pushNamed(QStringLiteral("/middle"));
    openWalletAfterSeedFlow(navigator->currentPage(), WalletType::bitcoin);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_FALSE(qobject_cast<newui::LightningUsernamePage*>(navigator->currentPage()));
    bitcoinDouble()->lightningAvailable = true;

    navigator->pushNamed(QStringLiteral("/middle"));
    navigator->pushNamed(QStringLiteral("/middle"));
    openWalletAfterSeedFlow(navigator->currentPage(), WalletType::bitcoin);
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<newui::LightningUsernamePage*>(navigator->currentPage()) != nullptr; }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(qobject_cast<newui::LightningUsernamePage*>(navigator->currentPage())->isEditMode());
}

} // namespace
} // namespace qv::test
