// The road of a new Litecoin wallet through the running application, by object name, on the Electrum fake
// fed by a regtest litecoind under Litecoin's own relay policy: a PIN, the wallet set-up pages, a
// Litecoin wallet whose phrase is shown and verified, the dashboard. litecoind pays the wallet: the
// balance on the front card, the incoming row in the history. Part of it is paid back on the send page,
// mined and shown confirmed. With MWEB switched on, a payment to an MWEB address is refused with the
// reason this build gives: its MWEB daemon serves no MWEB.
// The MWEB road runs the same wallet on the scripted MWEB daemon following the MWEB-active litecoind: MWEB
// switched on through its settings, the receive page offering the MWEB address, litecoind's peg-in to it
// in the MWEB balance and the history, and a peg-in paid on the send page (emulated by the daemon, which
// cannot build MWEB parts: its MWEB output is paid to a plain script) mined and confirmed.

#include "app_core/app_store.h"
#include "app_core/start_up.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "dashboard/balance_view_model.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "settings/mweb_settings_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/kit/animated_dropdown.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/receive/coin_control_page.h"
#include "ui/new/receive/receive_page.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/mweb_texts.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"

#include "animations_settled.h"
#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "run_task.h"
#include "scripted_mweb.h"
#include "wait_until.h"

#include <qvcommon/encoding.h>
#include <qvcommon/mweb_address.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QScopeGuard>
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

// The last block litecoind mines before MWEB is active; the next one must carry the first peg-in. One
// block is left for the regular coins of the MWEB road.
constexpr int kBeforeMweb = 431;

class LitecoinRoad : public ::testing::Test {
protected:
    // As the program registers them: the wallets' MWEB outputs are kept in the application's box store.
    static void SetUpTestSuite() {
        registerBitcoinFamilyProxies([] { return appBoxStore(); });
    }

