// The road of a new Litecoin wallet through the running application, by object name, on the Electrum fake
// fed by a regtest litecoind under Litecoin's own relay policy: a PIN, the wallet set-up pages, a
// Litecoin wallet whose phrase is shown and verified, the dashboard. litecoind pays the wallet: the
// balance on the front card, the incoming row in the history. Part of it is paid back on the send page,
// mined and shown confirmed. With MWEB switched on, a payment to an MWEB address is refused with the
// reason this build gives: its MWEB daemon serves no MWEB.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/new/home/coin_action_row.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/mweb_texts.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "run_task.h"
#include "wait_until.h"

#include <qvcommon/encoding.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("1470");
const QString kName = QStringLiteral("Silver");

// Every shown label's text, in every window: where a refusal ends up.
QStringList shownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
    return texts;
}

class LitecoinRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    LitecoinRoadTest() {
        node.mine(101);
        chain.sync();
        // The daemon library of this build, beside the test programs' bin folder.
        MWebFfi::instance().setLibraryDirectory(QString::fromUtf8(QV_MWEB_LIBRARY_DIR));
    }

    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    // The node mines; the fake serves its chain.
    void mine(int blocks) {
        node.mine(blocks);
        chain.sync();
    }
    // A node address as the application's mainnet wallet writes it: the same script.
    QString nodeAddressForTheApp() const {
        const QString address =
            node.rpc("getnewaddress", QJsonArray{QString(), QStringLiteral("bech32")}, "fixture").toString();
        const QString script = node.rpc("getaddressinfo", QJsonArray{address}, "fixture")
                                   .toObject()
                                   .value("scriptPubKey")
                                   .toString();
        return QString::fromStdString(btc::encodeAddress(
            btc::destinationOfScript(qvcommon::fromHex(script.toStdString())), btc::litecoinMainnet()));
    }
    ::testing::AssertionResult frontCardShows(const QString& amount) const {
        if (test::waitUntil([&] { return road.frontCardBalance() == amount; }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << road.frontCardBalance().toStdString();
    }

    test::LitecoindRegtest node{[] {
        test::LitecoindOptions options;
        options.litecoinPolicy = true;
        return options;
    }()};
    test::FakeElectrumServer electrum;
    test::LitecoindChainSource chain{node, electrum};
    AppRoad road{AppRoad::loopbackOptions(QString(), electrum.port())};
};

TEST_F(LitecoinRoadTest, ALitecoinWalletIsPaidPaysBackAndCannotPayIntoMweb) {
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- a Litecoin wallet: type and name ----
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    road.shoot(QStringLiteral("litecoin_01_wallet_type"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_litecoin_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    road.shoot(QStringLiteral("litecoin_02_wallet_name"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));

    // ---- the phrase, shown and verified ----
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QStringLiteral("litecoin_03_phrase")));

    // ---- the dashboard: synchronised with the fake, empty ----
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->type(), WalletType::litecoin);
    const QString address = wallet->walletAddresses().address();
    ASSERT_TRUE(address.startsWith(QLatin1String("ltc1q"))) << address.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kName; }, 30000))
        << road.walletNameShown().toStdString();
    EXPECT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 60000))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_EQ(road.frontCardCurrency(), QStringLiteral("LTC"));
    road.shoot(QStringLiteral("litecoin_04_dashboard"));

    // ---- litecoind pays the wallet 0.5 LTC: the front card, then the incoming row ----
    const QString paid = node.fundScript(QString::fromStdString(qvcommon::toHex(btc::outputScriptOfAddress(
                                             address.toStdString(), btc::litecoinMainnet()))),
                                         0.5);
    mine(1);
    EXPECT_TRUE(frontCardShows(QStringLiteral("0.5")));
    road.shoot(QStringLiteral("litecoin_05_paid"));
    // A Bitcoin-family home has no tabs: its short history stands under the actions.
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) == 1; }, 60000))
        << test::historyTexts(road).join(u'|').toStdString();
    const auto incoming = wallet->transactionHistory().transactions.get(paid).value_or(nullptr);
    ASSERT_NE(incoming, nullptr) << paid.toStdString();
    EXPECT_EQ(incoming->direction(), TransactionDirection::incoming);
    EXPECT_EQ(incoming->amount().amount(), 50'000'000);
    road.shoot(QStringLiteral("litecoin_06_history_incoming"));

    // ---- 0.1 LTC paid back on the send page, mined and confirmed ----
    const QString to = nodeAddressForTheApp();
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    ASSERT_NO_FATAL_FAILURE(
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), to,
                                QStringLiteral("0.1"), kPin, QStringLiteral("litecoin_07")));
    QString sent;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& [id, row] : wallet->transactionHistory().transactions.entries())
            if (row->direction() == TransactionDirection::outgoing)
                sent = id;
        return !sent.isEmpty();
    }));
    ASSERT_TRUE(test::waitUntil([&] { return node.rpc("getrawmempool").toArray().contains(sent); }, 30000))
        << sent.toStdString();
    mine(1);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto row = wallet->transactionHistory().transactions.get(sent).value_or(nullptr);
            return row && !row->isPending() && row->confirmations() >= 1;
        },
        60000))
        << "the payment was not seen confirmed: " << [&] {
               const auto row = wallet->transactionHistory().transactions.get(sent).value_or(nullptr);
               return row ? QStringLiteral("pending %1, %2 confirmations at height %3")
                                .arg(row->isPending())
                                .arg(row->confirmations())
                                .arg(row->height().value_or(-1))
                                .toStdString()
                          : std::string("no row");
           }();
    const QJsonObject mined = node.rpc("getrawtransaction", QJsonArray{sent, true}).toObject();
    EXPECT_GE(mined.value("confirmations").toInt(), 1);
    bool paidTo = false;
    for (const QJsonValue& out : mined.value("vout").toArray())
        paidTo = paidTo || qRound64(out.toObject().value("value").toDouble() * 1e8) == 10'000'000;
    EXPECT_TRUE(paidTo);
    // What is left is the change: the payment and its fee have gone.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const double shown = road.frontCardBalance().toDouble();
            return shown > 0.39 && shown < 0.4;
        },
        60000))
        << road.frontCardBalance().toStdString();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList texts = test::historyTexts(road);
            return texts.size() == 2 &&
                   texts.filter(QRegularExpression(QStringLiteral("^Sent .*0\\.1 LTC"))).size() == 1;
        },
        60000))
        << test::historyTexts(road).join(u'|').toStdString();
    road.shoot(QStringLiteral("litecoin_08_history_sent"));

    // ---- MWEB on (its settings page is not built yet: through the coin proxy, as that page would) ----
    test::runTask(bitcoin()->setMwebEnabled(*wallet, true));
    ASSERT_TRUE(bitcoin()->getMwebEnabled(*wallet));
    ASSERT_TRUE(test::waitUntil([] { return bitcoin()->getMwebUnavailableReason().has_value(); }, 60000));
    // The regular coins stay synced and spendable.
    EXPECT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 60000))
        << wallet->syncStatus.get()->toString().toStdString();
    const QString mwebRecipient =
        dynamic_cast<LitecoinWallet&>(*wallet).litecoinAddresses().mwebAddrs().at(1);
    ASSERT_TRUE(mwebRecipient.startsWith(QLatin1String("ltcmweb1"))) << mwebRecipient.toStdString();
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    auto send = road.find<newui::NewSendPage>(QStringLiteral("new_send_page"));
    ASSERT_NE(send, nullptr);
    send->addressController(0)->setText(mwebRecipient);
    send->amountController(0)->setText(QStringLiteral("0.01"));
    road.shoot(QStringLiteral("litecoin_09_mweb_send"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_send_page_continue")));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (road.find(QStringLiteral("auth_page")))
                road.enterPin(kPin);
            return road.labelText(QStringLiteral("transaction_error_text"))
                .contains(QLatin1String(kMwebUnavailableText));
        },
        60000))
        << shownTexts().join(u'|').toStdString();
    QTest::qWait(newui::ModalSheet::kSettleMs + 100);
    road.shoot(QStringLiteral("litecoin_10_mweb_refused"));
    // Back on the send page, which the user closes.
    for (const QString& name : {QStringLiteral("send_confirm_sheet"), QStringLiteral("new_send_page")}) {
        SCOPED_TRACE(name.toStdString());
        QPointer<newui::ModalSheet> sheet = newui::ModalSheet::of(road.find(name));
        ASSERT_TRUE(sheet);
        sheet->close();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
    }
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
