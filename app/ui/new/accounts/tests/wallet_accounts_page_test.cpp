#include "ui/new/accounts/wallet_accounts_page.h"

#include "accounts_test_support.h"
#include "alert_language_test_support.h"
#include "core/balance_card_style_settings.h"
#include "ui/classic/lifecycle_dialogs/account_creation_modal.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/accounts/card_customizer.h"
#include "ui/new/accounts/hidden_accounts_page.h"

namespace qv::test {
namespace {

using newui::CardCustomizer;
using newui::WalletAccountsPage;

class WalletAccountsPageTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        // The education was seen: the page opens straight on its cards.
        settings->dismissEducation();
    }
    WalletAccountsPage* build() {
        auto* made = show<QWidget>([this](QWidget* parent) {
            return buildRegisteredPage(registry, QStringLiteral("WalletAccountsPage"), viewModel,
                                       std::nullopt, parent);
        });
        auto* page = qobject_cast<WalletAccountsPage*>(made);
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        }
        return page;
    }
    static std::vector<int> order(const WalletAccountsPage& page) {
        std::vector<int> ids;
        for (const auto& c : page.cards())
            ids.push_back(c.account.id);
        return ids;
    }
    void storeOrder(const std::vector<int>& ids) {
        CardOrderMap map;
        for (std::size_t i = 0; i < ids.size(); ++i)
            map.emplace_back(ids[i], int(i));
        BalanceCardStyleSettings::setOrder(walletId(), map);
    }
    std::vector<std::pair<QString, qint64>> three() {
        return {{QStringLiteral("Main"), 0}, {QStringLiteral("  "), 0}, {QStringLiteral(" Trip "), 5000}};
    }
};

TEST_F(WalletAccountsPageTest, CardsFollowTheStoredOrderAndTheFrontCardIsTheSelectedOne) {
    bitcoinWallet(three(), 2);
    storeOrder({1, 0, 2});
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(order(*page), (std::vector<int>{1, 0, 2}));
    const auto& cards = page->cards();
    EXPECT_EQ(cards[0].card.title, QStringLiteral("2. Unnamed Account"));
    EXPECT_EQ(cards[2].card.title, QStringLiteral("3.  Trip ")) << "a label is shown as stored";
    EXPECT_TRUE(cards[2].card.isSelected);
    EXPECT_TRUE(cards[2].card.onMenuTap);
    EXPECT_FALSE(cards[0].card.isSelected || cards[0].card.onMenuTap);
    EXPECT_EQ(cards[2].card.shownAssetText(), QStringLiteral("BTC"));
    EXPECT_TRUE(page->stack()->isVisible());
    EXPECT_TRUE(shownWidget(WalletAccountsPage::hintKey()) != nullptr);
}

// The open page shows every text in the new language after a change.
TEST_F(WalletAccountsPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    bitcoinWallet(three(), 2);
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(englishLeftAfterALanguageChange(*page), QStringList());
    EXPECT_TRUE(shownWidget(WalletAccountsPage::hintKey()) != nullptr);
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(WalletAccountsPageTest, OpeningBringsTheSelectedAccountToTheFrontAndStoresTheOrder) {
    bitcoinWallet(three(), 0);
    storeOrder({0, 1, 2});
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return order(*page) == std::vector<int>{1, 2, 0}; }));
    ASSERT_TRUE(waitUntil([&] { return BalanceCardStyleSettings::get(walletId(), 0)->cardOrder == 2; }));
    EXPECT_EQ(BalanceCardStyleSettings::get(walletId(), 1)->cardOrder, 0);
}

