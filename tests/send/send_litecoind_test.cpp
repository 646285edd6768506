// Every kind of Bitcoin-family payment the send view model makes, built through it over real Bitcoin and
// Dogecoin wallets on a litecoind regtest chain (through the Electrum fake): each transaction must pass the
// node's testmempoolaccept before it is committed, reach the chain, and come back in the wallet's history
// with the amount and fee the view model showed. Recipients are scripts of the node's own addresses,
// written as addresses of the paying wallet's network. Bitcoin Cash's fork-id signatures, which the node
// refuses, are judged by an independent BCH machine instead.

#include "app_core/fiat_conversion_store.h"
#include "core/transaction_description.h"
#include "core/transaction_priority.h"
#include "core_services/proxy_wrapper.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/transaction_list_item.h"
#include "send/coin_control/unspent_coins_details_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "settings/preferences_key.h"
#include "wallets/bitcoin/tx/cashaddr.h"

#include "bch_oracle.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "loopback_payjoin_receiver.h"
#include "payment_services/fake_payment_services.h"
#include "qstring_printer.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <qvcommon/bip352.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/secp256k1.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using namespace std::chrono_literals;
using test::runTask;

// A fixed test phrase of each test's own, so that tests sharing the suite's node never see each
// other's coins.
QString phraseOfThisTest() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto digest = qvcommon::sha256(qvcommon::view(name));
    const qvcommon::SecureString words =
        qvcommon::bip39::entropyToMnemonic(qvcommon::ByteView(digest.data(), 16));
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

qint64 satoshis(const QJsonValue& coins) {
    return qint64(std::llround(coins.toDouble() * 1e8));
}

QString hexOf(qvcommon::ByteView bytes) {
    return QString::fromStdString(qvcommon::toHex(bytes));
}

qvcommon::Bytes bytesOf(const QString& hex) {
    return qvcommon::fromHex(hex.toStdString());
}

// Base58 version bytes of the paying wallets' networks.
struct Prefixes {
    std::uint8_t pubkeyHash;
    std::uint8_t scriptHash;
    const char* hrp; // none for Dogecoin
};
constexpr Prefixes kBitcoin{0x00, 0x05, "bc"};
constexpr Prefixes kDogecoin{0x1e, 0x16, nullptr};

