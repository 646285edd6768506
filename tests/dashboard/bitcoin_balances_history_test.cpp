// The home screen's balance record, history rows, front card and unconfirmed row of a real Bitcoin wallet,
// refereed by litecoind: the wallet, made from a known phrase through the lifecycle, follows a regtest chain
// through the Electrum fake; a watch-only wallet of the node over the same account key says what the balance
// and the history must be (`getbalances`, `listtransactions`). Debian's litecoind is built without descriptor
// wallets, so the referee is a legacy watch-only wallet with the account's ranged descriptors imported
// (`importmulti`). The front card and the unconfirmed row are checked against the node's UTXO set and
// mempool instead, and the card's fiat line against the price service's fake times that balance.

#include "app_core/app_reactions.h"
#include "app_core/fiat_conversion_store.h"
#include "assets/fiat_conversion_service.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/transaction_details_view_model.h"
#include "dashboard/transaction_list_item.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/assets_history/transaction_details_modal.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/home/new_home_page.h"
#include "ui/new/kit/copy_wrapper.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"

#include "dashboard_boxes.h"
#include "electrum/litecoind_chain_source.h"
#include "home_front.h"
#include "litecoind_suite.h"
#include "price_service/fake_price_service.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
// The test networks' extended public key version ("tpub"), which litecoind reads.
constexpr std::uint32_t kTpubVersion = 0x043587CF;

qint64 satoshis(const QJsonValue& coins) {
    return qint64(std::llround(coins.toDouble() * 1e8));
}

// One history entry as both sides can state it.
struct Entry {
    TransactionDirection direction;
    qint64 amount = 0;
    std::optional<qint64> fee; // outgoing only: an incoming payment's fee is not the wallet's
    int confirmations = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
        return out << (e.direction == TransactionDirection::incoming ? "in " : "out ") << e.amount << " fee "
                   << (e.fee ? std::to_string(*e.fee) : "-") << " conf " << e.confirmations;
    }
};
using History = std::map<std::string, Entry>;

struct Balances {
    qint64 trusted = 0;
    qint64 pending = 0;
};

