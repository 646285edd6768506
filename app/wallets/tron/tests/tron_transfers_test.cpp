#include "wallets/tron/clients/tron_client.h"

#include "core/transaction_exceptions.h"
#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/chain/tron_keys.h"
#include "wallets/tron/default_tron_tokens.h"

#include "qvcommon/encoding.h"

#include "qstring_printer.h"
#include "run_task.h"
#include "tron_node/tron_fake_node.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::tronwallet;
using qv::test::runTask;

constexpr const char* kOwnerKey = "b5a4cea271ff424d7c31dc12a3e43e401df7a40d7412a15750f3f0b6b5449a28";
constexpr const char* kOwner = "TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH";
constexpr const char* kTo = "TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc";
constexpr const char* kThief = "TAyDUYP5rcf56xFwrg8cU1qQwvnWpkeapM";
constexpr const char* kUsdt = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";
constexpr qint64 kTrxBalance = 100000000; // 100 TRX

QString q(const char* s) {
    return QString::fromLatin1(s);
}

CryptoCurrency::Ptr trxCurrency() {
    return CryptoCurrency::deserialize(currency_raw::trx);
}

Money sun(qint64 amount) {
    return Money::fromInt(amount, trxCurrency());
}

struct Resources {
    qint64 freeNetLimit = 600;
    qint64 energyLimit = 0;
};

QJsonObject ledger(Resources r = {}, QJsonObject parameters = {}) {
    QJsonObject owner{{QStringLiteral("balance"), kTrxBalance},
                      {QStringLiteral("freeNetLimit"), r.freeNetLimit},
                      {QStringLiteral("EnergyLimit"), r.energyLimit}};
    QJsonObject out{
        {QStringLiteral("accounts"), QJsonObject{{q(kOwner), owner}}},
        {QStringLiteral("tokens"),
         QJsonObject{{q(kUsdt), QJsonObject{{QStringLiteral("symbol"), QStringLiteral("USDT")},
                                            {QStringLiteral("decimals"), 6},
                                            {QStringLiteral("energyPerTransfer"), 64895},
                                            {QStringLiteral("balances"),
                                             QJsonObject{{q(kOwner), QStringLiteral("50000000")}}}}}}}};
    if (!parameters.isEmpty())
        out.insert(QStringLiteral("chainParameters"), parameters);
    return out;
}

class TronTransfers : public ::testing::Test {
protected:
    void SetUp() override {
        node.setLedger(ledger());
        Node::Params params;
        params.uri = node.hostPort();
        params.type = WalletType::tron;
        ASSERT_TRUE(client.connect(Node(params)));
    }
    qvcommon::SecureBytes key() const { return tronchain::privateKeyFromHex(kOwnerKey); }
    QJsonObject account(const char* address) {
        return node.state()[QStringLiteral("ledger")][QStringLiteral("accounts")][q(address)].toObject();
    }
    QString tokenBalance(const char* address) {
        return node
            .state()[QStringLiteral("ledger")][QStringLiteral("tokens")][q(kUsdt)][QStringLiteral("balances")]
                    [q(address)]
            .toString();
    }
    QJsonArray transfers() { return node.state()[QStringLiteral("transfers")].toArray(); }
    bool anyBroadcast() {
        for (const QJsonValue& r :
             node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray())
            if (r[QStringLiteral("path")].toString().contains(QStringLiteral("broadcasthex")))
                return true;
        return false;
    }
    Money usdt(qint64 units) { return Money::fromInt(units, DefaultTronTokens::usdt()); }

    qv::test::TronFakeNode node;
    TronClient client;
};

TEST_F(TronTransfers, ATrxTransferIsAcceptedAndMovesTheLedger) {
    const auto pending = runTask(client.signTransaction(sun(1234567), key(), false, q(kTo), kTrxBalance));
    // Free bandwidth covers it: no fee, so the transfer carries the default cap.
    EXPECT_EQ(pending->fee(), sun(269000));
    EXPECT_EQ(pending->amount(), sun(1234567));
    EXPECT_EQ(pending->signature().size(), 65u);
    const tronchain::Transaction signedTx =
        tronchain::decodeTransaction(qvcommon::fromHex(pending->hex().toStdString()));
    EXPECT_EQ(signedTx.signatures, std::vector<qvcommon::Bytes>{pending->signature()});
    EXPECT_EQ(QString::fromStdString(tronchain::transactionId(signedTx.rawData)), pending->id());
    EXPECT_EQ(signedTx.rawData.feeLimit, 269000);

    runTask(pending->commit());
    const QJsonArray listed = transfers();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0][QStringLiteral("txid")].toString(), pending->id());
    EXPECT_EQ(account(kOwner)[QStringLiteral("balance")].toInteger(), kTrxBalance - 1234567);
    EXPECT_EQ(account(kTo)[QStringLiteral("balance")].toInteger(), 1234567);

    // The same bytes again: the node's refusal text, after its last ":".
    try {
        runTask(pending->commit());
        ADD_FAILURE() << "a duplicate was accepted";
    } catch (const TransactionSendingException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dup transaction"));
    }
}

