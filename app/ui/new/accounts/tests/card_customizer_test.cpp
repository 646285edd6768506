#include "ui/new/accounts/card_customizer.h"

#include "accounts_test_support.h"
#include "alert_language_test_support.h"
#include "core/app_database.h"
#include "core/balance_card_style_settings.h"
#include "ui/new/accounts/account_summaries.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"

namespace qv::test {
namespace {

using newui::CardCustomizer;
using newui::CardCustomizerOptions;

class CardCustomizerTest : public AccountsTest {
protected:
    // Starts `show` over the page on the navigator; the answer lands in `result`.
    void start(std::optional<AccountListItem> account, CardCustomizerOptions options) {
        context = show<QWidget>([](QWidget* parent) { return new QWidget(parent); });
        result.reset();
        ExceptionHandler::runGuarded([](CardCustomizerTest* self, std::optional<AccountListItem> account,
                                        CardCustomizerOptions options) -> QCoro::Task<void> {
            const bool answer = co_await CardCustomizer::show(account, self->context, self->viewModel,
                                                              self->registry, options);
            self->result = answer;
        }(this, std::move(account), options));
    }
    CardCustomizer* page() {
        CardCustomizer* found = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] { return (found = shownWidget<CardCustomizer>(CardCustomizer::key())) != nullptr; }));
        return found;
    }
    void closeWithTopBar(CardCustomizer* p) {
        auto* bar = p->findChild<newui::ModalTopBar*>();
        ASSERT_NE(bar, nullptr);
        auto* leading = qobject_cast<QAbstractButton*>(bar->leadingSlot());
        ASSERT_NE(leading, nullptr);
        leading->click();
    }
    AccountListItem account(int id) const {
        for (const AccountListItem& a : accounts->items.get()) {
            if (a.id == id)
                return a;
        }
        ADD_FAILURE() << "no account " << id;
        return accounts->items.get().front();
    }

    QWidget* context = nullptr;
    std::optional<bool> result;
};

// The open customiser of an account shows every text in the new language after a change.
TEST_F(CardCustomizerTest, AnOpenCustomiserShowsItsTextsInANewLanguage) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QStringLiteral("Trip"), 0}});
    start(account(1), CardCustomizerOptions{true, true, false});
    CardCustomizer* p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(englishLeftAfterALanguageChange(*p), QStringList());
    l10n::TextTable::setCurrent(S::base());
    closeWithTopBar(p);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
}

TEST_F(CardCustomizerTest, TheLightningCardIsEditedWithoutANameOrAnArchiveAndSavedOnClose) {
    bitcoinWallet({{QStringLiteral("Main"), 0}});
    start(std::nullopt, CardCustomizerOptions{false, false, true});
    CardCustomizer* p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title(), QStringLiteral("Edit Card"));
    EXPECT_FALSE(p->nameField()->isVisible());
    EXPECT_EQ(p->findChild<QWidget*>(CardCustomizer::archiveRowKey()), nullptr);
    EXPECT_EQ(p->preview()->data().mainAmount(), QStringLiteral("0.00"));
    EXPECT_TRUE(p->preview()->data().title.isEmpty());
    EXPECT_FALSE(BalanceCardStyleSettings::get(walletId(), -2).has_value());
    closeWithTopBar(p);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(BalanceCardStyleSettings::get(walletId(), -2).has_value()) << "saved however it closed";
}

TEST_F(CardCustomizerTest, TheAssetTitleIsTheCurrencyNameOrSats) {
    struct Case {
        WalletType type;
        const BitcoinAmountDisplayMode* mode;
        bool sats;
    };
    for (const Case& c : {Case{WalletType::ethereum, &BitcoinAmountDisplayMode::sats(), false},
                          Case{WalletType::bitcoin, &BitcoinAmountDisplayMode::sats(), true},
                          Case{WalletType::bitcoin, &BitcoinAmountDisplayMode::bitcoin(), false}}) {
        SCOPED_TRACE(int(c.type));
        reactive::runInAction([&] { settings->displayAmountsInSatoshi.set(c.mode); });
        auto w = open(QStringLiteral("Plain %1").arg(int(c.type)), c.type);
        model();
        start(std::nullopt, {});
        CardCustomizer* p = page();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->title(), QStringLiteral("Edit Card"));
        EXPECT_EQ(p->preview()->data().shownAssetText(),
                  c.sats ? QStringLiteral("sats") : w->currency()->name().toUpper());
        closeWithTopBar(p);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        closeAll();
    }
}

