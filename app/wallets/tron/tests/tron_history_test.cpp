#include "wallets/tron/clients/tron_client.h"
#include "wallets/tron/tron_endpoints.h"
#include "wallets/tron/tron_transaction_history.h"

#include "core/qova_exception.h"
#include "core_services/xchacha20_file_utils.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "tron_node/tron_fake_node.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::tronwallet;
using qv::test::runTask;

constexpr const char* kOwner = "TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH";
constexpr const char* kOwnerHex = "41c8599111f29c1e1e061265b4af93ea1f274ad78a";
constexpr const char* kOther = "TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc";
constexpr const char* kOtherHex = "41c901705cc4cbfdecf051f779d0de8b22759dd260";
constexpr const char* kUsdtHex = "41a614f803b6fd780986a42c78ec9c7f77e6ded13c";

QString q(const char* s) {
    return QString::fromLatin1(s);
}

// What the explorer lists besides the node's own transfers, newest first.
QJsonObject gridExtras() {
    const QByteArray transactions = R"([
      {"ret":[{"contractRet":"SUCCESS","fee":0}],"txID":"aa01","block_timestamp":1766190003000,
       "raw_data":{"contract":[{"parameter":{"value":{"amount":5,"asset_name":"31303030","owner_address":"41c901705cc4cbfdecf051f779d0de8b22759dd260","to_address":"41c8599111f29c1e1e061265b4af93ea1f274ad78a"},"type_url":"x"},"type":"TransferAssetContract"}]}},
      {"ret":[{"contractRet":"REVERT","fee":1000}],"txID":"aa02","block_timestamp":1766190002000,
       "raw_data":{"contract":[{"parameter":{"value":{"amount":7,"owner_address":"41c8599111f29c1e1e061265b4af93ea1f274ad78a","to_address":"41c901705cc4cbfdecf051f779d0de8b22759dd260"}},"type":"TransferContract"}]}},
      {"txID":"aa03","raw_data":{"contract":[{"parameter":{"value":{"amount":9}},"type":"TransferContract"}]}},
      {"ret":[{"contractRet":"SUCCESS","fee":345000}],"txID":"aa04","block_timestamp":1766190001000,
       "raw_data":{"contract":[{"parameter":{"value":{"data":"095ea7b3","call_value":"2500000","owner_address":"41c8599111f29c1e1e061265b4af93ea1f274ad78a","contract_address":"41a614f803b6fd780986a42c78ec9c7f77e6ded13c"}},"type":"TriggerSmartContract"}]}},
      {"ret":[{"contractRet":"SUCCESS"}],"txID":7},
      {"ret":[{"contractRet":"SUCCESS","fee":"x"}],"txID":"aa05"}
    ])";
    const QByteArray trc20 = R"([
      {"transaction_id":"bb01","token_info":{"symbol":"USDT","decimals":6},"block_timestamp":1766190004000,
       "from":"TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc","to":"TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH","value":"4200000"},
      {"transaction_id":"bb02","token_info":{},"block_timestamp":1766190005000,
       "from":"TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc","to":"TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH","value":"12abc"}
    ])";
    return QJsonObject{{QStringLiteral("transactions"), QJsonDocument::fromJson(transactions).array()},
                       {QStringLiteral("trc20"), QJsonDocument::fromJson(trc20).array()}};
}

