#include "dashboard/card_customizer_bloc.h"

#include "core/app_database.h"
#include "core/balance_card_style_settings.h"
#include "dashboard_fixture.h"
#include "dashboard_test_proxies.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Kind = CardCustomizerStateKind;

class CardCustomizerBlocTest : public ::testing::Test, public test::DashboardFixture {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        test::dashboardBitcoin().currentAccount = Account{1, QStringLiteral("Savings"), {}};
        test::dashboardBitcoin().holdCurrentAccount = false;
        reactive::runInAction([] {
            test::moneroDouble()->accounts.set(
                {Account{0, QStringLiteral("Main"), {}}, Account{1, QStringLiteral("Travel"), {}}});
            test::moneroDouble()->currentAccount.set(Account{1, QStringLiteral("Travel"), {}});
        });
    }
    void TearDown() override {
        for (const auto& bloc : blocs)
            bloc->close();
    }

    std::shared_ptr<test::StubWallet> wallet(WalletType type, bool multiAccounts = false) {
        auto info = test::walletInfoFor(QStringLiteral("Card %1").arg(int(type)), type);
        info->isMultiAccountsEnabled = multiAccounts;
        info->save();
        auto w = std::make_shared<test::StubWallet>(info, nullptr, type, std::nullopt);
        w->stubHistory();
        return w;
    }
    std::shared_ptr<CardCustomizerBloc> bloc(const std::shared_ptr<WalletBase>& w,
                                             CardCustomizerBlocParams params = {}) {
        auto b = CardCustomizerBloc::create(w, params);
        b->reportError = [this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                errors << QString::fromUtf8(x.what());
            }
        };
        b->subscribe([this](const CardCustomizerState& s) { states.push_back(s); });
        blocs.push_back(b);
        return b;
    }
    static void store(qint64 wallet, int account, int order, bool special = true, bool hidden = false) {
        BalanceCardStyleSettings row;
        row.walletInfoId = wallet;
        row.accountIndex = account;
        row.cardOrder = order;
        row.useSpecialDesign = special;
        row.hidden = hidden;
        row.insert();
    }

    std::vector<std::shared_ptr<CardCustomizerBloc>> blocs;
    std::vector<CardCustomizerState> states;
    QStringList errors;
};

TEST_F(CardCustomizerBlocTest, ACardWithoutARowOffersTheSpecialDesignAtTheFront) {
    auto w = wallet(WalletType::bitcoin);
    store(w->walletInfo()->walletInfoId, 0, 0);
    store(w->walletInfo()->walletInfoId, 2, 3);
    auto b = bloc(w);
    const CardCustomizerState& s = b->state();
    ASSERT_EQ(s.kind, Kind::initial);
    EXPECT_EQ(s.accountIndex, 1);
    EXPECT_EQ(s.accountName, QString()) << "names only in multi-account mode";
    EXPECT_EQ(s.availableDesigns.size(), 3);
    EXPECT_EQ(s.selectedDesignIndex, 2);
    EXPECT_EQ(s.availableColors.size(), 11);
    EXPECT_EQ(s.selectedColorIndex, 10);
    EXPECT_EQ(s.cardOrder, 4);
    EXPECT_EQ(s.availableIconPaths.size(), 6);
    EXPECT_EQ(b->selectedDesign(), CardDesign::forCurrencySpecial(w->currency()));
}

TEST_F(CardCustomizerBlocTest, ACurrencyWithoutASpecialDesignFallsBackToItsIconDesign) {
    auto w = wallet(WalletType::banano);
    store(w->walletInfo()->walletInfoId, -1, 0, /*special=*/true);
    auto b = bloc(w);
    const CardCustomizerState& s = b->state();
    ASSERT_EQ(s.kind, Kind::initial);
    EXPECT_EQ(s.accountIndex, -1);
    EXPECT_EQ(s.availableDesigns.size(), 2);
    EXPECT_EQ(s.selectedDesignIndex, 1);
    EXPECT_EQ(s.availableColors.size(), 10);
    EXPECT_EQ(s.cardOrder, 0);
    EXPECT_EQ(b->selectedDesign().imagePath, CardDesign::forCurrencyIcon(w->currency()).imagePath);
    b->add(DesignSaved{});
    EXPECT_EQ(b->state().kind, Kind::saved);
}