class BitcoinBalancesHistoryTest : public test::RealWalletsTest {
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
        ASSERT_NO_FATAL_FAILURE(makeReferee());
    }
    void TearDown() override {
        items.clear();
        balances.reset();
        RealWalletsTest::TearDown();
        chain.reset();
    }

    // The watch-only wallet over the phrase's BIP-84 account, both branches, derived here from the phrase
    // and not from anything the wallet reports.
    void makeReferee() {
        const QByteArray phrase = kPhrase.toUtf8();
        const auto account =
            qvcommon::bip32::ExtendedKey::fromSeed(
                qvcommon::bip39::toSeed(std::string_view(phrase.constData(), std::size_t(phrase.size()))))
                .derivePath(std::string_view("m/84'/0'/0'"))
                .neutered();
        const QString tpub = QString::fromStdString(account.toXpub(kTpubVersion));
        node->rpc(QStringLiteral("createwallet"), QJsonArray{kReferee, true, true});
        QJsonArray requests;
        for (const int branch : {0, 1}) {
            const QString descriptor =
                node->rpc(QStringLiteral("getdescriptorinfo"),
                          QJsonArray{QStringLiteral("wpkh(%1/%2/*)").arg(tpub).arg(branch)})
                    .toObject()
                    .value(QStringLiteral("descriptor"))
                    .toString();
            (branch == 0 ? receiveDescriptor : changeDescriptor) = descriptor;
            requests.append(QJsonObject{{QStringLiteral("desc"), descriptor},
                                        {QStringLiteral("range"), QJsonArray{0, 40}},
                                        {QStringLiteral("timestamp"), QStringLiteral("now")},
                                        {QStringLiteral("watchonly"), true},
                                        {QStringLiteral("internal"), branch == 1}});
        }
        const QJsonArray results =
            node->rpc(QStringLiteral("importmulti"), QJsonArray{requests}, kReferee).toArray();
        for (const QJsonValue& r : results)
            ASSERT_TRUE(r.toObject().value(QStringLiteral("success")).toBool());
    }

    // The node's (Litecoin regtest) address of receive key i.
    QString receiveAddress(int i) const {
        return node->rpc(QStringLiteral("deriveaddresses"), QJsonArray{receiveDescriptor, QJsonArray{i, i}})
            .toArray()
            .first()
            .toString();
    }
    QString pay(int receiveIndex, double amount) const {
        return node
            ->rpc(QStringLiteral("sendtoaddress"), QJsonArray{receiveAddress(receiveIndex), amount},
                  QStringLiteral("fixture"))
            .toString();
    }
    // A segwit address re-written from one network's prefix to another's; the program is what counts.
    static QString rewritten(const QString& address, const char* from, const char* to) {
        const auto decoded = qvcommon::segwitAddressDecode(from, address.toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode(to, decoded.witnessVersion, decoded.program));
    }

    // The wallet made through the lifecycle from the phrase, current, connected to the Electrum fake.
    void openWallet() {
        wallet = create(WalletType::bitcoin, QStringLiteral("Refereed"), kPhrase);
        ASSERT_NE(wallet, nullptr);
        runTask(wallet->connectToNode(
            std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
        runTask(wallet->startSync());
        fiat = std::make_shared<FiatConversionStore>();
        balances = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
    }

    History refereeHistory() const {
        History out;
        const QJsonArray entries = node->rpc(QStringLiteral("listtransactions"),
                                             QJsonArray{QStringLiteral("*"), 100, 0, true}, kReferee)
                                       .toArray();
        for (const QJsonValue& v : entries) {
            const QJsonObject e = v.toObject();
            const QString category = e.value(QStringLiteral("category")).toString();
            Entry entry;
            entry.direction = category == QLatin1String("send") ? TransactionDirection::outgoing
                                                                : TransactionDirection::incoming;
            entry.amount = std::abs(satoshis(e.value(QStringLiteral("amount"))));
            if (entry.direction == TransactionDirection::outgoing)
                entry.fee = std::abs(satoshis(e.value(QStringLiteral("fee"))));
            entry.confirmations = e.value(QStringLiteral("confirmations")).toInt();
            const std::string txid = e.value(QStringLiteral("txid")).toString().toStdString();
            EXPECT_FALSE(out.contains(txid)) << "one entry per transaction in this walk: " << txid;
            out[txid] = entry;
        }
        return out;
    }
    Balances refereeBalances() const {
        const QJsonObject watched = node->rpc(QStringLiteral("getbalances"), {}, kReferee)
                                        .toObject()
                                        .value(QStringLiteral("watchonly"))
                                        .toObject();
        EXPECT_EQ(satoshis(watched.value(QStringLiteral("immature"))), 0);
        return {satoshis(watched.value(QStringLiteral("trusted"))),
                satoshis(watched.value(QStringLiteral("untrusted_pending")))};
    }

    // The history rows as the dashboard builds them from the wallet's history.
    void buildItems() {
        items.clear();
        wallet->transactionHistory().transactions.forEach(
            [&](const QString& id, const std::shared_ptr<TransactionInfo>& tx) {
                items[id.toStdString()] = std::make_shared<TransactionListItem>(
                    tx, balances, appStore, TransactionListItem::keyFor(wallet->type(), id));
            });
    }
    History walletHistory() {
        buildItems();
        History out;
        for (const auto& [id, item] : items) {
            const TransactionInfo& tx = *item->walletTransaction();
            Entry entry{tx.direction(), tx.amount().amount().convert_to<qint64>(), std::nullopt,
                        tx.confirmations()};
            if (tx.direction() == TransactionDirection::outgoing && tx.fee())
                entry.fee = tx.fee()->amount().convert_to<qint64>();
            out[id] = entry;
        }
        return out;
    }
    qint64 walletTotal() const {
        const auto b = balances->getMainBalanceRecord(false);
        if (!b)
            return -1;
        return (b->balance->available() + balances->additionalBalance(b->asset))
            .amount()
            .convert_to<qint64>();
    }

    // The node's chain indexed again and one sync run, then until the wallet has caught up with what the
    // referee says (same transactions, same confirmations, same total); the caller compares the rest.
    void settle() {
        chain->sync();
        runTask(wallet->startSync());
        const History expected = refereeHistory();
        const Balances expectedBalances = refereeBalances();
        const auto caughtUp = [&] {
            const History actual = walletHistory();
            if (actual.size() != expected.size())
                return false;
            for (const auto& [id, entry] : expected) {
                const auto it = actual.find(id);
                if (it == actual.end() || it->second.confirmations != entry.confirmations)
                    return false;
            }
            return walletTotal() == expectedBalances.trusted + expectedBalances.pending;
        };
        EXPECT_TRUE(test::waitUntil(caughtUp, 60000)) << "the wallet did not catch up with the node";
    }

    // Every row equals the referee's entry, and reads as the user sees it.
    void expectHistoryAsRefereed(const std::map<std::string, QString>& amountTexts) {
        const History expected = refereeHistory();
        EXPECT_EQ(walletHistory(), expected);
        for (const auto& [id, item] : items) {
            SCOPED_TRACE(id);
            const TransactionInfo& tx = *item->walletTransaction();
            const bool pending = expected.at(id).confirmations == 0;
            EXPECT_EQ(tx.isPending(), pending);
            EXPECT_EQ(item->keyIndex().toStdString(), id);
            const bool incoming = tx.direction() == TransactionDirection::incoming;
            EXPECT_EQ(item->formattedTitle(),
                      pending ? (incoming ? QStringLiteral("Receiving...") : QStringLiteral("Sending..."))
                              : (incoming ? QStringLiteral("Received") : QStringLiteral("Sent")));
            ASSERT_TRUE(amountTexts.contains(id));
            EXPECT_EQ(item->formattedCryptoAmount(), amountTexts.at(id));
        }
    }

    // The main balance record against the referee: confirmed coins are the trusted balance and
    // the unconfirmed payments from others are the pending one.
    void expectBalanceSplitAsRefereed() {
        const Balances expected = refereeBalances();
        const auto record = balances->getMainBalanceRecord(false);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->asset, wallet->currency());
        EXPECT_EQ(record->balance->available().amount().convert_to<qint64>(), expected.trusted);
        EXPECT_EQ(balances->additionalBalance(record->asset).amount().convert_to<qint64>(), expected.pending);
        EXPECT_EQ(Money::parse(record->availableBalance, record->asset).amount().convert_to<qint64>(),
                  expected.trusted)
            << record->availableBalance.toStdString();
        EXPECT_EQ(record->formattedAssetTitle, QStringLiteral("BTC"));
    }

    const QString kReferee = QStringLiteral("referee");
    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
    QString receiveDescriptor;
    QString changeDescriptor;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<BalanceViewModel> balances;
    std::map<std::string, std::shared_ptr<TransactionListItem>> items;
};