TEST_F(WalletAccountsPageTest, MovingACardToOrFromTheFrontSelectsTheNewFrontAccount) {
    struct Case {
        int from;
        int to;
        std::vector<int> order;
        std::vector<int> selections;
    };
    for (const Case& c :
         {Case{0, 3, {1, 2, 0}, {0}}, Case{1, 0, {1, 0, 2}, {}}, Case{2, 0, {2, 0, 1}, {1}}}) {
        SCOPED_TRACE(c.from * 10 + c.to);
        bitcoinWallet(three(), 2);
        storeOrder({0, 1, 2});
        WalletAccountsPage* page = build();
        ASSERT_NE(page, nullptr);
        accounts->selections.clear();
        page->reorder(c.from, c.to);
        EXPECT_EQ(order(*page), c.order);
        EXPECT_EQ(accounts->selections, c.selections);
        EXPECT_TRUE(page->cards().back().card.isSelected);
        closeAll();
    }
}

TEST_F(WalletAccountsPageTest, ATapBringsACardForwardAndADragMovesIt) {
    bitcoinWallet(three(), 2);
    storeOrder({0, 1, 2});
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    tap(page->stack()->cardAt(0));
    EXPECT_EQ(order(*page), (std::vector<int>{1, 2, 0}));
    // The card now at the front dragged to the back.
    newui::BalanceCard* front = page->stack()->cardAt(2);
    ASSERT_NE(front, nullptr);
    const QPoint start = front->rect().center();
    QTest::mousePress(front, Qt::LeftButton, {}, start);
    for (int dy = 10; dy <= 200; dy += 10)
        QTest::mouseMove(front, start - QPoint(0, dy));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start - QPoint(0, 200)),
                        front->mapToGlobal(QPointF(start - QPoint(0, 200))), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(front, &release);
    EXPECT_EQ(order(*page), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(accounts->selections.back(), 2);
}

TEST_F(WalletAccountsPageTest, OneAccountCannotBeArchivedAndTwoCanWithTheOneBehindSelectedAfter) {
    bitcoinWallet({{QStringLiteral("Main"), 0}});
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    ExceptionHandler::runGuarded(page->openCardCustomizer());
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::key()) != nullptr; }));
    EXPECT_EQ(shownWidget(CardCustomizer::archiveRowKey()), nullptr);
    navigator->pop();
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::key()) == nullptr; }));
    closeAll();

    bitcoinWallet(three(), 2);
    storeOrder({0, 1, 2});
    page = build();
    ASSERT_NE(page, nullptr);
    ExceptionHandler::runGuarded(page->openCardCustomizer());
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveRowKey()) != nullptr; }));
    tap(shownWidget(CardCustomizer::archiveRowKey()));
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) != nullptr; }));
    pressAlertButton(CardCustomizer::archiveAlertKey(), true);
    ASSERT_TRUE(waitUntil([&] { return order(*page) == std::vector<int>{0, 1}; }));
    EXPECT_EQ(accounts->selectedAccount()->id, 1);
    EXPECT_TRUE(page->hasArchived());
    EXPECT_TRUE(BalanceCardStyleSettings::get(walletId(), 2)->hidden);
}

TEST_F(WalletAccountsPageTest, ANewAccountBecomesTheFrontCardAndTheSelectedAccount) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QStringLiteral("Savings"), 0}}, 1);
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    tap(page->findChild<QWidget*>(WalletAccountsPage::addAccountKey()));
    ASSERT_TRUE(waitUntil([] { return shownWidget<AccountCreationModal>(QString()) != nullptr; }));
    auto* modal = shownWidget<AccountCreationModal>(QString());
    auto* name = modal->findChild<QLineEdit*>(AccountCreationModal::nameFieldKey());
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Holiday"));
    tap(modal->findChild<QWidget*>(AccountCreationModal::continueButtonKey()));
    ASSERT_TRUE(waitUntil([&] { return order(*page).size() == 3 && order(*page).back() == 2; }));
    EXPECT_EQ(page->cards().back().card.title, QStringLiteral("3. Holiday"));
    EXPECT_TRUE(waitUntil([&] { return accounts->selectedAccount()->id == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto row = BalanceCardStyleSettings::get(walletId(), 2);
        return row && row->cardOrder == 2;
    }));
}