class SendLitecoindTest : public test::RealWalletsTest {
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
        // The server's fee estimates: 2 sat/vB for every target.
        for (int blocks = 1; blocks <= 30; ++blocks)
            electrum.setFeeEstimate(blocks, 0.00002);
        ASSERT_TRUE(notesDir.isValid());
        notes = std::make_unique<qvbox::BoxStore>(notesDir.path().toStdString());
        notes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = notes->openBox(TransactionDescription::boxName);
        fiat = std::make_shared<FiatConversionStore>();
        reactive::runInAction([&] {
            settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
            fiat->prices.set(CryptoCurrency::deserialize(currency_raw::btc), 40000.0);
        });
    }
    void TearDown() override {
        vm.reset();
        RealWalletsTest::TearDown();
        chain.reset();
    }

    void openWallet(WalletType type, const QString& name) {
        wallet = create(type, name, phraseOfThisTest());
        ASSERT_NE(wallet, nullptr);
        runTask(wallet->connectToNode(std::make_shared<Node>(test::loopbackNode(electrum.port(), type))));
        runTask(wallet->startSync());
        prefixes = type == WalletType::dogecoin ? kDogecoin : kBitcoin;
    }

    std::unique_ptr<SendViewModel> makeSend() {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        c.transactionDescriptionBox = descriptions;
        c.unspentCoinsListViewModel =
            std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        return std::make_unique<SendViewModel>(std::move(c));
    }

    // ---- addresses ----

    // A node address of that type ("legacy", "p2sh-segwit", "bech32") in the paying wallet's network.
    QString nodeAddress(const char* type) const {
        const QString address =
            node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QString::fromLatin1(type)},
                      QStringLiteral("fixture"))
                .toString();
        if (address.startsWith(QStringLiteral("rltc1"))) {
            const auto decoded = qvcommon::segwitAddressDecode("rltc", address.toStdString());
            return QString::fromStdString(
                qvcommon::segwitAddressEncode(prefixes.hrp, decoded.witnessVersion, decoded.program));
        }
        qvcommon::Bytes payload = qvcommon::base58CheckDecode(address.toStdString());
        const bool scriptHash = payload[0] != 0x6f;
        payload[0] = scriptHash ? prefixes.scriptHash : prefixes.pubkeyHash;
        return QString::fromStdString(qvcommon::base58CheckEncode(payload));
    }
    // A segwit address of a raw witness program.
    QString witnessAddress(int version, const QString& programHex) const {
        return QString::fromStdString(
            qvcommon::segwitAddressEncode(prefixes.hrp, version, bytesOf(programHex)));
    }
    // The output script an address of the paying wallet's network stands for.
    QString scriptOf(const QString& address) const {
        if (prefixes.hrp && address.startsWith(QString::fromLatin1(prefixes.hrp) + QLatin1Char('1'))) {
            const auto decoded = qvcommon::segwitAddressDecode(prefixes.hrp, address.toStdString());
            const QString op = decoded.witnessVersion == 0
                                   ? QStringLiteral("00")
                                   : QString::number(0x50 + decoded.witnessVersion, 16);
            return op + QString::number(int(decoded.program.size()), 16).rightJustified(2, QLatin1Char('0')) +
                   hexOf(decoded.program);
        }
        const qvcommon::Bytes payload = qvcommon::base58CheckDecode(address.toStdString());
        const QString hash = hexOf(qvcommon::Bytes(payload.begin() + 1, payload.end()));
        return payload[0] == prefixes.pubkeyHash ? QStringLiteral("76a914") + hash + QStringLiteral("88ac")
                                                 : QStringLiteral("a914") + hash + QStringLiteral("87");
    }
    // The wallet's receive address as the node writes it (its script under the regtest prefixes).
    QString walletReceiveOnNode() const {
        const QString address = wallet->walletAddresses().address();
        if (wallet->type() == WalletType::bitcoinCash) {
            const auto decoded = btc::cashaddr::decode(address.toStdString(), "bitcoincash");
            qvcommon::Bytes payload{0x6f};
            payload.insert(payload.end(), decoded.hash.begin(), decoded.hash.end());
            return QString::fromStdString(qvcommon::base58CheckEncode(payload));
        }
        if (address.startsWith(QStringLiteral("bc1"))) {
            const auto decoded = qvcommon::segwitAddressDecode("bc", address.toStdString());
            return QString::fromStdString(
                qvcommon::segwitAddressEncode("rltc", decoded.witnessVersion, decoded.program));
        }
        qvcommon::Bytes payload = qvcommon::base58CheckDecode(address.toStdString());
        payload[0] = 0x6f;
        return QString::fromStdString(qvcommon::base58CheckEncode(payload));
    }

    // ---- the chain ----

    void fund(const QList<double>& amounts) {
        for (double amount : amounts)
            node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{walletReceiveOnNode(), amount},
                      QStringLiteral("fixture"));
        mineAndSettle([&] { return spendableCoins() >= std::size_t(amounts.size()); });
    }
    std::size_t spendableCoins() {
        auto list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        runTask(list->initialSetup());
        return list->items.size();
    }
    void mineAndSettle(const std::function<bool()>& done) {
        node->mine(1);
        chain->sync();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                runTask(wallet->startSync());
                return done();
            },
            60000));
    }
    QJsonObject decoded(const QString& hex) const {
        return node->rpc(QStringLiteral("decoderawtransaction"), QJsonArray{hex}).toObject();
    }
    // The node's verdict on a raw transaction before it is broadcast.
    QJsonObject mempoolVerdict(const QString& hex) const {
        return node->rpc(QStringLiteral("testmempoolaccept"), QJsonArray{QJsonArray{hex}})
            .toArray()
            .first()
            .toObject();
    }
    bool inMempool(const QString& txid) const {
        return node->rpc(QStringLiteral("getrawmempool")).toArray().contains(QJsonValue(txid));
    }
    // The outputs a transaction's inputs spend, looked up on the chain, in input order.
    QList<QJsonObject> spentOutputs(const QJsonObject& tx) const {
        QList<QJsonObject> spent;
        for (const QJsonValue& v : tx.value(QStringLiteral("vin")).toArray()) {
            const QJsonObject input = v.toObject();
            const QJsonObject previous =
                node->rpc(QStringLiteral("getrawtransaction"),
                          QJsonArray{input.value(QStringLiteral("txid")).toString(), true})
                    .toObject();
            spent << previous.value(QStringLiteral("vout"))
                         .toArray()
                         .at(input.value(QStringLiteral("vout")).toInt())
                         .toObject();
        }
        return spent;
    }
    // The fee the node computes: inputs minus outputs.
    qint64 nodeFee(const QJsonObject& tx) const {
        qint64 in = 0;
        for (const QJsonObject& spent : spentOutputs(tx))
            in += satoshis(spent.value(QStringLiteral("value")));
        qint64 out = 0;
        for (const QJsonValue& v : tx.value(QStringLiteral("vout")).toArray())
            out += satoshis(v.toObject().value(QStringLiteral("value")));
        return in - out;
    }
    static QStringList outputScripts(const QJsonObject& tx) {
        QStringList scripts;
        for (const QJsonValue& v : tx.value(QStringLiteral("vout")).toArray())
            scripts << v.toObject()
                           .value(QStringLiteral("scriptPubKey"))
                           .toObject()
                           .value(QStringLiteral("hex"))
                           .toString();
        return scripts;
    }
    static QSet<QString> spentOutpoints(const QJsonObject& tx) {
        QSet<QString> spent;
        for (const QJsonValue& v : tx.value(QStringLiteral("vin")).toArray())
            spent << v.toObject().value(QStringLiteral("txid")).toString() + QLatin1Char(':') +
                         QString::number(v.toObject().value(QStringLiteral("vout")).toInt());
        return spent;
    }

    // ---- the send ----

    void setRecipients(const QList<QPair<QString, QString>>& recipients) {
        vm->clearOutputs();
        for (int i = 0; i < recipients.size(); ++i) {
            if (i > 0)
                vm->addOutput();
            reactive::runInAction([&] { vm->outputs[std::size_t(i)]->address.set(recipients[i].first); });
            vm->outputs[std::size_t(i)]->setCryptoAmount(recipients[i].second);
        }
    }
    // Built through the view model and accepted by the node before the commit.
    std::shared_ptr<PendingTransaction> buildAccepted() {
        const auto pending = runTask(vm->createTransaction());
        EXPECT_EQ(vm->state.get(), ExecutionState::success());
        if (!pending)
            return nullptr;
        const QJsonObject verdict = mempoolVerdict(pending->hex());
        EXPECT_TRUE(verdict.value(QStringLiteral("allowed")).toBool())
            << verdict.value(QStringLiteral("reject-reason")).toString().toStdString();
        return pending;
    }
    struct Sent {
        QString txid;
        QJsonObject tx;
    };
    // Committed, in the mempool, mined; the wallet's history row shows the view model's amount and fee.
    Sent commitAndConfirm(const std::shared_ptr<PendingTransaction>& pending) {
        const Money shownAmount = pending->amount();
        const Money shownFee = pending->fee();
        runTask(vm->commitTransaction());
        EXPECT_EQ(vm->state.get(), ExecutionState::committed());
        const QString txid = pending->id();
        EXPECT_TRUE(inMempool(txid)) << txid.toStdString();
        const QJsonObject tx = decoded(pending->hex());
        EXPECT_EQ(nodeFee(tx), shownFee.amount().convert_to<qint64>()) << "the fee shown is the fee paid";
        mineAndSettle([&] {
            const auto entry = wallet->transactionHistory().transactions.get(txid);
            return entry && *entry && (*entry)->confirmations() >= 1;
        });
        const auto entry = wallet->transactionHistory().transactions.get(txid).value_or(nullptr);
        EXPECT_NE(entry, nullptr) << "the sent transaction is in the history";
        if (entry) {
            EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
            EXPECT_EQ(entry->amount().amount(), shownAmount.amount());
            EXPECT_TRUE(entry->fee().has_value());
            if (entry->fee()) {
                EXPECT_EQ(entry->fee()->amount(), shownFee.amount());
            }
            TransactionListItem row(entry, std::make_shared<BalanceViewModel>(appStore, fiat, settings),
                                    appStore, TransactionListItem::keyFor(wallet->type(), txid));
            EXPECT_EQ(row.formattedTitle(), "Sent");
        }
        return {txid, tx};
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<FiatConversionStore> fiat;
    QTemporaryDir notesDir;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
    reactive::ManualScheduler clock;
    std::unique_ptr<SendViewModel> vm;
    Prefixes prefixes = kBitcoin;
};