TEST_F(CardCustomizerBlocTest, SavingWritesTheChosenDesignAndColour) {
    struct Case {
        int design;
        int color;
        bool gradientOnly;
        bool special;
    };
    for (const Case& c : {Case{0, 3, true, false}, Case{2, 10, false, true}, Case{1, 6, false, false}}) {
        SCOPED_TRACE(c.design);
        auto w = wallet(WalletType::bitcoin);
        auto b = bloc(w);
        b->add(CardDesignSelected{c.design});
        b->add(ColorSelected{c.color});
        b->add(DesignSaved{});
        ASSERT_EQ(b->state().kind, Kind::saved);
        const auto row = BalanceCardStyleSettings::get(w->walletInfo()->walletInfoId, 1);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isGradientOnly, c.gradientOnly);
        EXPECT_EQ(row->useSpecialDesign, c.special);
        EXPECT_EQ(row->gradientIndex, c.color);
        EXPECT_EQ(row->backgroundImagePath, QString());
        EXPECT_FALSE(row->hidden);
        EXPECT_EQ(row->cardOrder, 0);
    }
}

TEST_F(CardCustomizerBlocTest, IconStylesFollowTheIconDesignAndAreStored) {
    auto w = wallet(WalletType::bitcoin);
    auto b = bloc(w);
    b->add(CardDesignSelected{1});
    b->add(IconStyleSelected{3});
    const CardDesign d = b->selectedDesign();
    EXPECT_EQ(d.backgroundType, CardDesignBackgroundTypes::svgIcon);
    EXPECT_EQ(d.imagePath, b->state().availableIconPaths.at(3).assetPath);
    EXPECT_TRUE(d.iconKeepsColors);
    b->add(CardDesignSelected{0}); // the gradient-only design keeps its own picture
    EXPECT_EQ(b->selectedDesign().imagePath, CardDesign::gradientOnlyDesign().imagePath);
    b->add(DesignSaved{});
    EXPECT_EQ(BalanceCardStyleSettings::get(w->walletInfo()->walletInfoId, 1)->iconStyleIndex, 3);
}

TEST_F(CardCustomizerBlocTest, ArchivingWritesHiddenAndALaterSaveKeepsIt) {
    auto w = wallet(WalletType::bitcoin);
    const qint64 id = w->walletInfo()->walletInfoId;
    store(id, 1, 2, /*special=*/false);
    auto b = bloc(w, {false, &BitcoinAmountDisplayMode::bitcoin(), true});
    EXPECT_TRUE(b->canHide());
    b->add(ColorSelected{5});
    b->add(AccountHidden{});
    ASSERT_EQ(b->state().kind, Kind::saved);
    auto row = BalanceCardStyleSettings::get(id, 1);
    EXPECT_TRUE(row->hidden);
    EXPECT_EQ(row->gradientIndex, 5);
    EXPECT_EQ(row->cardOrder, 2);

    auto again = bloc(w);
    EXPECT_EQ(again->state().selectedColorIndex, 5);
    again->add(ColorSelected{7});
    again->add(DesignSaved{});
    row = BalanceCardStyleSettings::get(id, 1);
    EXPECT_TRUE(row->hidden);
    EXPECT_EQ(row->gradientIndex, 7);
}

TEST_F(CardCustomizerBlocTest, ABitcoinNameIsSavedOnlyInMultiAccountMode) {
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        auto w = wallet(WalletType::bitcoin, multi);
        const auto before = w->walletInfo()->getAccounts();
        auto b = bloc(w);
        EXPECT_EQ(b->accountNameEnabled(), multi);
        EXPECT_EQ(b->state().accountName, multi ? QStringLiteral("Savings") : QString());
        b->add(AccountNameChanged{QStringLiteral("Holiday")});
        b->add(DesignSaved{});
        ASSERT_EQ(b->state().kind, Kind::saved);
        QStringList labels;
        for (const auto& a : w->walletInfo()->getAccounts())
            labels << QStringLiteral("%1:%2").arg(a.accountIndex).arg(a.label);
        if (multi)
            EXPECT_TRUE(labels.contains(QStringLiteral("1:Holiday"))) << labels.join(',').toStdString();
        else
            EXPECT_EQ(w->walletInfo()->getAccounts().size(), before.size());
    }
}

