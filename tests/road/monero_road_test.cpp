// The roads of Monero wallets through the running application, by object name, on a regtest monerod whose
// pre-mined chain pays a known wallet; every Monero node is that daemon from start-up on, every other
// current node a closed loopback port. A polyseed wallet made on the create pages: its 16 words shown and
// verified, the dashboard at Synced, the receive page showing its address; the words restored under another
// name from the wallets tab give the same wallet. In another installation the known wallet's 25 words
// restored from a height: the dashboard shows what the chain mined to it and the receive page its address;
// part of it is paid on the send page to a wallet monero-wallet-rpc holds, which receives it; the outgoing
// row is pending until its tenth confirmation and the balance falls by the amount and the fee. A BIP-39
// wallet restored with a passphrase: its keys page's 25 words say beside them that they need the passphrase
// as their seed offset, the restore page asks for it when they are typed, and with it they restore the
// same wallet.

#include "app_core/app_store.h"
#include "core/balance.h"
#include "core/sync_status.h"
#include "core/transaction_history.h"
#include "core/transaction_info.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/classic/seed/wallet_seed_page.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/home_rules.h"
#include "ui/new/home/new_dashboard.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/receive/receive_page.h"
#include "ui/new/send/new_send_page.h"
#include "ui/new/settings/seed_flow_pages.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "app_road.h"
#include "road_connection_pages.h"
#include "monero_regtest.h"
#include "road_home_pages.h"
#include "wait_until.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
// What the restored wallet pays on the send page, in piconero: 12.5 XMR.
constexpr std::uint64_t kPaid = 12'500'000'000'000u;
// The wallet the pre-mined chain pays (made by monero-wallet-rpc): 100 blocks of coinbase.
const QString kMinedWords = QStringLiteral(
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches");
const QString kMinedAddress = QStringLiteral(
    "44MbreMoKaia5ba4ZifrpGKVepaiZgxQ8QuMZnbqzFhH2Q2g1mT52iyBMPJQ8GHGej5ruuM466wPCYNAemycSaqRJZ229Mf");

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

std::shared_ptr<WalletBase> currentWallet() {
    return serviceRegistry().get<AppStore>()->wallet.get();
}

class MoneroRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
    }

    MoneroRoadTest() {
        // The library keeps its own files below HOME: inside this test's folder.
        qputenv("HOME", QByteArray::fromStdString(m_nodeDir.path() + "/home"));
    }

    void SetUp() override { ASSERT_TRUE(m_node.started()) << m_node.error(); }

    AppRoad::Options options() {
        return AppRoad::loopbackOptions(qEnvironmentVariable("QV_ROAD_WALLET_DIR"), closedPort(),
                                        {{WalletType::monero, static_cast<quint16>(m_node.rpcPort())}});
    }

    // The dashboard of the current wallet, named so, its front card in monero, the wallet synchronised.
    ::testing::AssertionResult syncedDashboard(const QString& name) {
        if (auto r = road.waitForRoute(QStringLiteral("/dashboard"), 60000); !r)
            return r << " over the pages " << road.pagesShown().join(QLatin1Char(' ')).toStdString();
        if (auto r = road.waitForPage(QStringLiteral("new_dashboard_page_key")); !r)
            return r;
        if (!test::waitUntil([&] { return road.walletNameShown() == name; }))
            return ::testing::AssertionFailure()
                   << "the top bar shows " << road.walletNameShown().toStdString();
        if (road.frontCardCurrency() != QStringLiteral("XMR"))
            return ::testing::AssertionFailure()
                   << "the front card is in " << road.frontCardCurrency().toStdString();
        if (!test::waitUntil(
                [&] { return isSyncStatus<SyncedSyncStatus>(currentWallet()->syncStatus.get()); }, 180000))
            return ::testing::AssertionFailure()
                   << currentWallet()->syncStatus.get()->toString().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The one transaction in the node's pool; empty while there is none (or more than one).
    std::string onlyPoolTransaction() const {
        const auto pool = m_node.call("/get_transaction_pool");
        if (!pool.contains("transactions") || pool["transactions"].size() != 1)
            return {};
        return pool["transactions"][0]["id_hash"];
    }
    // What `txid` pays the payee, as its wallet lists it under `kind` ("pool" or "in"); 0 when not listed.
    static std::uint64_t incomingOf(const qv::test::MoneroWalletRpc& payee, const std::string& txid,
                                    const char* kind) {
        const auto transfers = payee.rpc("get_transfers", {{kind, true}});
        std::uint64_t amount = 0;
        if (transfers.contains(kind))
            for (const auto& transfer : transfers[kind])
                if (transfer["txid"] == txid)
                    amount += transfer["amount"].get<std::uint64_t>();
        return amount;
    }
    static std::shared_ptr<TransactionInfo> outgoingRow(const std::shared_ptr<WalletBase>& wallet,
                                                        const std::string& txid) {
        for (const auto& [id, row] : wallet->transactionHistory().transactions.entries())
            if (row->direction() == TransactionDirection::outgoing && row->txHash().toStdString() == txid)
                return row;
        return nullptr;
    }
    // Everything the wallet holds, locked or not, in piconero.
    static std::uint64_t fullBalance(const std::shared_ptr<WalletBase>& wallet) {
        const auto balance = wallet->balance.get(wallet->currency()).value_or(nullptr);
        if (!balance)
            return 0;
        return (balance->available().amount() + balance->additional().amount()).convert_to<std::uint64_t>();
    }

    // From the Wallets tab to the restore page's phrase form.
    ::testing::AssertionResult restorePageFromTheWalletsTab() {
        auto* dashboard = road.find<newui::NewDashboard>(newui::NewDashboard::key());
        if (dashboard == nullptr)
            return ::testing::AssertionFailure() << "no dashboard";
        QTest::mouseClick(dashboard->navBar()->entry(main_tab::wallets), Qt::LeftButton);
        if (auto r = road.tap(QStringLiteral("wallet_list_page_restore_wallet_button_key")); !r)
            return r;
        if (auto r = road.waitForPage(QStringLiteral("restore_options_page")); !r)
            return r;
        if (auto r = road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")); !r)
            return r;
        return road.waitForPage(QStringLiteral("wallet_restore_page"));
    }
    // Ticks the passphrase box, presses the button and gives the passphrase on its sheet.
    ::testing::AssertionResult restoreWithPassphrase(const QString& passphrase) {
        if (auto r = road.tap(QStringLiteral("wallet_restore_has_passphrase_checkbox_key")); !r)
            return r;
        if (auto r = road.tap(QStringLiteral("wallet_restore_seed_or_key_restore_button_key")); !r)
            return r;
        if (auto r = road.waitFor(QStringLiteral("add_passphrase_bottom_sheet")); !r)
            return r;
        for (const char* key : {"add_passphrase_bottom_sheet_widget_passphrase_textfield_key",
                                "add_passphrase_bottom_sheet_widget_confirm_passphrase_textfield_key"})
            if (auto r = road.type(QLatin1String(key), passphrase); !r)
                return r;
        return road.tap(QStringLiteral("add_passphrase_bottom_sheet_widget_restore_button_key"));
    }

    qv::test::MoneroTempDir m_nodeDir;
    qv::test::MoneroRegtest m_node{m_nodeDir.path(), true};
    AppRoad road{options()};
};

TEST_F(MoneroRoadTest, APolyseedWalletIsMadeItsWordsVerifiedItSyncsAndShowsItsAddress) {
    const QString name = QStringLiteral("Mon");
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    // Monero is the one wallet type of this run: the type page is passed over.
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), name));
    road.shoot(QStringLiteral("monero_01_new_wallet"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));

    // ---- the 16 words, shown and verified ----
    ASSERT_TRUE(road.waitForPage(QStringLiteral("pre_seed_page"), 60000));
    for (const QString& key : {newui::PreSeedPage::onlyWayKey(), newui::PreSeedPage::writeDownKey(),
                               newui::PreSeedPage::neverShareKey()})
        ASSERT_TRUE(road.tap(key));
    ASSERT_TRUE(road.tap(newui::PreSeedPage::showPhraseButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_seed_page")));
    road.shoot(QStringLiteral("monero_02_words"));
    EXPECT_EQ(road.labelText(WalletSeedPage::nameKey()), name);
    const QStringList phrase = road.shownPhrase();
    ASSERT_EQ(phrase.size(), 16);
    ASSERT_NE(currentWallet(), nullptr);
    // Compared without printing: a failure must not put the words in the log.
    EXPECT_TRUE(currentWallet()->seed() == phrase.join(QLatin1Char(' ')))
        << "the wallet's words are not those shown";
    ASSERT_TRUE(road.tap(WalletSeedPage::verifyButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("seed_verification_page")));
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(road.waitFor(SeedVerificationPage::stepViewKey()));
        road.shoot(QStringLiteral("monero_03_quiz_%1").arg(step + 1));
        ASSERT_TRUE(road.answerQuizStep(phrase));
    }
    ASSERT_TRUE(road.waitFor(SeedVerificationPage::openWalletButtonKey()));
    ASSERT_TRUE(road.tap(SeedVerificationPage::openWalletButtonKey()));

    // ---- the dashboard, synchronised with the daemon; the receive page ----
    ASSERT_TRUE(syncedDashboard(name));
    EXPECT_EQ(currentWallet()->type(), WalletType::monero);
    EXPECT_EQ(road.frontCardBalance(), QStringLiteral("0"));
    road.shoot(QStringLiteral("monero_04_dashboard"));
    const QString address = currentWallet()->walletAddresses().primaryAddress();
    ASSERT_EQ(address.size(), 95) << address.toStdString();
    EXPECT_TRUE(address.startsWith(QLatin1Char('4')));
    EXPECT_EQ(test::receiveAddressShown(road, QStringLiteral("monero:"), QStringLiteral("monero_05_receive")),
              address);
    {
        QPointer<newui::ModalSheet> sheet =
            newui::ModalSheet::of(road.find<QWidget>(QStringLiteral("new_receive_page")));
        ASSERT_TRUE(sheet);
        sheet->close();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    }

    // ---- the 16 words restored under another name, from the wallets tab: the same wallet ----
    const QString again = QStringLiteral("Mon again");
    {
        auto* dashboard = road.find<newui::NewDashboard>(newui::NewDashboard::key());
        ASSERT_NE(dashboard, nullptr);
        QTest::mouseClick(dashboard->navBar()->entry(main_tab::wallets), Qt::LeftButton);
    }
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_list_page_restore_wallet_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_restore_page")));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"), again));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"),
                          phrase.join(QLatin1Char(' '))));
    // The words tell their kind: the seed type reads Polyseed, and no height is asked for (the words hold
    // the wallet's birthday).
    {
        auto* seedType = road.find<kit::BaseTextFormField>(
            QStringLiteral("wallet_restore_from_seed_seedtype_picker_button_key"));
        ASSERT_NE(seedType, nullptr);
        EXPECT_EQ(seedType->text(), QStringLiteral("Polyseed (16 words)"));
        auto* height =
            road.find<QWidget>(QStringLiteral("wallet_restore_from_seed_blockheight_textfield_key"));
        EXPECT_TRUE(height == nullptr || !height->isVisible());
    }
    road.shoot(QStringLiteral("monero_06_restore_words"));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_restore_seed_or_key_restore_button_key")));
    ASSERT_TRUE(syncedDashboard(again));
    EXPECT_EQ(currentWallet()->walletInfo()->name, again);
    EXPECT_EQ(currentWallet()->walletAddresses().primaryAddress(), address);
    road.shoot(QStringLiteral("monero_07_restored_dashboard"));
    ASSERT_NO_FATAL_FAILURE(test::visitConnectionPages(road, QStringLiteral("monero_08"), {}, true));
}