test::LitecoindRegtest* SendLitecoindTest::node = nullptr;

TEST_F(SendLitecoindTest, OneAndThreeRecipientsAreBuiltCommittedAndShown) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Payer")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5, 0.3}));
    vm = makeSend();

    const QString single = nodeAddress("bech32");
    setRecipients({{single, QStringLiteral("0.01")}});
    reactive::runInAction([&] { vm->outputs[0]->note.set(QStringLiteral("rent")); });
    auto pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(vm->pendingTransactionFeeFiatAmount.get(),
              calculateFiatAmount(40000.0, pending->feeFormattedValue()));
    const Sent one = commitAndConfirm(pending);
    EXPECT_TRUE(outputScripts(one.tx).contains(scriptOf(single)));
    const auto note =
        findTransactionDescription(*descriptions, one.txid, wallet->walletAddresses().primaryAddress());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->record.transactionNote, std::optional<QString>(QStringLiteral("rent")));
    EXPECT_TRUE(settings->sharedPreferences().getString(
        PreferencesKey::backgroundSyncLastTrigger(QStringLiteral("Payer"))));

    const QStringList three{nodeAddress("bech32"), nodeAddress("legacy"), nodeAddress("p2sh-segwit")};
    setRecipients({{three[0], QStringLiteral("0.02")},
                   {three[1], QStringLiteral("0.03")},
                   {three[2], QStringLiteral("0.04")}});
    pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    const Sent batch = commitAndConfirm(pending);
    for (const QString& address : three)
        EXPECT_TRUE(outputScripts(batch.tx).contains(scriptOf(address))) << address.toStdString();
}

