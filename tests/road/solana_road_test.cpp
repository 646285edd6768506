// The roads of a Solana wallet through the running application, by object name, on the local Solana node
// (tests/fakes/solana_svm, a JSON-RPC server over litesvm that runs the System and token programs and
// checks every signature).
// A new wallet: a PIN, the wallet set-up pages, a Solana wallet whose phrase is shown and verified, the
// dashboard. The node pays the wallet SOL: the asset tile, the incoming row in the history. Part of it is
// paid back on the send page; the pending row is replaced by the one the poll fetches, and the balance is
// the node's.
// A restored wallet: its words typed on the restore pages, the SOL and USDC the node holds for it on the
// dashboard; SOL, then USDC picked as the asset, sent from the send page through the confirmation sheet to
// an address without a token account, each moved on the node and listed in the history.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/send/new_send_page.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"

#include "app_road.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "solana_svm_node.h"
#include "wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Solar");
const QString kRestoredName = QStringLiteral("Lunar");
// The built-in USDC mint: the wallet's node health check reads it, so the node has it as the chain does.
const QString kUsdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");
// Until the next tick of the wallet's 30-second timer, with room for a loaded machine.
constexpr int kTickMs = 90000;

QString payee() {
    const qvcommon::Bytes secret(32, 0x5a);
    return QString::fromStdString(solanachain::encodeAddress(solanachain::publicKeyOf(secret)));
}

// The words a restored wallet is typed in with, and the address they give at m/44'/501'/0'/0'.
const QString kWords = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kWordsAddress = QStringLiteral("HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk");

// The owner's associated USDC account under SPL Token.
QString usdcAccountOf(const QString& owner) {
    namespace sc = solanachain;
    return QString::fromStdString(sc::encodeAddress(sc::associatedTokenAddress(
        *sc::parseAddress(owner.toStdString()), *sc::parseAddress(kUsdcMint.toStdString()),
        sc::programKey(sc::kTokenProgram))));
}

class SolanaRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerSolanaProxy(); }

    SolanaRoadTest() { node.createMint(6, QStringLiteral("token"), kUsdcMint); }

    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    // The newest outgoing row of that amount in lamports, pending or not.
    static QString outgoingRow(const std::shared_ptr<WalletBase>& wallet, qint64 lamports) {
        for (const auto& [id, row] : wallet->transactionHistory().transactions.entries())
            if (row->direction() == TransactionDirection::outgoing && row->amount().amount() == lamports)
                return id;
        return QString();
    }
    // The outgoing row of that amount of the currency once the wallet's history has read it from the node.
    static QString listedOutgoing(const std::shared_ptr<WalletBase>& wallet, const QString& currency,
                                  qint64 units) {
        for (const auto& [id, row] : wallet->transactionHistory().transactions.entries())
            if (row->direction() == TransactionDirection::outgoing && !row->isPending() &&
                row->amount().currency()->title() == currency && row->amount().amount() == units)
                return id;
        return QString();
    }
    ::testing::AssertionResult assetShown(const QString& line) const {
        if (test::waitUntil([&] { return road.assetLines().contains(line); }, kTickMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << road.assetLines().join(u'|').toStdString();
    }

    test::SolanaSvmNode node;
    // The node is named for Solana so that a second run in this process is pointed at its own node too.
    AppRoad road{AppRoad::loopbackOptions(QString(), quint16(node.port()),
                                          {{WalletType::solana, quint16(node.port())}})};
};

TEST_F(SolanaRoadTest, ASolanaWalletIsPaidAndPaysBack) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- a Solana wallet: type and name; its node is the current one, the local node ----
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    // With Solana the only coin of this run, its type is the one there is: no type page to choose on.
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    road.shoot(QStringLiteral("solana_01_wallet_name"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));

    // ---- the phrase, shown and verified ----
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QStringLiteral("solana_02_phrase")));

    // ---- the dashboard: the wallet synchronised with the local node, empty ----
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->type(), WalletType::solana);
    const QString address = wallet->walletAddresses().address();
    ASSERT_EQ(address.size() >= 32 && address.size() <= 44, true) << address.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kName; }, 30000))
        << road.walletNameShown().toStdString();
    EXPECT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_TRUE(assetShown(QStringLiteral("0 SOL")));
    road.shoot(QStringLiteral("solana_03_dashboard"));

    // ---- the node pays the wallet 2 SOL: the tile, then the incoming row ----
    const QString paid = node.fund(address, 2'000'000'000);
    ASSERT_EQ(node.lamports(address), 2'000'000'000);
    EXPECT_TRUE(assetShown(QStringLiteral("2 SOL")));
    road.shoot(QStringLiteral("solana_04_paid"));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) == 1; }, kTickMs))
        << test::historyTexts(road).join(u'|').toStdString();
    const auto incoming = wallet->transactionHistory().transactions.get(paid).value_or(nullptr);
    ASSERT_NE(incoming, nullptr) << paid.toStdString();
    EXPECT_EQ(incoming->direction(), TransactionDirection::incoming);
    EXPECT_EQ(incoming->amount().amount(), 2'000'000'000);
    road.shoot(QStringLiteral("solana_05_history_incoming"));

    // ---- 0.5 SOL paid back on the send page: the node runs it; the fetched row replaces the pending ----
    const QString to = payee();
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_0_key"))); // Assets
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), to,
                                QStringLiteral("0.5"), kPin, QStringLiteral("solana_06_send")));
    ASSERT_TRUE(test::waitUntil([&] { return node.lamports(to) == 500'000'000; }, 30000));
    // The amount and the network fee have left the wallet.
    EXPECT_LT(node.lamports(address), 1'500'000'000);
    const QString sent = outgoingRow(wallet, 500'000'000);
    ASSERT_FALSE(sent.isEmpty()) << "no row after the send";
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto row = wallet->transactionHistory().transactions.get(sent).value_or(nullptr);
            return row && !row->isPending();
        },
        kTickMs))
        << "the fetched row did not replace the pending one";
    const QString left = QString::number(double(node.lamports(address)) / 1e9, 'g', 12);
    EXPECT_TRUE(assetShown(left + QStringLiteral(" SOL")));
    road.shoot(QStringLiteral("solana_07_assets_after"));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList texts = test::historyTexts(road);
            return texts.size() == 2 && texts.first().startsWith(QStringLiteral("Sent")) &&
                   texts.first().contains(QStringLiteral("0.5 SOL"));
        },
        kTickMs))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("solana_08_history_sent"));
    EXPECT_TRUE(road.startUpErrors().empty());
}