test::LitecoindRegtest* BitcoinBalancesHistoryTest::node = nullptr;

// Two payments in, a spend out with change, a block, an unconfirmed payment; then the block with the spend
// leaves the chain, and a new one confirms everything.
TEST_F(BitcoinBalancesHistoryTest, BalanceAndHistoryRowsAreWhatTheNodeSays) {
    ASSERT_NO_FATAL_FAILURE(openWallet());
    // The wallet's receive address is the referee's first receive key.
    EXPECT_EQ(rewritten(wallet->walletAddresses().address(), "bc", "rltc"), receiveAddress(0));

    const QString first = pay(0, 0.25);
    const QString second = pay(1, 0.5);
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settle());

    // A spend to an address of the node's own wallet, signed and broadcast by the wallet.
    const QString payee =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                  QStringLiteral("fixture"))
            .toString();
    auto credentials = std::make_shared<BitcoinTransactionCredentials>();
    OutputInfo output{
        Money(30000000, wallet->currency()), rewritten(payee, "rltc", "bc"), {}, false, false, {}, {}};
    credentials->outputs = {output};
    credentials->priority = &BitcoinTransactionPriority::custom();
    credentials->feeRate = 3;
    const auto pendingSpend = runTask(wallet->createTransaction(credentials));
    runTask(pendingSpend->commit());
    const QString spend = pendingSpend->id();
    const QString spendBlock = node->mine(1).first();
    ASSERT_NO_FATAL_FAILURE(settle());

    const QString unconfirmed = pay(2, 0.125);
    ASSERT_NO_FATAL_FAILURE(settle());

    const std::map<std::string, QString> texts{{first.toStdString(), QStringLiteral("0.25 BTC")},
                                               {second.toStdString(), QStringLiteral("0.5 BTC")},
                                               {spend.toStdString(), QStringLiteral("0.3 BTC")},
                                               {unconfirmed.toStdString(), QStringLiteral("0.125 BTC")}};
    {
        SCOPED_TRACE("after the payments, the spend, a block and an unconfirmed payment");
        const History refereed = refereeHistory();
        ASSERT_EQ(refereed.size(), 4u);
        EXPECT_EQ(refereed.at(spend.toStdString()).fee, pendingSpend->fee().amount().convert_to<qint64>());
        EXPECT_EQ(refereed.at(unconfirmed.toStdString()).confirmations, 0);
        EXPECT_EQ(refereeBalances().pending, 12500000);
        expectHistoryAsRefereed(texts);
        expectBalanceSplitAsRefereed();
    }

    // The block with the spend leaves the chain: the spend is back in the mempool, pending again.
    node->rpc(QStringLiteral("invalidateblock"), QJsonArray{spendBlock});
    ASSERT_NO_FATAL_FAILURE(settle());
    {
        SCOPED_TRACE("after the spend's block left the chain");
        EXPECT_EQ(refereeHistory().at(spend.toStdString()).confirmations, 0);
        expectHistoryAsRefereed(texts);
        const Balances refereed = refereeBalances();
        EXPECT_EQ(walletTotal(), refereed.trusted + refereed.pending);
    }

    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settle());
    {
        SCOPED_TRACE("after a new block confirmed everything");
        EXPECT_EQ(refereeBalances().pending, 0);
        expectHistoryAsRefereed(texts);
        expectBalanceSplitAsRefereed();
    }
}