TEST_F(SendLitecoindTest, RecipientsOfEveryAddressTypeAndASilentPaymentAreAccepted) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Types")));
    ASSERT_NO_FATAL_FAILURE(fund({0.4, 0.4}));
    vm = makeSend();
    // P2WSH of the script OP_TRUE, P2TR of the generator's x coordinate.
    const QString wsh = witnessAddress(0, hexOf(qvcommon::sha256(qvcommon::Bytes{0x51})));
    const QString tr =
        witnessAddress(1, QStringLiteral("79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"));
    const QStringList recipients{nodeAddress("legacy"), nodeAddress("p2sh-segwit"), nodeAddress("bech32"),
                                 wsh, tr};
    QList<QPair<QString, QString>> outputs;
    for (const QString& address : recipients)
        outputs.append({address, QStringLiteral("0.011")});
    setRecipients(outputs);
    auto pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    const Sent sent = commitAndConfirm(pending);
    for (const QString& address : recipients)
        EXPECT_TRUE(outputScripts(sent.tx).contains(scriptOf(address))) << address.toStdString();

    // A silent-payment address: the build derives the recipient's output and writes it into the output.
    const qvcommon::Bytes scan =
        qvcommon::secp256k1::publicKeyFromPrivate(bytesOf(QString(63, QLatin1Char('0')) + QLatin1Char('3')));
    const qvcommon::Bytes spend =
        qvcommon::secp256k1::publicKeyFromPrivate(bytesOf(QString(63, QLatin1Char('0')) + QLatin1Char('5')));
    const QString sp = QString::fromStdString(qvcommon::bip352::encodeAddress("sp", scan, spend));
    setRecipients({{sp, QStringLiteral("0.005")}});
    EXPECT_TRUE(vm->isSendToSilentPayments(*vm->outputs[0]));
    pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(vm->outputs[0]->stealthAddress.get().has_value()) << "the build marks the silent payment";
    const Sent silent = commitAndConfirm(pending);
    int taproot = 0;
    for (const QString& script : outputScripts(silent.tx))
        taproot += script.startsWith(QStringLiteral("5120")) ? 1 : 0;
    EXPECT_EQ(taproot, 1) << "the recipient is paid by a Taproot output derived for it";
}