TEST(TronTransactionInfo, ARowReadsBackAsItWasStored) {
    auto row = std::make_shared<TronTransactionInfo>();
    row->setId(QStringLiteral("47a57fbef7bc89b70e7e017ab52a05d4e8319b8c524349cd02e6cc097dda4116"));
    row->setAmount(
        Money(BigInt("123456789012345678901234567890"), TronTransactionInfo::plainCurrency(q("USDT"), 6)));
    row->setFee(Money::fromInt(345000, CryptoCurrency::deserialize(currency_raw::trx)));
    row->setDirection(TransactionDirection::outgoing);
    row->setDate(QDateTime::fromMSecsSinceEpoch(1766190001234));
    row->setTo(q(kOther));
    row->setFrom(std::nullopt);
    row->setIsPending(true);
    const auto back = TronTransactionInfo::fromJson(row->toJson());
    EXPECT_EQ(back->id(), row->id());
    EXPECT_EQ(back->amount().amount(), row->amount().amount());
    EXPECT_EQ(back->tokenSymbol(), q("USDT"));
    EXPECT_EQ(back->amount().currency()->decimals(), 6);
    EXPECT_EQ(back->fee()->amount(), BigInt(345000));
    EXPECT_EQ(back->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(back->date().toMSecsSinceEpoch(), 1766190001234);
    EXPECT_EQ(back->to(), q(kOther));
    EXPECT_EQ(back->from(), std::nullopt);
    EXPECT_TRUE(back->isPending());

    // A missing fee reads as 0, one that does not parse as none; required keys must be there.
    QJsonObject noFee = row->toJson();
    noFee.remove(QStringLiteral("txFee"));
    EXPECT_EQ(TronTransactionInfo::fromJson(noFee)->fee()->amount(), BigInt(0));
    noFee[QStringLiteral("txFee")] = QStringLiteral("1.5");
    EXPECT_FALSE(TronTransactionInfo::fromJson(noFee)->fee());
    for (const char* key : {"id", "tronAmount", "direction", "blockTime", "isPending", "tokenSymbol"}) {
        SCOPED_TRACE(key);
        QJsonObject broken = row->toJson();
        broken.remove(QString::fromLatin1(key));
        EXPECT_THROW(TronTransactionInfo::fromJson(broken), FormatException);
    }
    QJsonObject badDirection = row->toJson();
    badDirection[QStringLiteral("direction")] = 2;
    EXPECT_THROW(TronTransactionInfo::fromJson(badDirection), FormatException);
}

TEST(TronGridModels, DerivedValuesOfContractCalls) {
    TronContractValue transfer;
    transfer.contractAddress = q(kUsdtHex);
    transfer.data =
        QStringLiteral("0xA9059CBB000000000000000000000000C901705CC4CBFDECF051F779D0DE8B22759DD260"
                       "00000000000000000000000000000000000000000000000000000000017D7840");
    EXPECT_TRUE(transfer.isTrc20TransferCall());
    EXPECT_EQ(transfer.receiverAddress(), q(kOther));
    EXPECT_EQ(transfer.txAmount(), BigInt(25000000));

    TronContractValue shortCall = transfer;
    shortCall.data = transfer.data->left(137); // "0x" and 135 digits
    EXPECT_FALSE(shortCall.isTrc20TransferCall());
    shortCall.callValue = BigInt(3);
    EXPECT_EQ(shortCall.receiverAddress(), q(kUsdtHex));
    EXPECT_EQ(shortCall.txAmount(), BigInt(3));

    TronContractValue plain;
    plain.toAddress = q(kOtherHex);
    plain.amount = BigInt(11);
    EXPECT_EQ(plain.receiverAddress(), q(kOtherHex));
    EXPECT_EQ(plain.txAmount(), BigInt(11));
    EXPECT_EQ(TronContractValue().txAmount(), BigInt(0));

    // Pages that are not a listing give nothing; a bad entry is skipped with its id.
    EXPECT_TRUE(readTransactionsPage(500, R"({"data":[{"txID":"a"}]})").transactions.isEmpty());
    EXPECT_TRUE(
        readTransactionsPage(200, R"({"status":false,"data":[{"txID":"a"}]})").transactions.isEmpty());
    EXPECT_TRUE(readTransactionsPage(200, R"({"data":{}})").transactions.isEmpty());
    EXPECT_TRUE(readTransactionsPage(200, "[]").transactions.isEmpty());
    const TronGridPage page =
        readTransactionsPage(200, R"({"data":[{"txID":"a","block_timestamp":"x"},{"txID":"b"}]})");
    ASSERT_EQ(page.transactions.size(), 1);
    EXPECT_EQ(page.transactions[0].hash, q("b"));
    ASSERT_EQ(page.skipped.size(), 1);
    EXPECT_EQ(page.skipped[0].id, q("a"));
}

class TronHistoryOnNode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.path()));
        TronEndpoints::replace({QStringLiteral("http://") + node.hostPort(), q("grid-key"), QString()});
        QJsonObject ledger{{QStringLiteral("grid"), gridExtras()}};
        node.setLedger(ledger);
        Node::Params params;
        params.uri = node.hostPort();
        params.type = WalletType::tron;
        ASSERT_TRUE(client.connect(Node(params)));
    }
    void TearDown() override {
        TronEndpoints::replace({});
        qv::test::leaveAppDirectory();
    }
    std::shared_ptr<WalletInfo> info() {
        auto wallet = std::make_shared<WalletInfo>();
        wallet->name = QStringLiteral("tron history");
        wallet->type = WalletType::tron;
        return wallet;
    }

    QTemporaryDir m_dir;
    qv::test::TronFakeNode node;
    TronClient client;
    std::shared_ptr<EncryptionFileUtils> files = encryptionFileUtilsFor(false);
};

