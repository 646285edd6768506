// The accounts page and the archive over a real Bitcoin wallet with three accounts on a litecoind chain
// through the Electrum fake: the node pays two of them, the third stays empty. What each card shows, and
// which archived account counts as funded and which as empty, is checked against the node's own view of
// each account's coins (`scantxoutset` over the account's ranged descriptors, derived here from the phrase
// and not from anything the wallet reports).

#include "app_core/fiat_conversion_store.h"
#include "core_services/service_registry.h"
#include "dashboard/accounts/account_list_factory.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/card_customizer_bloc.h"
#include "dashboard/dashboard_view_model.h"
#include "proxies/proxy_globals.h"
#include "send/bitcoin_account_edit_or_create_view_model.h"
#include "ui/new/accounts/hidden_accounts_page.h"
#include "ui/new/accounts/wallet_accounts_page.h"

#include "dashboard_boxes.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <cmath>
#include <map>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
// The test networks' extended public key version ("tpub"), which litecoind reads.
constexpr std::uint32_t kTpubVersion = 0x043587CF;
constexpr int kRange = 40;

qint64 satoshis(const QJsonValue& coins) {
    return qint64(std::llround(coins.toDouble() * 1e8));
}
qint64 satoshis(const Money& money) {
    return money.amount().convert_to<qint64>();
}