// The home's history over the same wallet: the short list, the full sheet and each transaction's sheet
// show what the node lists (ids, directions, amounts, fees, confirmations), and the fee bump is offered
// for the unconfirmed payment out until a block confirms it.
class HomeHistoryLitecoindTest : public BitcoinBalancesHistoryTest {
protected:
    void TearDown() override {
        dashboard.reset();
        BitcoinBalancesHistoryTest::TearDown();
    }
    void openDashboard() {
        ASSERT_TRUE(homeBoxes.dir.isValid());
        dashboard = std::make_shared<DashboardViewModel>(
            homeBoxes.services(appStore, settings, preferences, balances, clock));
        descriptions = homeBoxes.store->openBox("TransactionDescriptions");
    }
    // The node caught up with, and the dashboard's delayed history update run.
    void settleHome() {
        ASSERT_NO_FATAL_FAILURE(settle());
        clock.advance(std::chrono::milliseconds(300));
        QApplication::processEvents();
    }
    struct Shown {
        bool outgoing = false;
        QString amount;
    };
    // The transaction rows of a list by transaction id.
    static std::map<std::string, Shown> rows(const newui::HistorySection& section) {
        std::map<std::string, Shown> out;
        const auto* model = section.list()->historyModel();
        for (int row = 0; row < int(model->items().size()); ++row) {
            const newui::HistoryRowView& view = model->view(row);
            if (view.kind != newui::HistoryRowKind::transaction)
                continue;
            const QString id = view.key.mid(int(qstrlen("home_page_transaction_")));
            out[id.chopped(int(qstrlen("_key"))).toStdString()] = Shown{view.outgoing, view.amount};
        }
        return out;
    }
    // The transaction's sheet, its value of a row and whether it offers the fee bump once its check ended.
    struct Sheet {
        QString confirmations;
        QString fee;
        bool bumpFee = false;
    };
    Sheet sheetOf(const std::string& id) {
        const auto tx =
            wallet->transactionHistory().transactions.get(QString::fromStdString(id)).value_or(nullptr);
        EXPECT_TRUE(tx) << id;
        if (!tx)
            return {};
        auto vm = std::make_shared<TransactionDetailsViewModel>(tx, false, appStore, wallet, descriptions);
        newui::TransactionDetailsModal modal(vm, false, nullptr);
        // The engine's replaceability check runs on the chain; its answer decides the row.
        test::runTask(vm->checkForRBF());
        QApplication::processEvents();
        const auto value = [&](const char* key) {
            auto* row = modal.findChild<newui::CopyWrapper*>(QString::fromLatin1(key));
            auto* label = row ? row->findChild<QLabel*>(QStringLiteral("detail_value")) : nullptr;
            return label ? label->text() : QString();
        };
        Sheet sheet;
        sheet.confirmations = value("standard_list_item_transaction_confirmations_key");
        sheet.fee = value("standard_list_item_transaction_details_fee_key");
        sheet.bumpFee = modal.findChild<QWidget*>(QStringLiteral("replace by fee")) != nullptr;
        return sheet;
    }
    void expectAsRefereed(const std::map<std::string, QString>& texts, const std::string& replaceable) {
        const History expected = refereeHistory();
        newui::HistorySectionOptions full;
        full.shortList = false;
        full.openDetailsAsPage = true;
        const newui::HistorySection sheet(dashboard, nullptr, full);
        const std::map<std::string, Shown> listed = rows(sheet);
        ASSERT_EQ(listed.size(), expected.size());
        for (const auto& [id, entry] : expected) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(listed.contains(id));
            EXPECT_EQ(listed.at(id).outgoing, entry.direction == TransactionDirection::outgoing);
            EXPECT_EQ(listed.at(id).amount, texts.at(id));
            const Sheet shown = sheetOf(id);
            // Bitcoin needs no further confirmations: the sheet shows the count alone.
            EXPECT_TRUE(shown.confirmations.contains(QStringLiteral(">%1<").arg(entry.confirmations)))
                << shown.confirmations.toStdString();
            if (entry.fee) {
                EXPECT_EQ(shown.fee, bitcoinAmountText(*entry.fee) + QStringLiteral(" BTC"));
            }
            EXPECT_EQ(shown.bumpFee, id == replaceable);
        }
        // The home tab's short list: the three newest of the same rows.
        const newui::HistorySection shortList(dashboard, nullptr, newui::HistorySectionOptions{});
        const std::map<std::string, Shown> latest = rows(shortList);
        EXPECT_EQ(latest.size(), std::min<std::size_t>(3, expected.size()));
        for (const auto& [id, shown] : latest) {
            ASSERT_TRUE(listed.contains(id));
            EXPECT_EQ(shown.amount, listed.at(id).amount);
        }
    }

    test::DashboardBoxes homeBoxes;
    std::shared_ptr<qvbox::Box> descriptions;
    reactive::ManualScheduler clock;
    std::shared_ptr<DashboardViewModel> dashboard;
};