TEST_F(MoneroRoadTest, TheWordsOfAMinedWalletRestoredFromAHeightShowItsBalanceAndAddress) {
    const QString name = QStringLiteral("Mined");
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_restore_page")));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"), name));
    // The 25 words are of the legacy kind, picked from the seed types; its height field then shows.
    {
        // The field opens its list when its text is clicked, as a user does.
        auto* field = road.find<kit::BaseTextFormField>(
            QStringLiteral("wallet_restore_from_seed_seedtype_picker_button_key"));
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field->editor(), Qt::LeftButton, {}, field->editor()->rect().center());
    }
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_restore_seed_type_picker")));
    road.shoot(QStringLiteral("monero_10_seed_types"));
    ASSERT_TRUE(road.tap(QStringLiteral("picker_items_index_Legacy (25 words)_button_key")));
    ASSERT_TRUE(
        road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"), kMinedWords));
    ASSERT_TRUE(
        road.type(QStringLiteral("wallet_restore_from_seed_blockheight_textfield_key"), QStringLiteral("1")));
    road.shoot(QStringLiteral("monero_11_restore"));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_restore_seed_or_key_restore_button_key")));

    ASSERT_TRUE(syncedDashboard(name));
    ASSERT_EQ(currentWallet()->walletAddresses().primaryAddress(), kMinedAddress);
    // What the chain mined to it, as the front card draws it: the spendable part (coinbase unlocks after 60
    // blocks) that monero-wallet-rpc finds for the same words on the same daemon.
    qv::test::MoneroWalletRpc independent(m_nodeDir.path(), m_node.rpcAddress());
    ASSERT_TRUE(independent.started()) << independent.error();
    independent.rpc(
        "restore_deterministic_wallet",
        {{"filename", "same"}, {"password", ""}, {"seed", kMinedWords.toStdString()}, {"restore_height", 0}});
    independent.rpc("refresh", {{"start_height", 0}});
    const double held = independent.rpc("get_balance")["unlocked_balance"].get<double>() / 1e12;
    ASSERT_GT(held, 0);
    const auto shown = [&] { return road.frontCardBalance().remove(QLatin1Char(',')).toDouble(); };
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(shown() - held) < 1e-8; }, 60000))
        << road.frontCardBalance().toStdString() << " XMR shown, " << held << " held";
    road.shoot(QStringLiteral("monero_12_restored_dashboard"));
    // The receive page offers a fresh subaddress of the wallet's first account (its main address has been
    // paid), as monero-wallet-rpc reads it for the same words.
    const QString offered = test::receiveAddressShown(road, QStringLiteral("monero:"),
                                                      QStringLiteral("monero_13_restored_receive"));
    EXPECT_NE(offered, kMinedAddress);
    const auto index = independent.rpc("get_address_index", {{"address", offered.toStdString()}});
    ASSERT_TRUE(index.contains("index")) << index.dump();
    EXPECT_EQ(index["index"]["major"], 0);
    EXPECT_GT(index["index"]["minor"].get<int>(), 0);

    {
        QPointer<newui::ModalSheet> sheet =
            newui::ModalSheet::of(road.find(QStringLiteral("new_receive_page")));
        ASSERT_TRUE(sheet);
        sheet->close();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    }

    // ---- part of it paid on the send page to a wallet monero-wallet-rpc holds ----
    qv::test::MoneroWalletRpc payee(m_nodeDir.path() + "/payee", m_node.rpcAddress());
    ASSERT_TRUE(payee.started()) << payee.error();
    payee.rpc("create_wallet", {{"filename", "payee"}, {"password", ""}, {"language", "English"}});
    const std::string payeeAddress = payee.rpc("get_address", {{"account_index", 0}})["address"];
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    const std::uint64_t before = fullBalance(wallet);
    ASSERT_GT(before, kPaid);
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_NO_FATAL_FAILURE(test::confirmOnSendPage(
        road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")),
        QString::fromStdString(payeeAddress), QStringLiteral("12.5"), kPin, QStringLiteral("monero_14")));

    // The node holds it; the payee sees it coming, then mined.
    std::string txid;
    ASSERT_TRUE(test::waitUntil([&] { return !(txid = onlyPoolTransaction()).empty(); }, 60000));
    ASSERT_TRUE(test::waitUntil([&] { return incomingOf(payee, txid, "pool") == kPaid; }, 60000))
        << "the payee does not see the payment in the pool";
    // Blocks go to the payee, so that nothing but the payment moves the wallet's balance.
    ASSERT_TRUE(m_node.mineTransaction(txid, payeeAddress));
    payee.rpc("refresh");
    EXPECT_EQ(incomingOf(payee, txid, "in"), kPaid);

    // The wallet's outgoing row: pending until its tenth confirmation, then confirmed; the balance fell by
    // the amount and the fee, as monero-wallet-rpc reads it for the same words.
    std::shared_ptr<TransactionInfo> sent;
    ASSERT_TRUE(test::waitUntil([&] { return (sent = outgoingRow(wallet, txid)) != nullptr; }, 60000))
        << "no outgoing row for " << txid;
    EXPECT_EQ(sent->amount().amount(), BigInt(kPaid));
    ASSERT_TRUE(sent->fee().has_value());
    const BigInt fee = sent->fee()->amount();
    EXPECT_GT(fee, BigInt(0));
    EXPECT_TRUE(sent->isPending());
    // Without tokens the home shows the history at once, newest first.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList texts = test::historyTexts(road);
            return !texts.isEmpty() && texts.first().contains(QStringLiteral("12.5"));
        },
        60000))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("monero_15_history_pending"));
    m_node.generateBlocks(9, payeeAddress);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto row = outgoingRow(wallet, txid);
            return row && !row->isPending();
        },
        120000))
        << "the row is still pending after ten confirmations";
    const std::uint64_t after = before - kPaid - fee.convert_to<std::uint64_t>();
    EXPECT_TRUE(test::waitUntil([&] { return fullBalance(wallet) == after; }, 60000))
        << fullBalance(wallet) << " held, " << after << " expected";
    independent.rpc("refresh");
    EXPECT_EQ(independent.rpc("get_balance")["balance"].get<std::uint64_t>(), after);
    road.shoot(QStringLiteral("monero_16_history_confirmed"));
    EXPECT_TRUE(road.startUpErrors().empty());
}