    explicit LitecoinRoad(bool mwebActive)
        : node([mwebActive] {
              test::LitecoindOptions options;
              options.litecoinPolicy = true;
              options.mwebInactive = !mwebActive;
              return options;
          }()) {
        node.mine(mwebActive ? kBeforeMweb - 1 : 101);
        chain.sync();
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

    // 0.1 LTC to `to`, paid on the home's send page as a user pays; the id of the outgoing row, once the
    // node holds the transaction in its pool (empty, with a failure, otherwise).
    QString payOnSendPage(const QString& to, const QString& shot) {
        if (!road.tap(newui::CoinActionRow::sendKey()) ||
            !test::sheetShows(road, QStringLiteral("new_send_page"))) {
            ADD_FAILURE() << "the send page did not open";
            return {};
        }
        test::confirmOnSendPage(road, road.find<newui::NewSendPage>(QStringLiteral("new_send_page")), to,
                                QStringLiteral("0.1"), kPin, shot);
        if (::testing::Test::HasFatalFailure())
            return {};
        const std::shared_ptr<WalletBase> wallet = currentWallet();
        QString sent;
        if (!test::waitUntil([&] {
                for (const auto& [id, row] : wallet->transactionHistory().transactions.entries())
                    if (row->direction() == TransactionDirection::outgoing)
                        sent = id;
                return !sent.isEmpty();
            })) {
            ADD_FAILURE() << "no outgoing row";
            return {};
        }
        if (!test::waitUntil([&] { return node.rpc("getrawmempool").toArray().contains(sent); }, 30000)) {
            ADD_FAILURE() << "the node's pool does not hold " << sent.toStdString();
            return {};
        }
        return sent;
    }
    // The row of that id is listed confirmed.
    ::testing::AssertionResult seenConfirmed(const QString& id) const {
        const std::shared_ptr<WalletBase> wallet = currentWallet();
        const auto row = [&] { return wallet->transactionHistory().transactions.get(id).value_or(nullptr); };
        if (test::waitUntil([&] { return row() && !row()->isPending() && row()->confirmations() >= 1; },
                            60000))
            return ::testing::AssertionSuccess();
        if (!row())
            return ::testing::AssertionFailure() << "no row " << id.toStdString();
        return ::testing::AssertionFailure() << QStringLiteral("pending %1, %2 confirmations at height %3")
                                                    .arg(row()->isPending())
                                                    .arg(row()->confirmations())
                                                    .arg(row()->height().value_or(-1))
                                                    .toStdString();
    }

    // The node mined the transaction and it pays 0.1 LTC (to that script, when one is given).
    ::testing::AssertionResult minedPaying(const QString& txid, const QString& scriptHex = {}) const {
        const QJsonObject mined = node.rpc("getrawtransaction", QJsonArray{txid, true}).toObject();
        if (mined.value("confirmations").toInt() < 1)
            return ::testing::AssertionFailure() << "not mined: " << txid.toStdString();
        for (const QJsonValue& out : mined.value("vout").toArray())
            if (qRound64(out[QStringLiteral("value")].toDouble() * 1e8) == 10'000'000 &&
                (scriptHex.isEmpty() ||
                 out[QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString() == scriptHex))
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no output of 0.1 LTC there";
    }
    // The front card shows what is left of 0.5 LTC once 0.1 LTC and its fee have gone.
    ::testing::AssertionResult frontCardShowsChange() const {
        if (test::waitUntil(
                [&] {
                    const double shown = road.frontCardBalance().toDouble();
                    return shown > 0.39 && shown < 0.4;
                },
                60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << road.frontCardBalance().toStdString();
    }

    // A PIN, the create pages, the phrase shown and verified: the dashboard of a new Litecoin wallet at
    // Synced, empty; pictures "<shots>_<nn>_<what>".
    void createWallet(const QString& shots) {
        ASSERT_TRUE(node.started()) << node.error().toStdString();
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(road.setUpPin(kPin));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

        // ---- a Litecoin wallet: type and name ----
        ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
        road.shoot(shots + QStringLiteral("_01_wallet_type"));
        ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_litecoin_button_key")));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
        ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
        road.shoot(shots + QStringLiteral("_02_wallet_name"));
        ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));

        // ---- the phrase, shown and verified ----
        ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, shots + QStringLiteral("_03_phrase")));

        // ---- the dashboard: synchronised with the fake, empty ----
        ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")))
            << road.pagesShown().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
        const std::shared_ptr<WalletBase> wallet = currentWallet();
        ASSERT_NE(wallet, nullptr);
        EXPECT_EQ(wallet->type(), WalletType::litecoin);
        ASSERT_TRUE(wallet->walletAddresses().address().startsWith(QLatin1String("ltc1q")))
            << wallet->walletAddresses().address().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return road.walletNameShown() == kName; }, 30000))
            << road.walletNameShown().toStdString();
        EXPECT_TRUE(
            test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 60000))
            << wallet->syncStatus.get()->toString().toStdString();
        EXPECT_EQ(road.frontCardCurrency(), QStringLiteral("LTC"));
        road.shoot(shots + QStringLiteral("_04_dashboard"));
    }

    test::LitecoindRegtest node;
    test::FakeElectrumServer electrum;
    test::LitecoindChainSource chain{node, electrum};
    AppRoad road{AppRoad::loopbackOptions(QString(), electrum.port())};
};

// MWEB through this build's daemon library, which serves no MWEB.
class LitecoinRoadTest : public LitecoinRoad {
protected:
    LitecoinRoadTest() : LitecoinRoad(false) {
        // The daemon library of this build, beside the test programs' bin folder.
        MWebFfi::instance().setLibraryDirectory(QString::fromUtf8(QV_MWEB_LIBRARY_DIR));
    }
};