TEST_F(HomeHistoryLitecoindTest, TheHistorySheetsShowWhatTheNodeListsAndBumpFeeEndsWithTheBlock) {
    ASSERT_NO_FATAL_FAILURE(openWallet());
    const QString first = pay(0, 0.25);
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settleHome());
    ASSERT_NO_FATAL_FAILURE(openDashboard());

    // A payment out, signed and broadcast by the wallet, left in the mempool.
    const QString payee =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                  QStringLiteral("fixture"))
            .toString();
    auto credentials = std::make_shared<BitcoinTransactionCredentials>();
    credentials->outputs = {OutputInfo{
        Money(5000000, wallet->currency()), rewritten(payee, "rltc", "bc"), {}, false, false, {}, {}}};
    credentials->priority = &BitcoinTransactionPriority::custom();
    credentials->feeRate = 2;
    const auto pendingSpend = runTask(wallet->createTransaction(credentials));
    runTask(pendingSpend->commit());
    const QString spend = pendingSpend->id();
    const QString unconfirmedIn = pay(1, 0.125);
    ASSERT_NO_FATAL_FAILURE(settleHome());

    const std::map<std::string, QString> texts{{first.toStdString(), QStringLiteral("0.25 BTC")},
                                               {spend.toStdString(), QStringLiteral("0.05 BTC")},
                                               {unconfirmedIn.toStdString(), QStringLiteral("0.125 BTC")}};
    {
        SCOPED_TRACE("the payment out and one in still unconfirmed");
        ASSERT_EQ(refereeHistory().at(spend.toStdString()).confirmations, 0);
        expectAsRefereed(texts, spend.toStdString());
    }
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settleHome());
    {
        SCOPED_TRACE("after a block confirmed both");
        EXPECT_EQ(refereeHistory().at(spend.toStdString()).confirmations, 1);
        expectAsRefereed(texts, std::string());
    }
}