class AccountsLitecoindTest : public test::RealWalletsTest {
protected:
    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node);
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
        chain = std::make_unique<test::LitecoindChainSource>(*node, electrum);
        chain->sync();
        reactive::runInAction([&] {
            settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
            settings->languageCode.set(QStringLiteral("en"));
        });
    }
    void TearDown() override {
        accounts.reset();
        dashboard.reset();
        RealWalletsTest::TearDown();
        chain.reset();
    }

    // The BIP-84 account's receive and change descriptors.
    std::pair<QString, QString> descriptors(int account) const {
        const QByteArray phrase = kPhrase.toUtf8();
        const auto key =
            qvcommon::bip32::ExtendedKey::fromSeed(
                qvcommon::bip39::toSeed(std::string_view(phrase.constData(), std::size_t(phrase.size()))))
                .derivePath(QStringLiteral("m/84'/0'/%1'").arg(account).toStdString())
                .neutered();
        const QString tpub = QString::fromStdString(key.toXpub(kTpubVersion));
        const auto checked = [&](int branch) {
            return node
                ->rpc(QStringLiteral("getdescriptorinfo"),
                      QJsonArray{QStringLiteral("wpkh(%1/%2/*)").arg(tpub).arg(branch)})
                .toObject()
                .value(QStringLiteral("descriptor"))
                .toString();
        };
        return {checked(0), checked(1)};
    }
    QString pay(int account, int receiveIndex, double amount) const {
        const QString address =
            node->rpc(QStringLiteral("deriveaddresses"),
                      QJsonArray{descriptors(account).first, QJsonArray{receiveIndex, receiveIndex}})
                .toArray()
                .first()
                .toString();
        return node
            ->rpc(QStringLiteral("sendtoaddress"), QJsonArray{address, amount}, QStringLiteral("fixture"))
            .toString();
    }
    // What the node's UTXO set holds for the account.
    qint64 nodeCoins(int account) const {
        const auto [receive, change] = descriptors(account);
        QJsonArray scanned;
        for (const QString& d : {receive, change})
            scanned.append(QJsonObject{{QStringLiteral("desc"), d}, {QStringLiteral("range"), kRange}});
        const QJsonObject scan =
            node->rpc(QStringLiteral("scantxoutset"), QJsonArray{QStringLiteral("start"), scanned})
                .toObject();
        EXPECT_TRUE(scan.value(QStringLiteral("success")).toBool());
        return satoshis(scan.value(QStringLiteral("total_amount")));
    }

    // The wallet made from the phrase in multi-account mode, with "Savings" (1) and "Spare" (2) added
    // through the editor the accounts page uses, connected to the Electrum fake.
    void openWallet() {
        wallet = create(WalletType::bitcoin, QStringLiteral("Accounts"), kPhrase);
        ASSERT_NE(wallet, nullptr);
        ASSERT_TRUE(wallet->hasAccountsSupport());
        wallet->walletInfo()->isMultiAccountsEnabled = true;
        wallet->walletInfo()->save();
        runTask(wallet->connectToNode(
            std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
        runTask(wallet->startSync());
        for (const QString& label : {QStringLiteral("Savings"), QStringLiteral("Spare")}) {
            BitcoinAccountEditOrCreateViewModel editor(wallet);
            reactive::runInAction([&] { editor.label.set(label); });
            runTask(editor.save());
            ASSERT_EQ(editor.state.get(), ExecutionState::success()) << editor.state.get().text.toStdString();
        }
        accounts = makeBitcoinAccountListViewModel(wallet);
        const auto balances =
            std::make_shared<BalanceViewModel>(appStore, std::make_shared<FiatConversionStore>(), settings);
        dashboard = std::make_shared<DashboardViewModel>(
            homeBoxes.services(appStore, settings, preferences, balances, clock));
    }

    // The node's chain indexed again and one sync run, then until every account's balance in the list is
    // what the node holds for it.
    void settle() {
        chain->sync();
        runTask(wallet->startSync());
        std::map<int, qint64> expected;
        for (int account : {0, 1, 2})
            expected[account] = nodeCoins(account);
        const auto caughtUp = [&] {
            const std::vector<AccountListItem> listed = accounts->accounts();
            if (listed.size() != expected.size())
                return false;
            for (const AccountListItem& a : listed) {
                if (!expected.contains(a.id) || satoshis(a.balance) != expected.at(a.id))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(test::waitUntil(caughtUp, 60000)) << accounts->toString().toStdString();
    }

    // Archives the account as its customiser does: made current, then hidden by the card's store.
    void archive(int account) {
        const auto listed = accounts->accounts();
        const auto item = std::find_if(listed.begin(), listed.end(),
                                       [account](const AccountListItem& a) { return a.id == account; });
        ASSERT_NE(item, listed.end());
        runTask(accounts->select(*item));
        CardCustomizerBlocParams params;
        params.canHide = true;
        const auto bloc = CardCustomizerBloc::create(wallet, params);
        ASSERT_TRUE(test::waitUntil([&] { return bloc->state().isLoaded(); }));
        ASSERT_EQ(bloc->state().accountIndex, account);
        bloc->add(AccountHidden{});
        ASSERT_TRUE(test::waitUntil([&] { return bloc->state().kind == CardCustomizerStateKind::saved; }))
            << bloc->state().error.toStdString();
        bloc->close();
    }

    // The amount an archive row shows, in satoshi; -1 when it shows none or not in BTC.
    qint64 shownBalance(QWidget* row) const {
        auto* label = row->findChild<QLabel*>(QStringLiteral("archived_account_balance"));
        // The label may be elided; its tool tip holds the whole text.
        const QString text = label ? label->toolTip() : QString();
        if (!text.endsWith(QStringLiteral(" BTC")))
            return -1;
        return satoshis(Money::parse(text.chopped(4), wallet->currency()));
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<WalletAccountListViewModel> accounts;
    test::DashboardBoxes homeBoxes;
    reactive::ManualScheduler clock;
    std::shared_ptr<DashboardViewModel> dashboard;
    ServiceRegistry registry;
};

test::LitecoindRegtest* AccountsLitecoindTest::node = nullptr;

TEST_F(AccountsLitecoindTest, EachCardShowsWhatTheNodePaidItsAccountAndTheArchiveSplitsFundedFromEmpty) {
    ASSERT_NO_FATAL_FAILURE(openWallet());
    pay(0, 0, 0.05);
    pay(1, 0, 0.3);
    pay(1, 1, 0.02);
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_EQ(nodeCoins(0), 5000000);
    ASSERT_EQ(nodeCoins(1), 32000000);
    ASSERT_EQ(nodeCoins(2), 0);

    {
        SCOPED_TRACE("the accounts page");
        newui::WalletAccountsPage page(
            accounts, std::make_shared<BitcoinAccountEditOrCreateViewModel>(wallet), dashboard, registry);
        runTask(page.loadCards());
        ASSERT_EQ(page.cards().size(), 3u);
        for (const newui::AccountCustomizerListItem& card : page.cards()) {
            SCOPED_TRACE(card.account.id);
            ASSERT_TRUE(card.card.accountBalance);
            EXPECT_EQ(satoshis(*card.card.accountBalance), nodeCoins(card.account.id));
            EXPECT_EQ(satoshis(Money::parse(card.card.mainAmount(), wallet->currency())),
                      nodeCoins(card.account.id))
                << card.card.mainAmount().toStdString();
        }
        EXPECT_FALSE(page.hasArchived());
    }

    ASSERT_NO_FATAL_FAILURE(archive(1));
    ASSERT_NO_FATAL_FAILURE(archive(2));
    {
        SCOPED_TRACE("the archive");
        newui::HiddenAccountsPage page(accounts, dashboard);
        runTask(page.loadAccounts());
        QWidget* funded = page.findChild<QWidget*>(newui::HiddenAccountsPage::fundedSectionKey());
        QWidget* empty = page.findChild<QWidget*>(newui::HiddenAccountsPage::emptySectionKey());
        ASSERT_NE(funded, nullptr);
        ASSERT_NE(empty, nullptr);
        QWidget* savings = funded->findChild<QWidget*>(newui::HiddenAccountsPage::rowKey(1));
        ASSERT_NE(savings, nullptr);
        EXPECT_EQ(funded->findChild<QWidget*>(newui::HiddenAccountsPage::rowKey(2)), nullptr);
        EXPECT_EQ(shownBalance(savings), nodeCoins(1));
        QWidget* spare = empty->findChild<QWidget*>(newui::HiddenAccountsPage::rowKey(2));
        ASSERT_NE(spare, nullptr);
        EXPECT_EQ(spare->findChild<QLabel*>(QStringLiteral("archived_account_balance")), nullptr);
        EXPECT_EQ(empty->findChild<QWidget*>(newui::HiddenAccountsPage::rowKey(1)), nullptr);
    }

    // A payment to the empty archived account moves it to the funded group.
    pay(2, 0, 0.01);
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settle());
    {
        SCOPED_TRACE("after the node paid the empty one");
        newui::HiddenAccountsPage page(accounts, dashboard);
        runTask(page.loadAccounts());
        EXPECT_EQ(page.findChild<QWidget*>(newui::HiddenAccountsPage::emptySectionKey()), nullptr);
        QWidget* funded = page.findChild<QWidget*>(newui::HiddenAccountsPage::fundedSectionKey());
        ASSERT_NE(funded, nullptr);
        for (int account : {1, 2}) {
            SCOPED_TRACE(account);
            QWidget* row = funded->findChild<QWidget*>(newui::HiddenAccountsPage::rowKey(account));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(shownBalance(row), nodeCoins(account));
        }
    }
}

} // namespace
} // namespace qv