TEST_F(LitecoinRoadTest, ALitecoinWalletIsPaidPaysBackAndCannotPayIntoMweb) {
    ASSERT_NO_FATAL_FAILURE(createWallet(QStringLiteral("litecoin")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    const QString address = wallet->walletAddresses().address();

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
    const QString sent = payOnSendPage(nodeAddressForTheApp(), QStringLiteral("litecoin_07"));
    ASSERT_FALSE(sent.isEmpty());
    mine(1);
    ASSERT_TRUE(seenConfirmed(sent)) << "the payment was not seen confirmed";
    EXPECT_TRUE(minedPaying(sent));
    // What is left is the change: the payment and its fee have gone.
    EXPECT_TRUE(frontCardShowsChange());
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
    ASSERT_TRUE(test::waitForAnimationsToEnd());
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

// Coin control used on the send page and closed with Done, the send page closed, then the whole history
// and its CSV export: the program lives on, and the file holds both payments. A road of its own: one
// installation per process.
class LitecoinCoinControlRoadTest : public LitecoinRoadTest {};

TEST_F(LitecoinCoinControlRoadTest, CoinControlOnTheSendPageThenTheHistoryIsExported) {
    ASSERT_NO_FATAL_FAILURE(createWallet(QStringLiteral("litecoin_coins")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    const QString script = QString::fromStdString(qvcommon::toHex(btc::outputScriptOfAddress(
        wallet->walletAddresses().address().toStdString(), btc::litecoinMainnet())));
    const QString first = node.fundScript(script, 0.3);
    const QString second = node.fundScript(script, 0.2);
    mine(1);
    ASSERT_TRUE(frontCardShows(QStringLiteral("0.5")));
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) == 2; }, 60000))
        << test::historyTexts(road).join(u'|').toStdString();

    // ---- the send page's coin control: the larger coin left out of this payment, then Done ----
    ASSERT_TRUE(road.tap(newui::CoinActionRow::sendKey()));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("new_send_page")));
    QPointer<newui::ModalSheet> sendSheet = newui::ModalSheet::of(road.find(QStringLiteral("new_send_page")));
    ASSERT_TRUE(sendSheet);
    auto* advanced = road.find<newui::AnimatedDropdown>(QStringLiteral("new_send_page_advanced"));
    ASSERT_NE(advanced, nullptr);
    QTest::mouseClick(advanced->row(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return advanced->isExpanded(); }));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("litecoin_coins_05_send_advanced"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_send_page_coin_control_row")));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("coin_control_sheet")));
    QPointer<newui::ModalSheet> coinSheet =
        newui::ModalSheet::of(road.find(QStringLiteral("coin_control_sheet")));
    QPointer<newui::NewCoinControlPage> coins =
        road.find<newui::NewCoinControlPage>(QStringLiteral("coin_control_page"));
    ASSERT_TRUE(coinSheet && coins);
    auto* spendable = road.find<QListView>(QStringLiteral("coin_control_spendable"));
    ASSERT_TRUE(test::waitUntil([&] { return spendable && spendable->model()->rowCount() == 2; }, 30000));
    road.shoot(QStringLiteral("litecoin_coins_06_coin_control"));
    const QRect row = spendable->visualRect(spendable->model()->index(0, 0));
    QTest::mouseClick(spendable->viewport(), Qt::LeftButton, {}, QPoint(20, row.center().y()));
    ASSERT_TRUE(test::waitUntil([&] {
        return coins && !coins->viewModel().isSavingItems.get() &&
               !coins->viewModel().nonFrozenItems.get().front()->isSending.get();
    }));
    ASSERT_TRUE(road.tap(QStringLiteral("coin_control_done")));
    ASSERT_TRUE(test::waitUntil([&] { return coinSheet.isNull() || !coinSheet->isVisible(); }));

    // ---- the send page closed, the whole history opened and exported ----
    ASSERT_TRUE(sendSheet);
    sendSheet->close();
    ASSERT_TRUE(test::waitUntil([&] { return sendSheet.isNull(); }));
    ASSERT_TRUE(road.tap(QStringLiteral("history_top_bar_key")));
    ASSERT_TRUE(test::sheetShows(road, QStringLiteral("history_modal_key")));
    road.shoot(QStringLiteral("litecoin_coins_07_history"));
    const auto dialogs = std::make_shared<kit::ScriptedFileDialogs>();
    const QString saved = QDir(road.appDir()).filePath(QStringLiteral("history.csv"));
    dialogs->answers.push_back(saved);
    kit::setFileDialogs(dialogs);
    const auto restoreDialogs = qScopeGuard([] { kit::setFileDialogs(nullptr); });
    ASSERT_TRUE(road.tap(QStringLiteral("history_export_csv_key")));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(saved); }, 30000));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(csv.contains(first) && csv.contains(second)) << csv.toStdString();
    EXPECT_EQ(csv.count(QStringLiteral("\ntransaction,")), 2) << csv.toStdString();
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests.front().title, QStringLiteral("Save CSV export"));

    // ---- the application goes on: the history closes and the home still follows the chain ----
    QPointer<newui::ModalSheet> historySheet =
        newui::ModalSheet::of(road.find(QStringLiteral("history_modal_key")));
    ASSERT_TRUE(historySheet);
    historySheet->close();
    ASSERT_TRUE(test::waitUntil([&] { return historySheet.isNull(); }));
    node.fundScript(script, 0.1);
    mine(1);
    EXPECT_TRUE(frontCardShows(QStringLiteral("0.6")));
    EXPECT_TRUE(road.startUpErrors().empty());
}