TEST_F(TronTransfers, AUsdtTransferPaysTheEnergyWithinItsFeeLimit) {
    const auto pending = runTask(client.signTransaction(usdt(25000000), key(), false, q(kTo), kTrxBalance));
    const tronchain::Transaction signedTx =
        tronchain::decodeTransaction(qvcommon::fromHex(pending->hex().toStdString()));
    const auto trigger = tronchain::soleTrigger(signedTx.rawData);
    ASSERT_TRUE(trigger);
    EXPECT_EQ(tronchain::toBase58(trigger->contractAddress), kUsdt);
    EXPECT_EQ(trigger->data, tronchain::trc20TransferData(tronchain::requireAddress(kTo), 25000000));
    // 64895 energy at 420 sun, the bandwidth free.
    EXPECT_EQ(signedTx.rawData.feeLimit, 64895 * 420);
    EXPECT_EQ(pending->fee(), sun(64895 * 420));
    runTask(pending->commit());
    EXPECT_EQ(tokenBalance(kOwner), QStringLiteral("25000000"));
    EXPECT_EQ(tokenBalance(kTo), QStringLiteral("25000000"));
    EXPECT_EQ(account(kOwner)[QStringLiteral("balance")].toInteger(), kTrxBalance - 64895 * 420);
}

TEST_F(TronTransfers, TheFeeLimitFollowsResourcesPricesAndMemo) {
    // A raw data of the wallet's own shape, priced on different ledgers.
    tronchain::RawData raw;
    raw.contracts.push_back(
        tronchain::packTransfer({tronchain::requireAddress(kOwner), tronchain::requireAddress(kTo), 1000}));
    raw.refBlockBytes = {1, 2};
    raw.refBlockHash = qvcommon::Bytes(8, 3);
    raw.expiration = 1766191800000;
    raw.timestamp = 1766190000000;
    const qint64 bandwidth = tronchain::bandwidthOf(raw);
    tronchain::RawData withMemo = raw;
    withMemo.data = {'h', 'i'};
    struct Case {
        const char* name;
        Resources resources;
        qint64 energy;
        bool estimate;
        const tronchain::RawData* raw;
        std::optional<qint64> fee;
    };
    const Case cases[] = {
        {"free bandwidth", {600, 0}, 0, false, &raw, 0},
        {"no free bandwidth", {0, 0}, 0, false, &raw, bandwidth * 1000},
        {"the estimate charges bandwidth", {600, 0}, 0, true, &raw, bandwidth * 1000},
        {"energy below the account's", {600, 70000}, 64895, false, &raw, 0},
        {"energy beyond the account's", {600, 60000}, 64895, false, &raw, (64895 - 60000) * 420},
        {"memo fee", {600, 0}, 0, false, &withMemo, 1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node.setLedger(ledger(c.resources));
        EXPECT_EQ(runTask(client.priceFeeLimit(*c.raw, q(kOwner), c.energy, c.estimate)), c.fee);
    }
    // A node error or a missing price cannot be priced; getFeeLimit makes it 0.
    node.setLedger(ledger({}, QJsonObject{{QStringLiteral("getTransactionFee"), 1000}}));
    EXPECT_EQ(runTask(client.priceFeeLimit(raw, q(kOwner), 10, false)), std::nullopt);
    node.setLedger(ledger());
    node.setSwitches(QJsonObject{{QStringLiteral("nodeError"), QStringLiteral("busy")}});
    EXPECT_EQ(runTask(client.priceFeeLimit(raw, q(kOwner))), std::nullopt);
    EXPECT_EQ(runTask(client.getFeeLimit(raw, q(kOwner))), 0);
}

TEST_F(TronTransfers, ASendAllUnderTheFreeBandwidthLeavesTheFee) {
    node.setLedger(ledger({100, 0}));
    // No estimate yet: one is made first, not just the margin taken off.
    EXPECT_EQ(client.lastNativeFeeEstimate(), 0);
    const auto pending = runTask(client.signTransaction(sun(kTrxBalance), key(), true, q(kTo), kTrxBalance));
    const qint64 estimate = client.lastNativeFeeEstimate();
    EXPECT_GT(estimate, 0);
    EXPECT_EQ(pending->amount(), sun(kTrxBalance - estimate - 5000));
    runTask(pending->commit());
    EXPECT_EQ(transfers().size(), 1);
    EXPECT_GE(account(kOwner)[QStringLiteral("balance")].toInteger(), 0);

    // With enough free bandwidth the whole balance goes.
    node.setLedger(ledger({600, 0}));
    const auto whole = runTask(client.signTransaction(sun(kTrxBalance), key(), true, q(kTo), kTrxBalance));
    EXPECT_EQ(whole->amount(), sun(kTrxBalance));
    runTask(whole->commit());
    EXPECT_EQ(account(kOwner)[QStringLiteral("balance")].toInteger(), 0);
}

TEST_F(TronTransfers, TransfersTheBalanceCannotPayAreRefusedBeforeSigning) {
    node.setLedger(ledger({0, 0}));
    // The amount fits the balance, the amount and the burnt bandwidth together do not.
    try {
        runTask(client.signTransaction(sun(kTrxBalance - 1000), key(), false, q(kTo), kTrxBalance));
        ADD_FAILURE() << "signed";
    } catch (const TransactionGenerationException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "You don't have enough TRX to cover the transaction fee for this transaction. Please top up.\n"
            "Transaction fee: 0.")))
            << e.message().toStdString();
    }
    // A token transfer whose energy the TRX cannot pay: the one-line text.
    node.setLedger(ledger({600, 0}));
    try {
        runTask(client.signTransaction(usdt(1), key(), false, q(kTo), 1000000));
        ADD_FAILURE() << "signed";
    } catch (const TransactionGenerationException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("You don't have enough TRX to cover the transaction fee for this "
                                 "transaction. Please top up. Transaction fee: 27.2559 TRX"));
    }
    // Unpriceable energy: refused rather than signed with no fee limit.
    node.setLedger(ledger({600, 0}, QJsonObject{{QStringLiteral("getTransactionFee"), 1000}}));
    EXPECT_THROW(runTask(client.signTransaction(usdt(1), key(), false, q(kTo), kTrxBalance)),
                 TransactionGenerationException);
    EXPECT_FALSE(anyBroadcast());
}