// The home's front card and its rows of unconfirmed payments over the same wallet, against the node's own
// view of the account's coins rather than a wallet of the node: the confirmed ones from its UTXO set
// (`scantxoutset` over the account's ranged descriptors), the unconfirmed ones paid to the account from its
// mempool.
class HomeCardsLitecoindTest : public HomeHistoryLitecoindTest {
protected:
    using BalanceCard = newui::BalanceCard;

    static constexpr int kRange = 40;

    Balances nodeCoins() const {
        QJsonArray descriptors;
        std::set<QString> scripts;
        for (const QString& descriptor : {receiveDescriptor, changeDescriptor}) {
            descriptors.append(
                QJsonObject{{QStringLiteral("desc"), descriptor}, {QStringLiteral("range"), kRange}});
            const QJsonArray addresses =
                node->rpc(QStringLiteral("deriveaddresses"), QJsonArray{descriptor, QJsonArray{0, kRange}})
                    .toArray();
            for (const QJsonValue& address : addresses) {
                const auto decoded = qvcommon::segwitAddressDecode("rltc", address.toString().toStdString());
                scripts.insert(QStringLiteral("0014") +
                               QString::fromStdString(qvcommon::toHex(decoded.program)));
            }
        }
        const QJsonObject scan =
            node->rpc(QStringLiteral("scantxoutset"), QJsonArray{QStringLiteral("start"), descriptors})
                .toObject();
        EXPECT_TRUE(scan.value(QStringLiteral("success")).toBool());
        Balances out;
        out.trusted = satoshis(scan.value(QStringLiteral("total_amount")));
        for (const QJsonValue& id : node->rpc(QStringLiteral("getrawmempool")).toArray()) {
            const QJsonObject tx =
                node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{id.toString(), true}).toObject();
            for (const QJsonValue& output : tx.value(QStringLiteral("vout")).toArray()) {
                const QJsonObject o = output.toObject();
                const QString script = o.value(QStringLiteral("scriptPubKey"))
                                           .toObject()
                                           .value(QStringLiteral("hex"))
                                           .toString();
                if (scripts.contains(script))
                    out.pending += satoshis(o.value(QStringLiteral("value")));
            }
        }
        return out;
    }

    void buildHome() {
        HomeServices s;
        s.dashboard = dashboard;
        s.appStore = appStore;
        s.settings = settings;
        s.scheduler = &clock;
        front.build(s);
    }

    qint64 shownOn(const QString& text) const {
        return Money::parse(text, wallet->currency()).amount().convert_to<qint64>();
    }
    void expectHomeAsTheNodeSees() {
        QApplication::processEvents();
        const Balances expected = nodeCoins();
        const BalanceCard* card = front.frontCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->data().shownAssetText(), QStringLiteral("BTC"));
        EXPECT_EQ(shownOn(card->data().mainAmount()), expected.trusted)
            << card->data().mainAmount().toStdString();
        EXPECT_EQ(balances->additionalBalance(wallet->currency()).amount().convert_to<qint64>(),
                  expected.pending);
        // The pending amount stands in the home's rows of unconfirmed payments; the unconfirmed-balance row
        // under the cards is only for coins that mature (Monero and the like), never for Bitcoin.
        EXPECT_FALSE(front.unconfirmed->isVisible());
        const newui::HistorySection shortList(dashboard, nullptr, newui::HistorySectionOptions{});
        const auto* model = shortList.list()->historyModel();
        qint64 pendingRows = 0;
        for (int row = 0; row < int(model->items().size()); ++row) {
            const newui::HistoryRowView& view = model->view(row);
            if (view.kind != newui::HistoryRowKind::transaction || !view.pending)
                continue;
            EXPECT_EQ(view.title, QStringLiteral("Receiving..."));
            ASSERT_TRUE(view.amount.endsWith(QStringLiteral(" BTC"))) << view.amount.toStdString();
            pendingRows += shownOn(view.amount.chopped(4));
        }
        EXPECT_EQ(pendingRows, expected.pending);
    }

    void TearDown() override {
        front.window.reset();
        HomeHistoryLitecoindTest::TearDown();
    }

    test::HomeFront front;
};

