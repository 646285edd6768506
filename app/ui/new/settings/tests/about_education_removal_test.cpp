#include "ui/new/settings/about_page.h"
#include "ui/new/settings/education_page.h"
#include "ui/new/settings/settings_routes.h"
#include "ui/new/settings/wallet_removal_popup.h"

#include "settings/preferences_key.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_primary_button.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class OtherPagesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }
    static void tap(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    template <class T = QWidget> T* shown(const QString& name) const { return test::shownWidget<T>(name); }

    test::SettingsHarness harness;
    QWidget window;

private:
    double m_scale = 1;
};

TEST_F(OtherPagesTest, OnlyTheFifthTapOnTheMarkChangesTheTaglineAndTheSiteOpensOutside) {
    std::vector<int> drawnFrom;
    QList<QUrl> opened;
    auto* page = new newui::AboutPage(
        QStringLiteral("5.2.0"), officialWebsite(),
        [&](int count) {
            drawnFrom.push_back(count);
            return 9;
        },
        [&](const QUrl& url) {
            opened.append(url);
            return true;
        },
        &window);
    page->resize(window.size());
    page->show();
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("about_page_version"))->text(),
              QStringLiteral("5.2.0"));
    auto* mark = page->findChild<QWidget*>(newui::AboutPage::logoKey());
    for (int i = 0; i < 4; ++i)
        tap(mark);
    EXPECT_EQ(page->tagline(), QStringLiteral("Payments made easy"));
    EXPECT_TRUE(drawnFrom.empty());
    tap(mark);
    EXPECT_EQ(page->tagline(), QStringLiteral("Warning: up to 4.8% programmed by cats"));
    EXPECT_EQ(drawnFrom, std::vector<int>{11});
    for (int i = 0; i < 3; ++i)
        tap(mark);
    EXPECT_EQ(drawnFrom.size(), 1u);
    EXPECT_EQ(page->tapCount(), 8);

    // The link row shows its own arrow instead of the list's, and opens the site's secure root.
    auto* sections = page->findChild<kit::NewListSections*>();
    ASSERT_NE(sections, nullptr);
    auto* row = sections->row(newui::AboutPage::websiteKey());
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->findChild<QWidget*>(QStringLiteral("about_page_link_arrow")), nullptr);
    tap(row);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().scheme(), QStringLiteral("https"));
    EXPECT_TRUE(opened.front().path().isEmpty());
    EXPECT_FALSE(opened.front().hasQuery());
    EXPECT_FALSE(opened.front().host().isEmpty());

    // A new visit starts over.
    delete page;
    newui::AboutPage again(QStringLiteral("5.2.0"), officialWebsite(), [](int) { return 0; }, {});
    EXPECT_EQ(again.tagline(), QStringLiteral("Payments made easy"));
    EXPECT_EQ(newui::AboutPage::jokes().size(), 11);
}

newui::EducationContent fourSlides() {
    newui::EducationContent content;
    content.title = QStringLiteral("Accounts");
    for (int i = 0; i < 4; ++i)
        content.slides.push_back([i] {
            auto* text = new QLabel(QStringLiteral("Slide %1").arg(i + 1));
            return newui::educationSlide({text}, i % 2 == 0);
        });
    content.progressLabel = [](int current, int total) {
        return QStringLiteral("Page %1 of %2").arg(current).arg(total);
    };
    content.completionLabel = QStringLiteral("I understand. Continue");
    return content;
}

TEST_F(OtherPagesTest, TheEducationMovesOnToItsLastSlideAndClosesOnceStoringItAsSeen) {
    auto settings = std::shared_ptr<SettingsStore>(harness.load());
    EXPECT_FALSE(newui::EducationPage::isDismissed(*settings));
    int closed = 0;
    QPointer<newui::ModalSheet> sheet =
        newui::EducationPage::show(&window, fourSlides(), settings, [&] { ++closed; });
    ASSERT_TRUE(sheet);
    auto* page = sheet->findChild<newui::EducationPage*>();
    ASSERT_NE(page, nullptr);
    auto* button = page->findChild<newui::NewPrimaryButton*>(QStringLiteral("education_continue_button"));
    auto* progress = page->findChild<QWidget*>(QStringLiteral("education_progress"));
    for (int slide = 1; slide <= 3; ++slide) {
        EXPECT_EQ(button->text(), QStringLiteral("Continue")) << slide;
        EXPECT_EQ(progress->accessibleName(), QStringLiteral("Page %1 of 4").arg(slide));
        button->click();
    }
    EXPECT_EQ(page->currentPage(), 3);
    EXPECT_EQ(button->text(), QStringLiteral("I understand. Continue"));
    // Back from the last slide: "Continue" again, and the dot follows.
    page->showPage(2);
    EXPECT_EQ(button->text(), QStringLiteral("Continue"));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("education-dot-2"))->property("current").toBool());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("education-dot-3"))->property("current").toBool());
    page->showPage(3);
    EXPECT_FALSE(settings->isEducationDismissed());
    // The arrow keys turn the pages too, from wherever the focus is in the sheet.
    QApplication::setActiveWindow(sheet.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.data()));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Left);
    EXPECT_EQ(page->currentPage(), 2);
    QTest::keyClick(button, Qt::Key_Right);
    QTest::keyClick(button, Qt::Key_Right); // nothing after the last
    EXPECT_EQ(page->currentPage(), 3);

    // Close and the last button in a row: the sheet closes once, nothing else happens.
    page->findChild<QAbstractButton*>(QStringLiteral("education_close_button"))->click();
    button->click();
    EXPECT_TRUE(page->isCompleted());
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(settings->isEducationDismissed());
    EXPECT_TRUE(harness.prefs->getBool(PreferencesKey::educationDismissedAccounts).value_or(false));
}