TEST_F(SendLitecoindTest, SendAllSpendsEveryUnfrozenCoinAndCoinControlOnlyTheChosenOnes) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Coins")));
    ASSERT_NO_FATAL_FAILURE(fund({0.1, 0.2, 0.3, 0.4}));
    auto list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
    runTask(list->initialSetup());
    ASSERT_EQ(list->items.size(), 4u);
    // Largest first: freeze the 0.4 coin, leave the 0.3 coin out of the selection.
    const auto frozen = list->items[0];
    const auto unselected = list->items[1];
    runTask(UnspentCoinsDetailsViewModel(frozen, list).setFrozen(true));
    reactive::runInAction([&] { unselected->isSending.set(false); });
    runTask(list->saveUnspentCoinInfo(unselected));
    runTask(list->dispose());
    const QString frozenOutpoint = frozen->hash() + QLatin1Char(':') + QString::number(frozen->vout());
    const QString unselectedOutpoint =
        unselected->hash() + QLatin1Char(':') + QString::number(unselected->vout());

    vm = makeSend();
    EXPECT_EQ(runTask(vm->sendingBalance()), "0.3") << "the two chosen coins";
    const QString payee = nodeAddress("bech32");
    setRecipients({{payee, QString()}});
    vm->outputs[0]->setSendAll(runTask(vm->sendingBalance()));
    auto pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    const QJsonObject tx = decoded(pending->hex());
    EXPECT_EQ(tx.value(QStringLiteral("vout")).toArray().size(), 1) << "no change";
    const QSet<QString> spent = spentOutpoints(tx);
    EXPECT_EQ(spent.size(), 2);
    EXPECT_FALSE(spent.contains(frozenOutpoint)) << "a frozen coin is never spent";
    EXPECT_FALSE(spent.contains(unselectedOutpoint)) << "coin control left it out";
    EXPECT_EQ(pending->amount().amount() + pending->fee().amount(), BigInt(30000000));
    commitAndConfirm(pending);
}

TEST_F(SendLitecoindTest, ACustomFeeRateIsWhatTheNodeSees) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Rate")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5}));
    vm = makeSend();
    settings->setPriority(WalletType::bitcoin, &BitcoinTransactionPriority::custom());
    settings->customBitcoinFeeRate.set(7);
    setRecipients({{nodeAddress("bech32"), QStringLiteral("0.05")}});
    auto pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    const QJsonObject tx = decoded(pending->hex());
    const int vsize = tx.value(QStringLiteral("vsize")).toInt();
    const qint64 fee = pending->fee().amount().convert_to<qint64>();
    EXPECT_GE(fee, 7 * vsize - 7) << "7 sat/vB over " << vsize << " vB";
    EXPECT_LE(fee, 7 * vsize + 14);
    commitAndConfirm(pending);
}