TEST_F(WalletAccountsPageTest, ManagingWaitsForASyncedWalletButReorderingDoesNot) {
    auto w = bitcoinWallet(three(), 2);
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    w->setStatus(std::make_shared<SyncingSyncStatus>(100, 0.5));
    tap(page->findChild<QWidget*>(WalletAccountsPage::addAccountKey()));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("wallet_is_syncing_alert")) != nullptr; }));
    EXPECT_EQ(alertTitle(QStringLiteral("wallet_is_syncing_alert")), QStringLiteral("The wallet is syncing"));
    EXPECT_EQ(shownWidget<AccountCreationModal>(QString()), nullptr);
    page->reorder(0, 3);
    EXPECT_EQ(order(*page).back(), 0);
}

// The refusal while syncing, reached from adding an account and from the front card's menu, takes a
// language change while it is open.
TEST_F(WalletAccountsPageTest, TheSyncingRefusalFollowsALanguageChangeWhileOpen) {
    auto w = bitcoinWallet(three(), 2);
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    w->setStatus(std::make_shared<SyncingSyncStatus>(100, 0.5));
    const struct {
        const char* how;
        std::function<void()> open;
    } cases[] = {
        {"adding an account", [&] { tap(page->findChild<QWidget*>(WalletAccountsPage::addAccountKey())); }},
        {"the front card's menu", [&] { page->cards().back().card.onMenuTap(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.open();
        EXPECT_TRUE(alertFollowsALanguageChange(window, "wallet_is_syncing_alert"));
        EXPECT_TRUE(test::pressAlertButton(window, "wallet_is_syncing_alert",
                                           "wallet_is_syncing_alert_ok_button_key"));
        EXPECT_TRUE(
            waitUntil([] { return shownWidget(QStringLiteral("wallet_is_syncing_alert")) == nullptr; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WalletAccountsPageTest, SwitchingMultipleAccountsOffHidesTheHintTheArchiveAndTheCards) {
    bitcoinWallet(three(), 2);
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    QWidget* toggle = page->findChild<QWidget*>(WalletAccountsPage::toggleKey());
    ASSERT_TRUE(toggle && toggle->isVisible());
    EXPECT_TRUE(page->findChild<QWidget*>(WalletAccountsPage::archiveKey())->isVisible());
    tap(toggle);
    ASSERT_TRUE(waitUntil([&] { return !viewModel->isMultiAccountsEnabled.get(); }));
    ASSERT_TRUE(
        waitUntil([&] { return !page->findChild<QWidget*>(WalletAccountsPage::hintKey())->isVisible(); }));
    EXPECT_FALSE(page->findChild<QWidget*>(WalletAccountsPage::archiveKey())->isVisible());
    EXPECT_FALSE(page->stack()->isVisible());
    EXPECT_FALSE(appStore->wallet.get()->walletInfo()->isMultiAccountsEnabled.value_or(true));
}

TEST_F(WalletAccountsPageTest, TheArchiveOpensAsAPageAndTheRouteServesThePage) {
    bitcoinWallet(three(), 2);
    WalletAccountsPage* page = build();
    ASSERT_NE(page, nullptr);
    tap(page->findChild<QWidget*>(WalletAccountsPage::archiveKey()));
    ASSERT_TRUE(waitUntil([] { return shownWidget(newui::HiddenAccountsPage::key()) != nullptr; }));
    navigator->pop();
    ASSERT_TRUE(waitUntil([] { return shownWidget(newui::HiddenAccountsPage::key()) == nullptr; }));
    navigator->pushNamed(QStringLiteral("/wallet_accounts_page"), viewModel);
    EXPECT_TRUE(waitUntil([&] {
        auto* shown = shownWidget<WalletAccountsPage>(WalletAccountsPage::key());
        return navigator->depth() == 2 && shown && shown != page;
    }));
}

} // namespace
} // namespace qv::test