// MWEB through the scripted daemon library following the node's MWEB chain; a real Create of a send is
// answered by an emulated peg-in paying a plain script of the test.
class LitecoinMwebRoadTest : public LitecoinRoad {
protected:
    // What the scripted daemon charges for the MWEB part of a peg-in when it prices one.
    static constexpr std::uint64_t kMwebFee = 100;

    LitecoinMwebRoadTest() : LitecoinRoad(true) {
        daemon.reset();
        const QByteArray credentials = node.rpcCredentials();
        const qsizetype colon = credentials.indexOf(':');
        const qvcommon::Bytes payee = qvcommon::fromHex(payeeScript().toStdString());
        daemon.followChain({node.rpcPort(), credentials.left(colon).toStdString(),
                            credentials.mid(colon + 1).toStdString(), std::string(payee.begin(), payee.end()),
                            kMwebFee});
        MWebFfi::instance().setLibraryDirectory(
            QString::fromStdString(test::ScriptedMweb::libraryDirectory()));
    }
    ~LitecoinMwebRoadTest() override { daemon.reset(); }

    // The node's own P2WPKH script that an emulated peg-in pays.
    QString payeeScript() {
        if (m_payee.isEmpty()) {
            const QString address =
                node.rpc("getnewaddress", QJsonArray{QString(), QStringLiteral("bech32")}, "fixture")
                    .toString();
            m_payee = node.rpc("getaddressinfo", QJsonArray{address}, "fixture")
                          .toObject()
                          .value("scriptPubKey")
                          .toString();
        }
        return m_payee;
    }
    // An MWEB address of the app's mainnet wallet as the regtest node writes it, and back.
    static QString reencoded(const QString& address, std::string_view from, std::string_view to) {
        return QString::fromStdString(qvcommon::mweb::encodeStealthAddress(
            to, qvcommon::mweb::decodeStealthAddress(from, address.toStdString())));
    }
    // The home's balances as its view model gives them: the Litecoin record's MWEB amount.
    static QString mwebBalanceShown() {
        const auto balances = serviceRegistry().get<BalanceViewModel>();
        for (const BalanceRecord& r : balances->formattedBalances.get())
            if (r.asset && r.asset->title() == QStringLiteral("LTC"))
                return r.secondAvailableBalance;
        return {};
    }

    test::ScriptedMweb& daemon = test::ScriptedMweb::instance();

private:
    QString m_payee;
};