TEST_F(HomeCardsLitecoindTest, TheFrontCardAndThePendingRowsShowTheNodesViewOfTheCoins) {
    ASSERT_NO_FATAL_FAILURE(openWallet());
    ASSERT_NO_FATAL_FAILURE(openDashboard());
    ASSERT_NO_FATAL_FAILURE(buildHome());
    pay(0, 0.25);
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settleHome());
    {
        SCOPED_TRACE("a payment in a block");
        EXPECT_EQ(nodeCoins().trusted, 25000000);
        expectHomeAsTheNodeSees();
    }
    pay(3, 0.125);
    ASSERT_NO_FATAL_FAILURE(settleHome());
    {
        SCOPED_TRACE("and one more in the mempool");
        EXPECT_EQ(nodeCoins().pending, 12500000);
        expectHomeAsTheNodeSees();
    }
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settleHome());
    {
        SCOPED_TRACE("after the block that confirmed it");
        EXPECT_EQ(nodeCoins().pending, 0);
        expectHomeAsTheNodeSees();
    }
}

// The fiat price service composed as the application composes it, asked by the app-wide price refresh on the
// fake clock: the front card's fiat line is the service's price times the node's balance, and moves with the
// price at the next refresh.
TEST_F(HomeCardsLitecoindTest, TheFrontCardShowsTheFiatValueOfThePriceServiceAndFollowsItsChange) {
    const test::TestCertificate certificate =
        test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
    test::FakeHttpServer::trustInThisProcess(certificate.certificate);
    test::FakePriceService rates;
    rates.useTls(certificate.certificate, certificate.key);
    rates.latestPrice = 40000;
    auto client = std::make_shared<PriceApiClient>([&rates] {
        return PriceServiceConfig{QStringLiteral("127.0.0.1:") + QString::number(rates.port()), QString(),
                                  QStringLiteral("road-key")};
    });
    auto service =
        std::make_shared<FiatConversionService>(FiatConversionService::Sources{client, nullptr, {}});
    AppReactionEnvironment environment;
    environment.priceSource = std::make_shared<FiatConversionPriceSource>(service);
    environment.scheduler = &clock;

    ASSERT_NO_FATAL_FAILURE(openWallet());
    ASSERT_NO_FATAL_FAILURE(openDashboard());
    pay(0, 0.25);
    node->mine(1);
    ASSERT_NO_FATAL_FAILURE(settleHome());
    ASSERT_EQ(nodeCoins().trusted, 25000000);
    auto reactions = std::make_unique<AppReactions>(std::move(environment));
    reactive::runInAction([&] { settings->fiatCurrency.set(&FiatCurrency::usd()); });
    ASSERT_NO_FATAL_FAILURE(buildHome());

    const auto fiatLine = [&] {
        QApplication::processEvents();
        const BalanceCard* card = front.frontCard();
        return card ? card->data().secondLine().remove(QLatin1Char(',')) : QString();
    };
    runTask(reactions->startFiatRateUpdate(appStore, settings, fiat));
    ASSERT_TRUE(test::waitUntil([&] { return fiatLine() == QStringLiteral("USD 10000.00"); }, 10000))
        << fiatLine().toStdString();
    ASSERT_EQ(rates.requests.size(), 1);
    EXPECT_EQ(rates.requests.first().target, QByteArray("/v3/rates?base=crypto.BTC&quote=fiat.USD"));

    rates.latestPrice = 41234.56;
    clock.advance(AppReactions::fiatRefreshInterval);
    EXPECT_TRUE(test::waitUntil([&] { return fiatLine() == QStringLiteral("USD 10308.64"); }, 10000))
        << fiatLine().toStdString();
    EXPECT_EQ(rates.requests.size(), 2);

    // A failed refresh leaves the shown value.
    rates.answer = test::FakePriceService::Answer::serverError;
    clock.advance(AppReactions::fiatRefreshInterval);
    ASSERT_TRUE(test::waitUntil([&] { return rates.requests.size() == 3; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(fiatLine(), QStringLiteral("USD 10308.64"));
    reactions.reset();
}

} // namespace
} // namespace qv
