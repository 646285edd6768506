#include "ui/new/accounts/accounts_education.h"

#include "accounts_test_support.h"
#include "settings/settings_store.h"
#include "ui/new/home/new_home_page.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/settings/education_page.h"

namespace qv::test {
namespace {

using newui::AccountEducationPage;
using newui::AccountsPromo;
using newui::EducationText;

class AccountsEducationTest : public AccountsTest {};

TEST_F(AccountsEducationTest, ThePromotionNamesTheCoinAndItsDismissalOutlivesARestart) {
    bitcoinWallet({{QStringLiteral("Main"), 0}});
    auto* homePage =
        show<newui::NewHomePage>([this](QWidget* parent) { return new newui::NewHomePage(home(), parent); });
    auto* promo = homePage->findChild<AccountsPromo*>(AccountsPromo::key());
    ASSERT_NE(promo, nullptr);
    EXPECT_TRUE(promo->isVisible());
    auto* title = promo->findChild<QLabel*>(QStringLiteral("accounts_home_promo_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Accounts for Bitcoin are here!"));
    // Not on the Lightning card.
    QWidget* slot = homePage->findChild<QWidget*>(newui::NewHomePage::accountsPromoSlotKey());
    ASSERT_NE(slot, nullptr);
    reactive::runInAction([&] { viewModel->lightningMode.set(true); });
    EXPECT_FALSE(slot->isVisible());
    reactive::runInAction([&] { viewModel->lightningMode.set(false); });
    EXPECT_TRUE(promo->isVisible());
    tap(promo->findChild<QWidget*>(AccountsPromo::dismissKey()));
    EXPECT_FALSE(promo->isVisible());
    std::unique_ptr<SettingsStore> restarted = harness.load();
    EXPECT_TRUE(restarted->accountsHomePromoDismissed.get());
}

// The shown promotion names the coin in the new language after a change.
TEST_F(AccountsEducationTest, ThePromotionFollowsALanguageChange) {
    bitcoinWallet({{QStringLiteral("Main"), 0}});
    auto* homePage =
        show<newui::NewHomePage>([this](QWidget* parent) { return new newui::NewHomePage(home(), parent); });
    auto* promo = homePage->findChild<AccountsPromo*>(AccountsPromo::key());
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(englishLeftAfterALanguageChange(*promo), QStringList());
    auto* title = promo->findChild<QLabel*>(QStringLiteral("accounts_home_promo_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), S::current().accounts_home_promo_title(QStringLiteral("Bitcoin")));
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(AccountsEducationTest, ThePromotionShowsTheEducationThenTheAccounts) {
    bitcoinWallet({{QStringLiteral("Main"), 0}});
    auto* homePage =
        show<newui::NewHomePage>([this](QWidget* parent) { return new newui::NewHomePage(home(), parent); });
    auto* promo = homePage->findChild<AccountsPromo*>(AccountsPromo::key());
    ASSERT_NE(promo, nullptr);
    tap(promo->findChild<QWidget*>(AccountsPromo::cardKey()));
    newui::EducationPage* education = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (education = shownWidget<newui::EducationPage>(QString())) != nullptr; }));
    EXPECT_EQ(education->pageCount(), 4);
    education->showPage(3);
    auto* button = education->findChild<newui::NewPrimaryButton*>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitUntil([&] { return button->text() == QStringLiteral("I understand. Continue"); }));
    EXPECT_EQ(AccountEducationPage::progressLabel(4, 4), QStringLiteral("Page 4 of 4"));
    newui::ModalSheet::of(education)->close();
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("wallet_accounts_page")) != nullptr; }));
    EXPECT_TRUE(AccountEducationPage::isDismissed(*settings));
}

TEST_F(AccountsEducationTest, TheRecoveryTitleSetsItsPhraseApartAndATextWithoutItIsPlain) {
    const newui::EducationContent content = AccountEducationPage::content();
    ASSERT_EQ(content.slides.size(), 4u);
    std::unique_ptr<QWidget> slide(content.slides[1]());
    QStringList highlighted;
    for (EducationText* t : slide->findChildren<EducationText*>()) {
        if (t->isHighlighted())
            highlighted << t->runs()[1];
    }
    EXPECT_EQ(highlighted, QStringList{QStringLiteral("Recovery Phrase")});
    EXPECT_TRUE(slide->findChild<QWidget*>(QStringLiteral("accounts-education-recovery-image")) != nullptr);

    EducationText translated(QStringLiteral("Alle Konten kommen aus einer Phrase"),
                             QStringLiteral("Recovery Phrase"));
    EXPECT_FALSE(translated.isHighlighted());
    EXPECT_EQ(translated.text(), QStringLiteral("Alle Konten kommen aus einer Phrase"));
    EducationText marked(QStringLiteral("Shown in the Accounts menu"), QStringLiteral("Accounts"));
    EXPECT_EQ(marked.runs(), (QStringList{QStringLiteral("Shown in the "), QStringLiteral("Accounts"),
                                          QStringLiteral(" menu")}));
    EXPECT_TRUE(marked.text().contains(EducationText::highlightColor().name()));
}

} // namespace
} // namespace qv::test