TEST_F(TronHistoryOnNode, TheExplorersListsMergeIntoTheHistoryFile) {
    int lookups = 0;
    Trc20CurrencyLookup currencyOf = [&lookups](QString) -> QCoro::Task<CryptoCurrency::Ptr> {
        ++lookups;
        co_return TronTransactionInfo::plainCurrency(QStringLiteral("USDT"), 6);
    };
    TronTransactionHistory history(info(), q("pw"), files);
    runTask(history.init());
    // A pending row of the send flow, replaced by the listed one of the same id.
    auto pending = std::make_shared<TronTransactionInfo>();
    pending->setId(q("aa04"));
    pending->setAmount(Money::fromInt(1, CryptoCurrency::deserialize(currency_raw::trx)));
    pending->setDirection(TransactionDirection::outgoing);
    pending->setDate(QDateTime::currentDateTime());
    pending->setIsPending(true);
    history.addOne(pending);

    const TronGridPage page = runTask(client.fetchTransactions(q(kOwner)));
    history.addMany(runTask(rowsOfTransactions(page, q(kOwner), currencyOf)));
    const TronGridPage trc20 = runTask(client.fetchTrc20ExcludedTransactions(q(kOwner)));
    history.addMany(
        rowsOfTrc20(trc20, q(kOwner), [&](const QString& id) { return history.transactions.contains(id); }));
    runTask(history.save());

    // TRC-10, failed and result-less entries are not listed; the bad ones are skipped.
    EXPECT_FALSE(history.transactions.contains(q("aa01")));
    EXPECT_FALSE(history.transactions.contains(q("aa02")));
    EXPECT_FALSE(history.transactions.contains(q("aa03")));
    EXPECT_FALSE(history.transactions.contains(q("aa05")));
    EXPECT_EQ(history.transactions.size(), 2u);
    EXPECT_EQ(lookups, 0);

    // A call that is no token transfer: TRX, its call value, to the contract, the sender kept in hex.
    const auto call = std::dynamic_pointer_cast<TronTransactionInfo>(*history.transactions.get(q("aa04")));
    EXPECT_FALSE(call->isPending());
    EXPECT_EQ(call->tokenSymbol(), q("TRX"));
    EXPECT_EQ(call->amount().amount(), BigInt(2500000));
    EXPECT_EQ(call->fee()->amount(), BigInt(345000));
    EXPECT_EQ(call->to(), q(kUsdtHex));
    EXPECT_EQ(call->from(), q(kOwnerHex));
    EXPECT_EQ(call->direction(), TransactionDirection::outgoing);
    // A token transfer only the TRC-20 list has: fee 0, Base58 addresses, incoming.
    const auto incoming =
        std::dynamic_pointer_cast<TronTransactionInfo>(*history.transactions.get(q("bb01")));
    EXPECT_EQ(incoming->tokenSymbol(), q("USDT"));
    EXPECT_EQ(incoming->amount().amount(), BigInt(4200000));
    EXPECT_EQ(incoming->fee()->amount(), BigInt(0));
    EXPECT_EQ(incoming->from(), q(kOther));
    EXPECT_EQ(incoming->direction(), TransactionDirection::incoming);
    EXPECT_EQ(incoming->date().toMSecsSinceEpoch(), 1766190004000);

    // The explorer was asked as it expects, with the key.
    const QJsonArray requests = node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0][QStringLiteral("path")].toString(),
              QStringLiteral("/v1/accounts/%1/transactions").arg(q(kOwner)));
    EXPECT_EQ(requests[0][QStringLiteral("query")].toString(),
              QStringLiteral("only_confirmed=true&limit=200"));
    EXPECT_EQ(requests[1][QStringLiteral("path")].toString(),
              QStringLiteral("/v1/accounts/%1/transactions/trc20").arg(q(kOwner)));
    EXPECT_EQ(requests[0][QStringLiteral("headers")][QStringLiteral("tron-pro-api-key")].toString(),
              q("grid-key"));

    // The file reads back; removing a symbol removes its rows.
    TronTransactionHistory reopened(info(), q("pw"), files);
    runTask(reopened.init());
    EXPECT_EQ(reopened.transactions.size(), 2u);
    EXPECT_EQ(reopened.removeBySymbol(q("USDT")), 1);
    EXPECT_EQ(reopened.transactions.size(), 1u);
}