TEST_F(SendLitecoindTest, AFeeBumpReplacesTheUnconfirmedPayment) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Bump")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5}));
    vm = makeSend();
    setRecipients({{nodeAddress("bech32"), QStringLiteral("0.05")}});
    auto first = buildAccepted();
    ASSERT_NE(first, nullptr);
    runTask(vm->commitTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::committed());
    const QString firstId = first->id();
    const qint64 firstFee = first->fee().amount().convert_to<qint64>();
    ASSERT_TRUE(inMempool(firstId));
    chain->sync();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            runTask(wallet->startSync());
            return wallet->transactionHistory().transactions.get(firstId).has_value();
        },
        60000));
    const auto sent = *wallet->transactionHistory().transactions.get(firstId);

    runTask(vm->replaceByFee(sent, QString::number(firstFee * 3)));
    if (vm->state.get().kind == ExecutionState::Kind::awaitingConfirmation)
        vm->state.get().actions->confirm();
    ASSERT_TRUE(test::waitUntil([&] { return vm->state.get() == ExecutionState::success(); }, 30000))
        << vm->state.get().toString().toStdString();
    const auto replacement = vm->pendingTransaction.get();
    ASSERT_NE(replacement, nullptr);
    EXPECT_GT(replacement->fee().amount().convert_to<qint64>(), firstFee);
    const QJsonObject verdict = mempoolVerdict(replacement->hex());
    // The node judges a replacement against its mempool, where the original still is; the commit decides.
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::committed())
        << verdict.value(QStringLiteral("reject-reason")).toString().toStdString();
    EXPECT_TRUE(inMempool(replacement->id()));
    EXPECT_FALSE(inMempool(firstId)) << "replaced";
}

TEST_F(SendLitecoindTest, ARefusedDoubleSpendFailsWithItsTextAndIsNotRecordedAsSent) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Twice")));
    ASSERT_NO_FATAL_FAILURE(fund({0.2}));
    auto other = makeSend();
    vm = makeSend();
    setRecipients({{nodeAddress("bech32"), QStringLiteral("0.05")}});
    auto first = buildAccepted();
    ASSERT_NE(first, nullptr);
    // A second send of the same coins, built before the first is broadcast.
    reactive::runInAction([&] { other->outputs[0]->address.set(nodeAddress("bech32")); });
    other->outputs[0]->setCryptoAmount(QStringLiteral("0.06"));
    const auto second = runTask(other->createTransaction());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(
        spentOutpoints(decoded(first->hex())).intersect(spentOutpoints(decoded(second->hex()))).isEmpty());
    commitAndConfirm(first);

    reactive::runInAction([&] { other->outputs[0]->note.set(QStringLiteral("never sent")); });
    runTask(other->commitTransaction());
    ASSERT_EQ(other->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_TRUE(other->state.get().text.startsWith(
        QStringLiteral("Transaction commit failed. Please contact support.")))
        << other->state.get().text.toStdString();
    EXPECT_FALSE(inMempool(second->id()));
    EXPECT_FALSE(
        findTransactionDescription(*descriptions, second->id(), wallet->walletAddresses().primaryAddress()));
}

TEST_F(SendLitecoindTest, AnOpenCryptoPayBitcoinPaymentGoesToTheMerchantUnbroadcast) {
    // The merchant on loopback over TLS, reached by its host name through the SOCKS fake as through Tor.
    const QString host = QStringLiteral("pay.merchant.test");
    const test::TestCertificate certificate =
        test::makeSelfSignedCertificate(QStringList{QStringLiteral("DNS:") + host});
    test::FakeHttpServer::trustInThisProcess(certificate.certificate);
    test::FakeSocks5Server socks;
    test::FakeOpenCryptoPayMerchant merchant(host);
    merchant.useTls(certificate.certificate, certificate.key);
    socks.route(host, merchant.port());

    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Shopper")));
    ASSERT_NO_FATAL_FAILURE(fund({0.2}));
    vm = makeSend();
    // Only the merchant's requests go through the proxy; the wallet's server connection is made.
    struct TorRoute {
        QovaTorInstancePtr previous = sharedTorInstance();
        std::chrono::milliseconds previousTimeout = ProxyWrapper::socksConnectTimeout();
        explicit TorRoute(int port) {
            ProxyWrapper::setSocksConnectTimeout(60s);
            setSharedTorInstance(std::make_shared<test::StartedTor>(port));
        }
        ~TorRoute() {
            setSharedTorInstance(previous);
            ProxyWrapper::setSocksConnectTimeout(previousTimeout);
        }
    } route(socks.port());
    const QString payee = nodeAddress("bech32");
    merchant.transferAmounts = QJsonArray{QJsonObject{
        {"method", "Bitcoin"}, {"assets", QJsonArray{QJsonObject{{"asset", "BTC"}, {"amount", "0.0015"}}}}}};
    merchant.paymentUris.insert(QStringLiteral("Bitcoin/BTC"), QStringLiteral("bitcoin:") + payee);
    const std::optional<PaymentRequest> request = runTask(vm->getOpenCryptoPayRequest(merchant.lnurl()));
    ASSERT_TRUE(request) << vm->state.get().toString().toStdString();
    setRecipients({{request->address, request->amount}});
    EXPECT_EQ(vm->outputs[0]->cryptoAmount.get(), "0.0015");
    const auto pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::committed());
    EXPECT_FALSE(inMempool(pending->id())) << "the merchant broadcasts, not the wallet";
    EXPECT_TRUE(node->rpc(QStringLiteral("getrawmempool")).toArray().isEmpty());
    const auto handed = merchant.requests.last();
    EXPECT_EQ(handed.path, QStringLiteral("/tx/pl_7"));
    EXPECT_EQ(handed.query.value("hex"), pending->hex());
    EXPECT_EQ(handed.query.value("tx"), pending->id());
}