TEST_F(SolanaRoadTest, ARestoredWalletSendsSolAndUsdcFromTheSendPage) {
    // What the chain holds for the words before they are typed in: 2 SOL and 5 USDC.
    node.fund(kWordsAddress, 2'000'000'000);
    node.mintTo(kUsdcMint, kWordsAddress, QStringLiteral("5000000"));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- the words typed on the restore pages ----
    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    road.shoot(QStringLiteral("solana_10_restore_options"));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_restore_page")));
    ASSERT_TRUE(
        road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"), kRestoredName));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"), kWords));
    road.shoot(QStringLiteral("solana_11_restore_words"));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_restore_seed_or_key_restore_button_key")));

    // ---- the dashboard: the wallet of those words, with what the node holds for it ----
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000))
        << road.pagesShown().join(u' ').toStdString();
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->type(), WalletType::solana);
    ASSERT_EQ(wallet->walletAddresses().address(), kWordsAddress);
    ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kRestoredName; }, 30000))
        << road.walletNameShown().toStdString();
    EXPECT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_TRUE(assetShown(QStringLiteral("2 SOL")));
    EXPECT_TRUE(assetShown(QStringLiteral("5 USDC")));
    road.shoot(QStringLiteral("solana_12_restored_dashboard"));
    // What the words' address received before the restore is in its history.
    ASSERT_TRUE(
        test::waitUntil([&] { return wallet->transactionHistory().transactions.size() == 2; }, kTickMs))
        << wallet->transactionHistory().transactions.size();
    for (const auto& [id, row] : wallet->transactionHistory().transactions.entries()) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(row->direction(), TransactionDirection::incoming);
        EXPECT_EQ(row->amount().amount(),
                  row->amount().currency()->title() == QStringLiteral("SOL") ? 2'000'000'000 : 5'000'000);
    }

    // ---- 0.25 SOL from the send page ----
    const QString to = payee();
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), to,
                                QStringLiteral("0.25"), kPin, QStringLiteral("solana_13_sol")));
    ASSERT_TRUE(test::waitUntil([&] { return node.lamports(to) == 250'000'000; }, 30000));
    QString solSent;
    ASSERT_TRUE(test::waitUntil(
        [&] { return !(solSent = listedOutgoing(wallet, QStringLiteral("SOL"), 250'000'000)).isEmpty(); },
        kTickMs))
        << "the fetched row did not replace the pending one";

    // ---- 1.5 USDC from the send page, picked as the asset; the payee's token account is made for it ----
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_send_amount_selector")));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("currency_picker_sheet")));
    road.shoot(QStringLiteral("solana_14_asset_picker"));
    QString usdcRow;
    for (const auto& token : solana()->walletTokens(*wallet))
        if (solana()->getTokenAddress(*token) == kUsdcMint)
            usdcRow = QStringLiteral("currency_picker_row_") + token->name();
    ASSERT_FALSE(usdcRow.isEmpty());
    ASSERT_TRUE(road.tap(usdcRow));
    ASSERT_TRUE(test::waitUntil([&] {
        return road.labelText(QStringLiteral("new_send_amount_symbol")) == QStringLiteral("USDC");
    })) << road.labelText(QStringLiteral("new_send_amount_symbol")).toStdString();
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), to,
                                QStringLiteral("1.5"), kPin, QStringLiteral("solana_15_usdc")));
    ASSERT_TRUE(test::waitUntil([&] { return node.tokenAmount(usdcAccountOf(to)) == "1500000"; }, 30000));
    EXPECT_EQ(node.tokenAmount(usdcAccountOf(kWordsAddress)), QStringLiteral("3500000"));
    QString usdcSent;
    ASSERT_TRUE(test::waitUntil(
        [&] { return !(usdcSent = listedOutgoing(wallet, QStringLiteral("USDC"), 1'500'000)).isEmpty(); },
        kTickMs))
        << "the fetched USDC row did not replace the pending one";
    EXPECT_NE(usdcSent, solSent);

    // ---- the tiles and the history show what the node holds and what was sent ----
    EXPECT_TRUE(assetShown(QStringLiteral("3.5 USDC")));
    const QString left = QString::number(double(node.lamports(kWordsAddress)) / 1e9, 'g', 12);
    EXPECT_TRUE(assetShown(left + QStringLiteral(" SOL")));
    road.shoot(QStringLiteral("solana_16_assets_after"));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_1_key"))); // History
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList texts = test::historyTexts(road);
            return !texts.isEmpty() && texts.first().startsWith(QStringLiteral("Sent")) &&
                   texts.first().contains(QStringLiteral("1.5 USDC"));
        },
        kTickMs))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("solana_17_history_sent"));
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
