#include "ui/new/accounts/hidden_accounts_page.h"

#include "accounts_test_support.h"
#include "alert_language_test_support.h"
#include "core/balance_card_style_settings.h"
#include "ui/new/accounts/account_summaries.h"

namespace qv::test {
namespace {

using newui::HiddenAccountsPage;

class HiddenAccountsPageTest : public AccountsTest {
protected:
    HiddenAccountsPage* build() {
        auto* page = show<HiddenAccountsPage>(
            [this](QWidget* parent) { return new HiddenAccountsPage(accounts, viewModel, parent); });
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    // Accounts 0 to 3: 1 and 3 archived; the balance of each given.
    void archive(const std::vector<int>& hidden) {
        CardOrderMap visible;
        int position = 0;
        for (const AccountListItem& a : accounts->items.get()) {
            if (std::find(hidden.begin(), hidden.end(), a.id) == hidden.end())
                visible.emplace_back(a.id, position++);
        }
        BalanceCardStyleSettings::setVisibleOrder(walletId(), visible);
        for (int id : hidden) {
            BalanceCardStyleSettings row;
            row.walletInfoId = walletId();
            row.accountIndex = id;
            if (const auto stored = BalanceCardStyleSettings::get(walletId(), id))
                row = *stored;
            row.hidden = true;
            row.insert();
        }
    }
    static QStringList texts(QWidget* section) {
        QStringList out;
        for (QLabel* l : section->findChildren<QLabel*>())
            out << l->text();
        return out;
    }
};

TEST_F(HiddenAccountsPageTest, WithoutArchivedAccountsTheEmptyViewTellsWhereTheyWouldBe) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QStringLiteral("Savings"), 0}});
    HiddenAccountsPage* page = build();
    QWidget* empty = page->findChild<QWidget*>(HiddenAccountsPage::emptyViewKey());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(texts(empty).contains(QStringLiteral("No Archived Accounts")));
    EXPECT_TRUE(texts(empty).contains(QStringLiteral("When you Archive an Account, it will show up here")));
}

// The open archive, empty and with both groups, shows every text in the new language after a change.
TEST_F(HiddenAccountsPageTest, AnOpenArchiveShowsItsTextsInANewLanguage) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QStringLiteral("Savings"), 0}});
    EXPECT_EQ(englishLeftAfterALanguageChange(*build()), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(HiddenAccountsPageTest, ArchivedAccountsAreGroupedIntoFundedAndEmptyOnes) {
    struct Case {
        std::vector<int> hidden;
        bool funded;
        bool empty;
    };
    for (const Case& c : {Case{{1}, true, false}, Case{{2}, false, true}, Case{{1, 2, 3}, true, true}}) {
        SCOPED_TRACE(c.hidden.size());
        bitcoinWallet({{QStringLiteral("Main"), 0},
                       {QStringLiteral("Savings"), 7000},
                       {QStringLiteral(" "), 0},
                       {QStringLiteral("Old"), 0}});
        archive(c.hidden);
        HiddenAccountsPage* page = build();
        QWidget* funded = page->findChild<QWidget*>(HiddenAccountsPage::fundedSectionKey());
        QWidget* empty = page->findChild<QWidget*>(HiddenAccountsPage::emptySectionKey());
        EXPECT_EQ(funded != nullptr, c.funded);
        EXPECT_EQ(empty != nullptr, c.empty);
        if (funded) {
            EXPECT_TRUE(texts(funded).contains(QStringLiteral("Unarchive an account to access its funds")));
            EXPECT_NE(funded->findChild<QLabel*>(QStringLiteral("archived_account_balance")), nullptr);
        }
        if (empty) {
            EXPECT_TRUE(texts(empty).contains(QStringLiteral("Empty Accounts")));
            EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("archive_section_subtitle")), nullptr);
            if (std::find(c.hidden.begin(), c.hidden.end(), 2) != c.hidden.end()) {
                EXPECT_EQ(empty->findChild<QWidget*>(HiddenAccountsPage::rowKey(2))->accessibleName(),
                          QStringLiteral("3. Unnamed Account"));
            }
        }
        closeAll();
    }
}

TEST_F(HiddenAccountsPageTest, UnarchivingBringsTheAccountBackAsTheSelectedFrontCard) {
    bitcoinWallet(
        {{QStringLiteral("Main"), 0}, {QStringLiteral("Savings"), 7000}, {QStringLiteral("Trip"), 0}});
    archive({1});
    HiddenAccountsPage* page = build();
    ASSERT_EQ(page->archived().size(), 1u);
    tap(page->findChild<QWidget*>(HiddenAccountsPage::rowKey(1)));
    ASSERT_TRUE(waitUntil([] { return shownWidget(HiddenAccountsPage::unarchiveAlertKey()) != nullptr; }));
    EXPECT_EQ(alertTitle(HiddenAccountsPage::unarchiveAlertKey()), QStringLiteral("Unarchive this account?"));
    EXPECT_NE(shownWidget(newui::AccountFundsSummary::key()), nullptr) << "funded: its funds are shown";
    EXPECT_EQ(test::englishLeftOnTheAlertOf(shownWidget(newui::AccountFundsSummary::key())),
              QStringList()); // open while the language changes
    // Cancel leaves the row as it was.
    pressAlertButton(HiddenAccountsPage::unarchiveAlertKey(), false);
    ASSERT_TRUE(waitUntil([] { return shownWidget(HiddenAccountsPage::unarchiveAlertKey()) == nullptr; }));
    EXPECT_TRUE(page->unarchiving().empty());
    EXPECT_FALSE(page->findChild<QWidget*>(HiddenAccountsPage::rowKey(1))->property("busy").toBool());
    EXPECT_TRUE(accounts->selections.empty());

    tap(page->findChild<QWidget*>(HiddenAccountsPage::rowKey(1)));
    ASSERT_TRUE(waitUntil([] { return shownWidget(HiddenAccountsPage::unarchiveAlertKey()) != nullptr; }));
    pressAlertButton(HiddenAccountsPage::unarchiveAlertKey(), true);
    ASSERT_TRUE(waitUntil([&] { return page->archived().empty() && page->unarchiving().empty(); }));
    EXPECT_EQ(accounts->selectedAccount()->id, 1);
    const auto row = BalanceCardStyleSettings::get(walletId(), 1);
    EXPECT_FALSE(row->hidden);
    EXPECT_EQ(row->cardOrder, 2) << "the front card";
    EXPECT_NE(page->findChild<QWidget*>(HiddenAccountsPage::emptyViewKey()), nullptr);
}

} // namespace
} // namespace qv::test