TEST_F(SendLitecoindTest, APayjoinAddsTheReceiversCoinAndTheNodeMinesIt) {
    test::LoopbackPayjoinReceiver receiver(*node, 0.3);
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoin, QStringLiteral("Joiner")));
    ASSERT_NO_FATAL_FAILURE(fund({0.5}));
    vm = makeSend();
    settings->usePayjoin.set(true);
    const QString pj = receiver.endpoint();
    reactive::runInAction([&] {
        vm->payjoinUri.set(QStringLiteral("bitcoin:") + receiver.address() +
                           QStringLiteral("?amount=0.01&pj=") + pj);
    });
    setRecipients({{receiver.address(), QStringLiteral("0.01")}});
    const auto original = buildAccepted();
    ASSERT_NE(original, nullptr);
    const qint64 shownAmount = original->amount().amount().convert_to<qint64>();
    const qint64 shownFee = original->fee().amount().convert_to<qint64>();
    EXPECT_EQ(shownAmount, 1000000);
    const QSet<QString> originalInputs = spentOutpoints(decoded(original->hex()));

    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::committed());
    const QString txid = receiver.payjoinOfThePayer(inputs.payjoinSessions);
    ASSERT_FALSE(txid.isEmpty());
    EXPECT_NE(txid, original->id());
    EXPECT_TRUE(inMempool(txid));
    EXPECT_FALSE(inMempool(original->id())) << "the original is only the fallback";

    const QJsonObject tx = node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{txid, true}).toObject();
    const QSet<QString> spent = spentOutpoints(tx);
    EXPECT_EQ(spent.size(), originalInputs.size() + 1);
    EXPECT_TRUE(spent.contains(originalInputs));
    EXPECT_TRUE(spent.contains(receiver.coinOutpoint()));
    // The receiver got the payment and its own coin back less its input's fee; the payer spent what the
    // view model showed, amount and fee, no more.
    qint64 toReceiver = 0;
    for (const QJsonValue& v : tx.value(QStringLiteral("vout")).toArray()) {
        const QJsonObject out = v.toObject();
        if (out.value(QStringLiteral("scriptPubKey")).toObject().value(QStringLiteral("hex")).toString() ==
            receiver.scriptText())
            toReceiver += satoshis(out.value(QStringLiteral("value")));
    }
    EXPECT_EQ(toReceiver, shownAmount + receiver.coinValue - test::LoopbackPayjoinReceiver::kAddedInputFee);
    const qint64 fee = nodeFee(tx);
    EXPECT_EQ(fee, shownFee + test::LoopbackPayjoinReceiver::kAddedInputFee);
    EXPECT_GE(double(fee) / tx.value(QStringLiteral("vsize")).toDouble(), 2.0) << "the fee rate held";

    mineAndSettle([&] {
        const auto entry = wallet->transactionHistory().transactions.get(txid);
        return entry && *entry && (*entry)->confirmations() >= 1;
    });
    const auto entry = wallet->transactionHistory().transactions.get(txid).value_or(nullptr);
    ASSERT_NE(entry, nullptr) << "the payjoin is in the payer's history";
    EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
    ASSERT_TRUE(entry->fee().has_value());
    EXPECT_EQ(entry->fee()->amount(), BigInt(fee));
    // The receiver's coin is not the payer's money: the row's amount and fee add up to what the payer lost.
    EXPECT_EQ(entry->amount().amount() + entry->fee()->amount(), BigInt(shownAmount + shownFee));
}

