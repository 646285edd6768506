#include "send/account_editor_factory.h"

#include "core/app_database.h"
#include "core/balance_card_style_settings.h"
#include "core/state_error.h"
#include "core/wallet_info.h"
#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qv {
namespace {

// The Bitcoin double is registered by another test of this binary.
const bool kMonero = [] {
    test::registerProxyDoubles({WalletType::monero});
    return true;
}();

class AccountEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        reactive::runInAction([] {
            test::moneroDouble()->accounts.set({});
            test::moneroDouble()->currentAccount.set(std::nullopt);
        });
        test::bitcoinDouble()->setCurrentAccountFailure.reset();
    }
    void TearDown() override { closeAppDatabase(); }

    std::shared_ptr<test::StubWallet> wallet(WalletType type, const QString& name = QStringLiteral("w")) {
        auto info = test::walletInfoFor(name, type);
        info->save();
        return std::make_shared<test::StubWallet>(info, nullptr, type, std::nullopt);
    }
    static void saveWith(WalletAccountEditOrCreateViewModel& editor, const QString& label) {
        reactive::runInAction([&] { editor.label.set(label); });
        test::runTask(editor.save());
    }
    static std::optional<BalanceCardStyleSettings> style(const WalletBase& w, int account) {
        return BalanceCardStyleSettings::get(w.walletInfo()->walletInfoId, account);
    }

    QTemporaryDir dir;
};

TEST_F(AccountEditorsTest, BitcoinAddsTheAccountAfterTheLargestIndexAndMakesItCurrent) {
    struct Case {
        std::vector<int> existing;
        QString label;
        int index;
        QString stored;
    };
    const std::vector<Case> cases = {
        {{0, 1}, QString(), 2, QStringLiteral("Account 2")},
        {{0, 5}, QString(), 6, QStringLiteral("Account 6")},
        {{}, QStringLiteral("Holidays"), 1, QStringLiteral("Holidays")}, // after the made-up primary account
    };
    for (const Case& c : cases) {
        auto w = wallet(WalletType::bitcoin);
        for (int index : c.existing)
            w->walletInfo()->addAccount(index, QStringLiteral("a%1").arg(index));
        auto editor = makeWalletAccountEditOrCreateViewModel(w);
        ASSERT_TRUE(std::dynamic_pointer_cast<BitcoinAccountEditOrCreateViewModel>(editor));
        saveWith(*editor, c.label);
        EXPECT_EQ(editor->state.get(), ExecutionState::success());
        const auto accounts = w->walletInfo()->getAccounts();
        EXPECT_EQ(accounts.last().accountIndex, c.index);
        EXPECT_EQ(accounts.last().label, c.stored);
        EXPECT_EQ(w->walletInfo()->currentAccountIndex, c.index);
        const auto row = style(*w, c.index);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->cardOrder, accounts.size() - 1);
        EXPECT_TRUE(row->useSpecialDesign);
        EXPECT_FALSE(row->hidden);
        EXPECT_GE(row->gradientIndex, 0);
        EXPECT_LT(row->gradientIndex, 10);
    }
}

TEST_F(AccountEditorsTest, TheNewCardTakesTheGradientNoOtherCardUses) {
    // Nine presets in use, one of them twice: the tenth is the only one left, whatever the draw.
    for (int round = 0; round < 8; ++round) {
        auto w = wallet(WalletType::bitcoin, QStringLiteral("w%1").arg(round));
        const qint64 id = w->walletInfo()->walletInfoId;
        for (int i = 0; i < 10; ++i) {
            BalanceCardStyleSettings s;
            s.walletInfoId = id;
            s.accountIndex = 100 + i;
            s.gradientIndex = i == 9 ? 3 : i;
            s.insert();
        }
        BitcoinAccountEditOrCreateViewModel editor(w);
        test::runTask(editor.save());
        ASSERT_EQ(editor.state.get(), ExecutionState::success());
        EXPECT_EQ(style(*w, w->walletInfo()->currentAccountIndex)->gradientIndex, 9) << round;
    }
}

TEST_F(AccountEditorsTest, FailuresBecomeTheStateWithTheirText) {
    auto w = wallet(WalletType::bitcoin);
    test::bitcoinDouble()->setCurrentAccountFailure = QStringLiteral("engine closed");
    BitcoinAccountEditOrCreateViewModel editor(w);
    test::runTask(editor.save());
    EXPECT_EQ(editor.state.get(), ExecutionState::failure(QStringLiteral("engine closed")));
    // What was written before the failure stays.
    EXPECT_EQ(w->walletInfo()->getAccounts().size(), 2);
}

TEST_F(AccountEditorsTest, MoneroAddsWithTheLabelAsTypedAndRenames) {
    auto w = wallet(WalletType::monero);
    auto* xmr = test::moneroDouble();
    reactive::runInAction([&] {
        xmr->accounts.set({Account{0, QStringLiteral("Main"), {}}, Account{1, QStringLiteral("Hidden"), {}}});
    });
    BalanceCardStyleSettings hidden;
    hidden.walletInfoId = w->walletInfo()->walletInfoId;
    hidden.accountIndex = 1;
    hidden.hidden = true;
    hidden.insert();

    auto editor = makeWalletAccountEditOrCreateViewModel(w);
    ASSERT_TRUE(std::dynamic_pointer_cast<MoneroAccountEditOrCreateViewModel>(editor));
    saveWith(*editor, QString());
    EXPECT_EQ(editor->state.get(), ExecutionState::success());
    ASSERT_EQ(xmr->accounts.get().size(), 3);
    EXPECT_EQ(xmr->accounts.get().at(2).label, QString());
    const auto row = style(*w, 2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cardOrder, 1); // the hidden card takes no place

    auto rename = makeMoneroAccountEditOrCreateViewModel(
        w, AccountListItem{QStringLiteral("Main"), 0, true, Money::zero(w->currency())});
    EXPECT_TRUE(rename->isEdit);
    EXPECT_EQ(rename->label.get(), QStringLiteral("Main"));
    saveWith(*rename, QStringLiteral("Daily"));
    EXPECT_EQ(xmr->accounts.get().at(0).label, QStringLiteral("Daily"));
    EXPECT_EQ(xmr->accounts.get().size(), 3);
}

TEST_F(AccountEditorsTest, TheRegistryDispatchNamesTheTypesItDoesNotServe) {
    auto eth = wallet(WalletType::ethereum);
    try {
        makeWalletAccountEditOrCreateViewModel(eth);
        ADD_FAILURE() << "no error";
    } catch (const QovaException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Unsupported wallet type for WalletAccountEditOrCreateViewModel: WalletType.ethereum"));
    }
    try {
        makeMoneroAccountEditOrCreateViewModel(eth, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Account creation is unavailable for WalletType.ethereum"));
    }
}

} // namespace
} // namespace qv