TEST_F(TronTransfers, AHostileNodesTransferIsNeverSigned) {
    node.setSwitches(QJsonObject{{QStringLiteral("hostileCall"), q(kThief)}});
    EXPECT_THROW(runTask(client.signTransaction(usdt(25000000), key(), false, q(kTo), kTrxBalance)),
                 TransactionGenerationException);
    EXPECT_FALSE(anyBroadcast());
    EXPECT_EQ(tokenBalance(kOwner), QStringLiteral("50000000"));
    // A token the node knows nothing of: its own error, logged, and the generic text.
    TronToken::Args unknown;
    unknown.contractAddress = q(kTo);
    unknown.decimal = 6;
    unknown.symbol = QStringLiteral("X");
    try {
        runTask(client.signTransaction(Money::fromInt(1, std::make_shared<TronToken>(unknown)), key(), false,
                                       q(kTo), kTrxBalance));
        ADD_FAILURE() << "signed";
    } catch (const TransactionGenerationException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("An error occurred while creating the transfer request. Please try again."));
    }
}

// The node is the referee of what the wallet signs: it refuses what a real node refuses.
TEST_F(TronTransfers, TheNodeRefusesForgedExpiredAndUnderpricedTransactions) {
    const auto native = runTask(client.signTransaction(sun(1000), key(), false, q(kTo), kTrxBalance));
    const auto token = runTask(client.signTransaction(usdt(1), key(), false, q(kTo), kTrxBalance));
    const tronchain::Transaction nativeTx = tronchain::decodeTransaction(native->signedTransaction());
    const tronchain::Transaction tokenTx = tronchain::decodeTransaction(token->signedTransaction());
    const auto resign = [](tronchain::RawData raw, const char* keyHex) {
        const auto digest = qvcommon::sha256(tronchain::encode(raw));
        return tronchain::encode(tronchain::Transaction{
            raw, {tronchain::signDigest(tronchain::privateKeyFromHex(keyHex), digest)}});
    };
    tronchain::RawData expired = nativeTx.rawData;
    expired.expiration = 1000;
    tronchain::RawData unserved = nativeTx.rawData;
    unserved.refBlockHash[0] ^= 1;
    tronchain::RawData underpriced = tokenTx.rawData;
    underpriced.feeLimit = 64895 * 420 - 1;
    const std::pair<qvcommon::Bytes, const char*> cases[] = {
        {resign(nativeTx.rawData, "554d613c6ae7cfe1f7cc0814f48e8eab176ca316fd7d1153fcd7a45b73fee11e"),
         "signer is not the owner"},
        {resign(expired, kOwnerKey), "Transaction expired"},
        {resign(unserved, kOwnerKey), "Tapos check error"},
        {resign(underpriced, kOwnerKey), "OUT_OF_ENERGY"},
    };
    for (const auto& [bytes, refusal] : cases) {
        SCOPED_TRACE(refusal);
        try {
            runTask(client.sendTransaction(bytes));
            ADD_FAILURE() << "accepted";
        } catch (const TransactionSendingException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(refusal));
        }
    }
    EXPECT_TRUE(transfers().isEmpty());
}

TEST_F(TronTransfers, EstimatesChargeTheFullBandwidth) {
    const qint64 native = runTask(client.getEstimatedFee(q(kOwner)));
    EXPECT_GT(native, 0);
    EXPECT_EQ(native % 1000, 0);
    EXPECT_EQ(client.lastNativeFeeEstimate(), native);
    const qint64 token = runTask(client.getTRCEstimatedFee(q(kOwner)));
    EXPECT_GT(token, 64895 * 420);
    node.setSwitches(QJsonObject{{QStringLiteral("nodeError"), QStringLiteral("busy")}});
    EXPECT_THROW(runTask(client.getTRCEstimatedFee(q(kOwner))), std::exception);
}

} // namespace