TEST_F(SendLitecoindTest, ABitcoinCashPaymentPassesTheBchMachineWithTheFeeShown) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::bitcoinCash, QStringLiteral("Cash")));
    reactive::runInAction([&] { fiat->prices.set(CryptoCurrency::deserialize(currency_raw::bch), 300.0); });
    ASSERT_NO_FATAL_FAILURE(fund({0.3, 0.2}));
    vm = makeSend();
    // A P2PKH address of the node, written as a CashAddr.
    const qvcommon::Bytes nodeKey = qvcommon::base58CheckDecode(nodeAddress("legacy").toStdString());
    const qvcommon::Bytes hash(nodeKey.begin() + 1, nodeKey.end());
    const QString payee =
        QString::fromStdString(btc::cashaddr::encode("bitcoincash", btc::cashaddr::Kind::p2pkh, hash));
    const QString payeeScript = QStringLiteral("76a914") + hexOf(hash) + QStringLiteral("88ac");
    setRecipients({{payee, QStringLiteral("0.4")}});
    const auto pending = runTask(vm->createTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::success());
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->amount().amount(), BigInt(40000000));

    const QJsonObject tx = decoded(pending->hex());
    EXPECT_TRUE(outputScripts(tx).contains(payeeScript));
    EXPECT_EQ(tx.value(QStringLiteral("vin")).toArray().size(), 2) << "0.4 needs both coins";
    EXPECT_EQ(nodeFee(tx), pending->fee().amount().convert_to<qint64>()) << "the fee shown is the fee paid";
    // What each input spends, from the chain.
    nlohmann::json spent = nlohmann::json::array();
    for (const QJsonObject& out : spentOutputs(tx))
        spent.push_back({{"value", satoshis(out.value(QStringLiteral("value")))},
                         {"script", out.value(QStringLiteral("scriptPubKey"))
                                        .toObject()
                                        .value(QStringLiteral("hex"))
                                        .toString()
                                        .toStdString()}});
    nlohmann::json cases = nlohmann::json::array();
    cases.push_back({{"name", "payment"}, {"tx", pending->hex().toStdString()}, {"spent", spent}});
    // Paid from a coin one satoshi larger, the same signatures must be refused: the machine checks the
    // amounts the fork-id hash commits to.
    nlohmann::json inflated = spent;
    inflated[0]["value"] = inflated[0]["value"].get<qint64>() + 1;
    cases.push_back({{"name", "inflated"}, {"tx", pending->hex().toStdString()}, {"spent", inflated}});
    const auto verdicts = test::verifyWithBchOracle(cases);
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(verdicts.at("payment"), "ok");
    EXPECT_NE(verdicts.at("inflated"), "ok");
}

TEST_F(SendLitecoindTest, ADogecoinPaymentIsBuiltCommittedAndShown) {
    ASSERT_NO_FATAL_FAILURE(openWallet(WalletType::dogecoin, QStringLiteral("Doge")));
    reactive::runInAction([&] { fiat->prices.set(CryptoCurrency::deserialize(currency_raw::doge), 0.1); });
    ASSERT_NO_FATAL_FAILURE(fund({20.0}));
    vm = makeSend();
    const QString payee = nodeAddress("legacy");
    EXPECT_TRUE(payee.startsWith(QLatin1Char('D'))) << payee.toStdString();
    setRecipients({{payee, QStringLiteral("5")}});
    auto pending = buildAccepted();
    ASSERT_NE(pending, nullptr);
    const Sent sent = commitAndConfirm(pending);
    EXPECT_TRUE(outputScripts(sent.tx).contains(scriptOf(payee)));
}

} // namespace
} // namespace qv