TEST_F(CardCustomizerTest, TheNameTakesThirtyTwoCharactersAndABlankOneIsSavedBlank) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QStringLiteral("Savings"), 0}}, 1);
    start(account(1), CardCustomizerOptions{false, false, false});
    CardCustomizer* p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title(), QStringLiteral("Edit Account"));
    EXPECT_EQ(p->findChild<newui::ModalTopBar*>()->subtitleLabel()->text(), QStringLiteral("#2"));
    EXPECT_EQ(p->nameField()->text(), QStringLiteral("Savings"));
    p->nameField()->selectAll();
    QTest::keyClicks(p->nameField(), QString(33, QLatin1Char('a')));
    EXPECT_EQ(p->nameField()->text(), QString(32, QLatin1Char('a')));
    EXPECT_EQ(p->preview()->data().title, QString(32, QLatin1Char('a')));
    p->nameField()->selectAll();
    QTest::keyClicks(p->nameField(), QStringLiteral("   "));
    EXPECT_EQ(p->preview()->data().title, QStringLiteral("Unnamed Account"));
    closeWithTopBar(p);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    bool found = false;
    for (const WalletInfoAccount& a : appStore->wallet.get()->walletInfo()->getAccounts()) {
        if (a.accountIndex == 1) {
            found = true;
            EXPECT_EQ(a.label, QStringLiteral("   "));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CardCustomizerTest, AFundedArchiveAsksFirstAndHidesTheCardOnlyAfterContinue) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QStringLiteral("Savings"), 25000}}, 1);
    start(account(1), CardCustomizerOptions{true, true, false});
    CardCustomizer* p = page();
    ASSERT_NE(p, nullptr);
    QWidget* row = p->findChild<QWidget*>(CardCustomizer::archiveRowKey());
    ASSERT_NE(row, nullptr);
    tap(row);
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) != nullptr; }));
    EXPECT_EQ(alertTitle(CardCustomizer::archiveAlertKey()),
              QStringLiteral("Are you sure you want to Archive this account?"));
    EXPECT_NE(shownWidget(QStringLiteral("archive_confirmation_content")), nullptr);
    EXPECT_EQ(test::englishLeftOnTheAlertOf(shownWidget(QStringLiteral("archive_confirmation_content"))),
              QStringList()); // open while the language changes
    pressAlertButton(CardCustomizer::archiveAlertKey(), false);
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) == nullptr; }));
    EXPECT_TRUE(p->isVisible()) << "Cancel stays on the page";
    EXPECT_FALSE(result.has_value());

    tap(row);
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) != nullptr; }));
    pressAlertButton(CardCustomizer::archiveAlertKey(), true);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto stored = BalanceCardStyleSettings::get(walletId(), 1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->hidden);
    EXPECT_EQ(navigator->depth(), 1) << "the page went";
}

TEST_F(CardCustomizerTest, AnEmptyAccountsArchiveIsAskedPlainly) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QString(), 0}}, 1);
    start(account(1), CardCustomizerOptions{true, true, false});
    CardCustomizer* p = page();
    ASSERT_NE(p, nullptr);
    tap(p->findChild<QWidget*>(CardCustomizer::archiveRowKey()));
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) != nullptr; }));
    EXPECT_EQ(alertTitle(CardCustomizer::archiveAlertKey()), QStringLiteral("Archive Account"));
    auto* summary = shownWidget<newui::AccountSummary>(newui::AccountSummary::key());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->shownText(), QStringLiteral("2. Unnamed Account"));
    // Open while the language changes: the blank name reads the new language too.
    EXPECT_EQ(test::englishLeftOnTheAlertOf(summary), QStringList());
    EXPECT_EQ(summary->shownText(), QStringLiteral("2. ") + l10n::pseudoTable().unnamed_account());
    pressAlertButton(CardCustomizer::archiveAlertKey(), false);
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) == nullptr; }));
    // The opening ends with the page, the card kept.
    closeWithTopBar(p);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(CardCustomizerTest, TheIconStylesShowOnlyForTheIconDesignAndKeepTheirChoice) {
    bitcoinWallet({{QStringLiteral("Main"), 0}});
    start(account(0), CardCustomizerOptions{false, false, false});
    CardCustomizer* p = page();
    ASSERT_NE(p, nullptr);
    tap(p->findChild<QWidget*>(CardCustomizer::designTileKey(1)));
    ASSERT_TRUE(p->iconPanel()->isVisible());
    tap(p->findChild<QWidget*>(CardCustomizer::iconTileKey(3)));
    tap(p->findChild<QWidget*>(CardCustomizer::colorKey(4)));
    tap(p->findChild<QWidget*>(CardCustomizer::designTileKey(0)));
    EXPECT_FALSE(p->iconPanel()->isVisible());
    tap(p->findChild<QWidget*>(CardCustomizer::designTileKey(1)));
    EXPECT_TRUE(p->iconPanel()->isVisible());
    closeWithTopBar(p);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    const auto stored = BalanceCardStyleSettings::get(walletId(), 0);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->iconStyleIndex, 3);
    EXPECT_EQ(stored->gradientIndex, 4);
    EXPECT_FALSE(stored->isGradientOnly);
}

TEST_F(CardCustomizerTest, AFailedSaveEndsTheOpeningWithTheErrorShown) {
    bitcoinWallet({{QStringLiteral("Main"), 0}, {QStringLiteral("Savings"), 0}}, 1);
    start(account(1), CardCustomizerOptions{true, true, false});
    CardCustomizer* p = page();
    ASSERT_NE(p, nullptr);
    appDatabase().execute(
        QStringLiteral("CREATE TRIGGER refuse_cards BEFORE INSERT ON BalanceCardStyleSettings "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    tap(p->findChild<QWidget*>(CardCustomizer::archiveRowKey()));
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::archiveAlertKey()) != nullptr; }));
    pressAlertButton(CardCustomizer::archiveAlertKey(), true);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    appDatabase().execute(QStringLiteral("DROP TRIGGER refuse_cards"));
    EXPECT_FALSE(*result) << "not archived";
    ASSERT_TRUE(waitUntil([] { return shownWidget(CardCustomizer::saveErrorKey()) != nullptr; }));
    bool told = false;
    for (QLabel* l : shownWidget(CardCustomizer::saveErrorKey())->findChildren<QLabel*>())
        told = told || l->text().contains(QStringLiteral("disk is full"));
    EXPECT_TRUE(told);
    EXPECT_FALSE(BalanceCardStyleSettings::get(walletId(), 1).has_value());
}

} // namespace
} // namespace qv::test