TEST_F(CardCustomizerBlocTest, ABlankNameIsStoredBlank) {
    auto w = wallet(WalletType::bitcoin, true);
    w->walletInfo()->addAccount(1, QStringLiteral("Old"));
    auto b = bloc(w);
    b->add(AccountNameChanged{QString()});
    b->add(DesignSaved{});
    bool found = false;
    for (const auto& a : w->walletInfo()->getAccounts()) {
        if (a.accountIndex == 1) {
            found = true;
            EXPECT_EQ(a.label, QString());
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CardCustomizerBlocTest, AMoneroNameGoesThroughTheAccountList) {
    auto w = wallet(WalletType::monero, true);
    auto b = bloc(w);
    EXPECT_EQ(b->state().accountIndex, 1);
    EXPECT_EQ(b->state().accountName, QStringLiteral("Travel"));
    b->add(AccountNameChanged{QStringLiteral("Rent")});
    b->add(DesignSaved{});
    ASSERT_EQ(b->state().kind, Kind::saved);
    EXPECT_EQ(test::moneroDouble()->accounts.get().at(1).label, QStringLiteral("Rent"));
    EXPECT_EQ(test::moneroDouble()->accounts.get().at(0).label, QStringLiteral("Main"));
}

TEST_F(CardCustomizerBlocTest, LightningCardsHaveTheirOwnIndexAndNoName) {
    auto w = wallet(WalletType::bitcoin, true);
    auto b = bloc(w, {true, &BitcoinAmountDisplayMode::lightningSats(), false});
    EXPECT_EQ(b->state().accountIndex, -2);
    EXPECT_EQ(b->state().accountName, QString());
    EXPECT_FALSE(b->accountNameEnabled());
    EXPECT_TRUE(b->showSats());
    EXPECT_EQ(b->currency()->raw(), CryptoCurrency::deserialize(currency_raw::btcln)->raw());
}

TEST_F(CardCustomizerBlocTest, SatoshiDisplayDependsOnTheWalletModeAndSetting) {
    struct Case {
        WalletType type;
        const BitcoinAmountDisplayMode* mode;
        bool lightning;
        bool sats;
    };
    for (const Case& c : {Case{WalletType::bitcoin, &BitcoinAmountDisplayMode::sats(), false, true},
                          Case{WalletType::bitcoin, &BitcoinAmountDisplayMode::lightningSats(), false, false},
                          Case{WalletType::bitcoin, &BitcoinAmountDisplayMode::lightningSats(), true, true},
                          Case{WalletType::bitcoin, &BitcoinAmountDisplayMode::bitcoin(), true, false},
                          Case{WalletType::litecoin, &BitcoinAmountDisplayMode::sats(), false, false}}) {
        SCOPED_TRACE(int(c.type));
        auto b = bloc(wallet(c.type), {c.lightning, c.mode, false});
        EXPECT_EQ(b->showSats(), c.sats);
        EXPECT_EQ(b->state().showSats, c.sats);
    }
}

TEST_F(CardCustomizerBlocTest, ASelectionBeforeLoadingFailsAndChangesNothing) {
    test::dashboardBitcoin().holdCurrentAccount = true;
    auto w = wallet(WalletType::bitcoin);
    auto b = bloc(w);
    ASSERT_EQ(b->state().kind, Kind::notLoaded);
    b->add(ColorSelected{4});
    b->add(DesignSaved{});
    EXPECT_EQ(b->state().kind, Kind::notLoaded);
    EXPECT_EQ(b->state().selectedColorIndex, 0);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(errors.size(), 2);
    EXPECT_FALSE(BalanceCardStyleSettings::get(w->walletInfo()->walletInfoId, 1));
    test::dashboardBitcoin().releaseCurrentAccount();
    EXPECT_EQ(b->state().kind, Kind::initial);
    EXPECT_EQ(b->state().accountIndex, 1);
}

TEST_F(CardCustomizerBlocTest, AClosedStoreIgnoresALateAccountAnswer) {
    test::dashboardBitcoin().holdCurrentAccount = true;
    auto b = bloc(wallet(WalletType::bitcoin));
    b->close();
    test::dashboardBitcoin().releaseCurrentAccount();
    EXPECT_EQ(b->state().kind, Kind::notLoaded);
    EXPECT_TRUE(states.empty());
}

TEST_F(CardCustomizerBlocTest, AFailedWriteEndsInAFailedStateAndKeepsTheRow) {
    auto w = wallet(WalletType::bitcoin);
    const qint64 id = w->walletInfo()->walletInfoId;
    store(id, 1, 2, /*special=*/false);
    auto b = bloc(w);
    appDatabase().execute(
        QStringLiteral("CREATE TRIGGER refuse_cards BEFORE INSERT ON BalanceCardStyleSettings "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    for (bool archive : {false, true}) {
        SCOPED_TRACE(archive);
        errors.clear();
        b->add(ColorSelected{8});
        if (archive)
            b->add(AccountHidden{});
        else
            b->add(DesignSaved{});
        EXPECT_EQ(b->state().kind, Kind::saveFailed);
        EXPECT_TRUE(b->state().error.contains(QStringLiteral("disk is full")))
            << b->state().error.toStdString();
        EXPECT_EQ(b->state().selectedColorIndex, 8);
        EXPECT_EQ(errors.size(), 1);
    }
    appDatabase().execute(QStringLiteral("DROP TRIGGER refuse_cards"));
    const auto row = BalanceCardStyleSettings::get(id, 1);
    EXPECT_EQ(row->gradientIndex, -1);
    EXPECT_FALSE(row->hidden);
    b->add(DesignSaved{}); // and it can be tried again
    EXPECT_EQ(b->state().kind, Kind::saved);
    EXPECT_EQ(BalanceCardStyleSettings::get(id, 1)->gradientIndex, 8);
}

} // namespace
} // namespace qv