TEST_F(MoneroRoadTest, TheTwentyFiveWordsOfABip39WalletWithAPassphraseSayTheyNeedItAndRestoreWithIt) {
    const QString twelve =
        QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
    const QString passphrase = QStringLiteral("sample offset");
    const QString name = QStringLiteral("Twelve");
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_restore_page")));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"), name));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"), twelve));
    ASSERT_TRUE(
        road.type(QStringLiteral("wallet_restore_from_seed_blockheight_textfield_key"), QStringLiteral("1")));
    // Twelve words are not the 25-word form: nothing is asked about an offset.
    EXPECT_EQ(road.find(QStringLiteral("wallet_restore_seed_offset_question")), nullptr);
    ASSERT_TRUE(restoreWithPassphrase(passphrase));
    ASSERT_TRUE(syncedDashboard(name));
    const QString address = currentWallet()->walletAddresses().primaryAddress();

    // ---- the keys page's legacy tab: the 25 words and, beside them, that they need the offset ----
    road.navigator()->pushNamed(QStringLiteral("/show_keys_disclaimer"));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("show_keys_disclaimer_page")));
    ASSERT_TRUE(road.tap(newui::ShowKeysDisclaimerPage::showKeysButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_keys_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_keys_page_seed_legacy")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_keys_page_seed_offset_note")));
    ASSERT_TRUE(road.noSidewaysOverflow());
    road.shoot(QStringLiteral("monero_20_keys_legacy_offset"));
    QStringList words;
    for (QLabel* cell : road.find(QStringLiteral("wallet_keys_page"))
                            ->findChildren<QLabel*>(QStringLiteral("wallet_keys_page_seed_word")))
        if (cell->isVisible())
            words << cell->text().section(QLatin1Char(' '), 1);
    ASSERT_EQ(words.size(), 25);
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("show_keys_disclaimer_page")));
    ASSERT_TRUE(road.tap(newui::ShowKeysDisclaimerPage::backButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));

    // ---- those words typed on the restore page: it asks for the offset; with it, the same wallet ----
    const QString again = QStringLiteral("Twelve again");
    ASSERT_TRUE(restorePageFromTheWalletsTab());
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"), again));
    {
        auto* field = road.find<kit::BaseTextFormField>(
            QStringLiteral("wallet_restore_from_seed_seedtype_picker_button_key"));
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field->editor(), Qt::LeftButton, {}, field->editor()->rect().center());
    }
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_restore_seed_type_picker")));
    ASSERT_TRUE(road.tap(QStringLiteral("picker_items_index_Legacy (25 words)_button_key")));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"),
                          words.join(QLatin1Char(' '))));
    ASSERT_TRUE(
        road.type(QStringLiteral("wallet_restore_from_seed_blockheight_textfield_key"), QStringLiteral("1")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_restore_seed_offset_question")));
    road.shoot(QStringLiteral("monero_21_restore_offset_question"));
    ASSERT_TRUE(restoreWithPassphrase(passphrase));
    ASSERT_TRUE(syncedDashboard(again));
    EXPECT_EQ(currentWallet()->walletAddresses().primaryAddress(), address);
    road.shoot(QStringLiteral("monero_22_restored_with_offset"));
}

} // namespace
} // namespace qv