TEST_F(TronHistoryOnNode, ATokenTransferTakesItsCurrencyOncePerContract) {
    QJsonObject ledger{
        {QStringLiteral("grid"), QJsonObject{{QStringLiteral("transactions"), QJsonDocument::fromJson(R"([
      {"ret":[{"contractRet":"SUCCESS","fee":1}],"txID":"cc01","raw_data":{"contract":[{"parameter":{"value":{"data":"a9059cbb000000000000000000000000c901705cc4cbfdecf051f779d0de8b22759dd26000000000000000000000000000000000000000000000000000000000000003e8","owner_address":"41c8599111f29c1e1e061265b4af93ea1f274ad78a","contract_address":"41a614f803b6fd780986a42c78ec9c7f77e6ded13c"}},"type":"TriggerSmartContract"}]}},
      {"ret":[{"contractRet":"SUCCESS","fee":1}],"txID":"cc02","raw_data":{"contract":[{"parameter":{"value":{"data":"a9059cbb000000000000000000000000c8599111f29c1e1e061265b4af93ea1f274ad78a00000000000000000000000000000000000000000000000000000000000007d0","owner_address":"41c901705cc4cbfdecf051f779d0de8b22759dd260","contract_address":"41a614f803b6fd780986a42c78ec9c7f77e6ded13c"}},"type":"TriggerSmartContract"}]}}
    ])")
                                                                                  .array()}}}};
    node.setLedger(ledger);
    int lookups = 0;
    Trc20CurrencyLookup currencyOf = [&lookups](QString contract) -> QCoro::Task<CryptoCurrency::Ptr> {
        ++lookups;
        EXPECT_EQ(contract, q(kUsdtHex));
        co_return TronTransactionInfo::plainCurrency(QString(), 6);
    };
    const auto rows =
        runTask(rowsOfTransactions(runTask(client.fetchTransactions(q(kOwner))), q(kOwner), currencyOf));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(rows[0]->amount().amount(), BigInt(1000));
    EXPECT_EQ(rows[0]->to(), q(kOther));
    EXPECT_EQ(rows[0]->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(rows[1]->amount().amount(), BigInt(2000));
    EXPECT_EQ(rows[1]->direction(), TransactionDirection::incoming);
}

TEST_F(TronHistoryOnNode, AnExplorerThatFailsGivesNothing) {
    node.setSwitches(QJsonObject{{QStringLiteral("gridStatus"), 503}});
    EXPECT_TRUE(runTask(client.fetchTransactions(q(kOwner))).transactions.isEmpty());
    TronEndpoints::replace({});
    EXPECT_TRUE(runTask(client.fetchTrc20ExcludedTransactions(q(kOwner))).trc20.isEmpty());
    node.setSwitches({});
    EXPECT_EQ(node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray().size(), 1);
}

} // namespace