TEST_F(OtherPagesTest, ClosingTheEducationOnItsFirstSlideStillStoresItAsSeen) {
    auto settings = std::shared_ptr<SettingsStore>(harness.load());
    QPointer<newui::ModalSheet> sheet = newui::EducationPage::show(&window, fourSlides(), settings);
    ASSERT_TRUE(sheet);
    sheet->reject(); // a tap outside or a drag down
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_TRUE(settings->isEducationDismissed());
}

QList<std::shared_ptr<WalletInfo>> walletsOf(std::initializer_list<std::pair<const char*, WalletType>> list) {
    QList<std::shared_ptr<WalletInfo>> out;
    for (const auto& [name, type] : list)
        out.append(test::walletInfoFor(QString::fromLatin1(name), type));
    return out;
}

TEST_F(OtherPagesTest, TheRemovalPopupNamesEachTypeOnceWithItsReasonAndListsEveryWallet) {
    struct Case {
        QList<std::shared_ptr<WalletInfo>> wallets;
        QString title;
        QString adviceTypes;
        int icons;
        int reasons;
    } cases[] = {
        {walletsOf({{"Z one", WalletType::zano}, {"Z two", WalletType::zano}}),
         QStringLiteral("Support for Zano will soon be removed"), QStringLiteral("another Zano wallet"), 1,
         1},
        {walletsOf({{"Z", WalletType::zano}, {"M", WalletType::monero}, {"Z again", WalletType::zano}}),
         QStringLiteral("Support for Zano, Monero will soon be removed"),
         QStringLiteral("another Zano/Monero wallet"), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QPointer<QWidget> dialog = newui::showWalletRemovalPopup(&window, c.wallets);
        ASSERT_TRUE(dialog);
        auto* popup = dialog->findChild<newui::WalletRemovalPopup*>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("wallet_removal_title"))->text(), c.title);
        const QString reasons = popup->findChild<QLabel*>(QStringLiteral("wallet_removal_reasons"))->text();
        EXPECT_EQ(reasons.split(QStringLiteral("\n\n")).size(), c.reasons);
        EXPECT_TRUE(reasons.startsWith(QStringLiteral("While we have loved supporting Zano")));
        auto* advice = popup->findChild<QLabel*>(QStringLiteral("wallet_removal_advice"));
        EXPECT_TRUE(advice->text().contains(c.adviceTypes)) << advice->text().toStdString();
        EXPECT_EQ(advice->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF312938));
        int icons = 0;
        for (QWidget* w : popup->findChildren<QWidget*>()) {
            if (w->objectName().startsWith(QStringLiteral("wallet_removal_icon_")))
                ++icons;
        }
        EXPECT_EQ(icons, c.icons);
        auto* list = popup->findChild<kit::NewListSections*>();
        for (const auto& wallet : c.wallets) {
            auto* row = qobject_cast<kit::ListItemRegularRowWidget*>(list->row(wallet->name));
            ASSERT_NE(row, nullptr) << wallet->name.toStdString();
            EXPECT_EQ(row->titleText(), wallet->name);
            tap(row); // rows do nothing
        }
        EXPECT_TRUE(dialog && dialog->isVisible());
        tap(popup->findChild<QWidget*>(QStringLiteral("wallet_removal_close_button")));
        ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    }
    EXPECT_FALSE(newui::WalletRemovalPopup::deprecationReasonForType(WalletType::monero));
}

// The popup open when the language changes shows its title, reason, advice and button in the new
// language; the wallets listed stay as named.
TEST_F(OtherPagesTest, TheOpenRemovalPopupFollowsALanguageChange) {
    QPointer<QWidget> dialog = newui::showWalletRemovalPopup(
        &window, walletsOf({{"Z one", WalletType::zano}, {"M", WalletType::monero}}));
    ASSERT_TRUE(dialog);
    auto* popup = dialog->findChild<newui::WalletRemovalPopup*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(l10n::englishTextsShownIn(*popup).isEmpty());
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*popup), QStringList());
    const auto text = [&](const char* name) { return popup->findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(text("wallet_removal_title"), S::current().support_will_soon_be_removed(QStringLiteral("Zano, Monero")));
    EXPECT_EQ(text("wallet_removal_reasons"), S::current().zano_removal_reason());
    EXPECT_EQ(text("wallet_removal_advice"), S::current().make_sure_you_migrated(QStringLiteral("Zano/Monero")));
    auto* list = popup->findChild<kit::NewListSections*>();
    EXPECT_EQ(qobject_cast<kit::ListItemRegularRowWidget*>(list->row(QStringLiteral("Z one")))->titleText(),
              QStringLiteral("Z one"));
    l10n::TextTable::setCurrent(S::base());
    tap(popup->findChild<QWidget*>(QStringLiteral("wallet_removal_close_button")));
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

} // namespace
} // namespace qv