TEST_F(LitecoinMwebRoadTest, MwebOnTheReceivePageOffersItsAddressItsPegInsAreShownAndItPegsIn) {
    ASSERT_NO_FATAL_FAILURE(createWallet(QStringLiteral("litecoin_mweb")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    auto& litecoin = dynamic_cast<LitecoinWallet&>(*wallet);

    // ---- regular coins for the peg-in: litecoind pays 0.5 LTC ----
    const QString regular = wallet->walletAddresses().address();
    node.fundScript(QString::fromStdString(qvcommon::toHex(
                        btc::outputScriptOfAddress(regular.toStdString(), btc::litecoinMainnet()))),
                    0.5);
    mine(1);
    EXPECT_TRUE(frontCardShows(QStringLiteral("0.5")));

    // ---- MWEB on through its settings (their page is not built yet), the daemon followed ----
    MwebSettingsViewModel mwebSettings(*serviceRegistry().get<SettingsStore>(), wallet, road.appDir());
    EXPECT_FALSE(mwebSettings.mwebEnabled.get());
    mwebSettings.setMwebEnabled(true);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return daemon.openStreams() >= 1 && isSyncStatus<SyncedSyncStatus>(litecoin.mwebSyncStatus.get());
        },
        60000))
        << litecoin.mwebSyncStatus.get()->toString().toStdString();
    EXPECT_TRUE(mwebSettings.mwebEnabled.get());
    EXPECT_TRUE(bitcoin()->getMwebEnabled(*wallet));
    EXPECT_EQ(mwebSettings.mwebStatus.get(), QString());

    // ---- the receive page offers the MWEB address (the home's private asset, not built yet, switches
    // the receive type as here before it opens the page) ----
    test::runTask(
        bitcoin()->setAddressType(*wallet, bitcoin()->getBitcoinAddressType(BitcoinReceivePageOption::mweb)));
    const QString mwebAddress = test::receiveAddressShown(road, QStringLiteral("litecoin:"),
                                                          QStringLiteral("litecoin_mweb_05_receive"));
    ASSERT_TRUE(mwebAddress.startsWith(QLatin1String("ltcmweb1"))) << mwebAddress.toStdString();
    const auto& mwebAddrs = litecoin.litecoinAddresses().mwebAddrs();
    EXPECT_NE(std::find(mwebAddrs.begin(), mwebAddrs.end(), mwebAddress), mwebAddrs.end());
    {
        QPointer<newui::ModalSheet> sheet =
            newui::ModalSheet::of(road.find<QWidget>(QStringLiteral("new_receive_page")));
        ASSERT_TRUE(sheet);
        sheet->close();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    }

    // ---- litecoind pegs in 0.25 LTC to it (the block carrying it activates MWEB): the MWEB balance and
    // the incoming row, confirmed once mined ----
    const QString nodeAddress =
        reencoded(mwebAddress, qvcommon::mweb::kMainnetHrp, qvcommon::mweb::kTestnetHrp);
    const QString pegInTx = node.rpc("sendtoaddress", QJsonArray{nodeAddress, 0.25}, "fixture").toString();
    QString outputId;
    for (const QJsonValue& detail :
         node.rpc("gettransaction", QJsonArray{pegInTx}, "fixture").toObject().value("details").toArray())
        if (detail[QStringLiteral("address")].toString() == nodeAddress)
            outputId = detail[QStringLiteral("mweb_out")].toString();
    ASSERT_EQ(outputId.size(), 64) << "the node names no MWEB output of its peg-in";
    mine(1);
    ASSERT_TRUE(seenConfirmed(outputId)) << test::historyTexts(road).join(u'|').toStdString();
    const auto incoming = wallet->transactionHistory().transactions.get(outputId).value_or(nullptr);
    EXPECT_EQ(incoming->direction(), TransactionDirection::incoming);
    EXPECT_EQ(incoming->amount().amount(), 25'000'000);
    EXPECT_TRUE(test::waitUntil([&] { return mwebBalanceShown() == QStringLiteral("0.25"); }, 60000))
        << mwebBalanceShown().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return test::historyRows(road) == 2; }, 60000))
        << test::historyTexts(road).join(u'|').toStdString();
    EXPECT_EQ(test::historyTexts(road).filter(QStringLiteral("0.25")).size(), 1)
        << test::historyTexts(road).join(u'|').toStdString();
    // The regular balance is the regular coins' alone.
    EXPECT_TRUE(frontCardShows(QStringLiteral("0.5")));
    road.shoot(QStringLiteral("litecoin_mweb_06_pegged_in"));

    // ---- a peg-in of 0.1 LTC paid on the send page from the regular coins, to an MWEB address of the
    // node; the daemon's emulation pays the node's plain script instead ----
    const QString theirs = reencoded(
        node.rpc("getnewaddress", QJsonArray{QString(), QStringLiteral("mweb")}, "fixture").toString(),
        qvcommon::mweb::kTestnetHrp, qvcommon::mweb::kMainnetHrp);
    const QString sent = payOnSendPage(theirs, QStringLiteral("litecoin_mweb_07"));
    ASSERT_FALSE(sent.isEmpty());
    const auto pegIn = wallet->transactionHistory().transactions.get(sent).value_or(nullptr);
    ASSERT_NE(pegIn, nullptr);
    EXPECT_EQ(pegIn->additionalInfo().value(QStringLiteral("isPegIn")), QVariant(true));
    const auto creates = daemon.requestsOf<CreateRequest>(test::MwebMethod::Create);
    ASSERT_FALSE(creates.empty());
    EXPECT_FALSE(creates.back().dry_run());
    mine(1);
    ASSERT_TRUE(seenConfirmed(sent)) << test::historyTexts(road).join(u'|').toStdString();
    EXPECT_TRUE(minedPaying(sent, payeeScript()));
    // The regular coins paid the peg-in and its fee; the MWEB balance holds what the chain holds in MWEB.
    EXPECT_TRUE(frontCardShowsChange());
    EXPECT_EQ(mwebBalanceShown(), QStringLiteral("0.25"));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QStringList texts = test::historyTexts(road);
            return texts.size() == 3 &&
                   texts.filter(QRegularExpression(QStringLiteral("^Sent .*0\\.1 LTC"))).size() == 1;
        },
        60000))
        << test::historyTexts(road).join(u'|').toStdString();
    EXPECT_EQ(wallet->transactionHistory().transactions.get(sent).value_or(nullptr)->additionalInfo().value(
                  QStringLiteral("isPegIn")),
              QVariant(true));
    road.shoot(QStringLiteral("litecoin_mweb_08_history"));
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
