// The engine on a real chain: a litecoind regtest node indexed by the Electrum fake. What the engine
// finds must be what the node's own UTXO set holds, confirmations must follow blocks and a block
// that leaves the chain must make its transactions pending again.

#include "electrum_wallet_test_support.h"

#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"

#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <set>
#include <tuple>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvcommon::Bytes;

// The engine's regtest network is Bitcoin's; litecoind's chain does not care how addresses are
// written, only about scripts.
const btc::Network& engineNetwork() {
    return btc::bitcoinRegtest();
}

class EngineLitecoindTest : public EngineFixture {
protected:
    static void SetUpTestSuite() { startSuiteNode(node); }
    static void TearDownTestSuite() { stopSuiteNode(node); }

    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(node && node->started()) << (node ? node->error().toStdString() : "no node");
        chain = std::make_unique<LitecoindChainSource>(*node, server);
        chain->sync();
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .starts_with("Restored"))
            return; // that test makes its wallet itself
        makeWallet(engineNetwork(), WalletType::bitcoin);
        connect(server.port());
    }
    void TearDown() override {
        if (wallet)
            finish(wallet->close(false), "close");
        chain.reset();
        EngineFixture::TearDown();
    }

    // Runs the event loop until the task ends, failing instead of hanging when it does not.
    static void finish(QCoro::Task<> task, const char* what, std::chrono::milliseconds limit = 60s) {
        auto done = std::make_shared<bool>(false);
        auto error = std::make_shared<std::exception_ptr>();
        [](QCoro::Task<> t, std::shared_ptr<bool> done,
           std::shared_ptr<std::exception_ptr> error) -> QCoro::Task<> {
            try {
                co_await t;
            } catch (...) {
                *error = std::current_exception();
            }
            *done = true;
        }(std::move(task), done, error);
        ASSERT_TRUE(waitUntil([&] { return *done; }, limit)) << what << " did not end";
        if (*error)
            std::rethrow_exception(*error);
    }

    static QString scriptHex(const QString& address) {
        return QString::fromStdString(
            qvcommon::toHex(btc::outputScriptOfAddress(address.toStdString(), engineNetwork())));
    }
    // The node's own (Litecoin regtest) address for the script of an engine address.
    static QString nodeAddress(const QString& address) {
        const QString descriptor =
            node->rpc("getdescriptorinfo", QJsonArray{"raw(" + scriptHex(address) + ")"})
                .toObject()
                .value("descriptor")
                .toString();
        return node->rpc("deriveaddresses", QJsonArray{descriptor}).toArray().first().toString();
    }
    static QString fund(const QString& address, double amount) {
        return node->fundScript(scriptHex(address), amount);
    }
    // Builds, signs with the given wallet and sends a transaction; returns its id.
    static QString send(const QJsonArray& outputs, const QString& walletName,
                        const QJsonObject& options = {}) {
        const QString raw = node->rpc("createrawtransaction", QJsonArray{QJsonArray{}, outputs}).toString();
        const QJsonObject funded =
            node->rpc("fundrawtransaction", QJsonArray{raw, options}, walletName).toObject();
        const QString hex =
            node->rpc("signrawtransactionwithwallet", QJsonArray{funded.value("hex")}, walletName)
                .toObject()
                .value("hex")
                .toString();
        return node->rpc("sendrawtransaction", QJsonArray{hex}).toString();
    }

    // The node's blocks indexed again, then one run of the engine and its background resolution.
    void sync() {
        chain->sync();
        finish(wallet->startSync(), "startSync");
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
            << wallet->syncStatus.get()->toString().toStdString();
        finish(wallet->resolveQueuedTransactionDetails(), "resolution");
        spin(50ms); // notifications of the indexed changes
        finish(wallet->resolveQueuedTransactionDetails(), "resolution");
    }
    void mine(int blocks) {
        node->mine(blocks);
        sync();
    }

    // Every address script of the engine's book, as the node sees them in its UTXO set.
    QJsonObject scanNode() const {
        QJsonArray descriptors;
        for (const auto& r : book->allAddresses())
            descriptors.append("raw(" + scriptHex(r->address) + ")");
        return node->rpc("scantxoutset", QJsonArray{"start", descriptors}).toObject();
    }
    using Coin = std::tuple<QString, int, qint64>;
    std::set<Coin> engineCoins() const {
        std::set<Coin> out;
        for (const auto& c : wallet->unspentCoins())
            out.emplace(c->hash(), c->vout(), c->value());
        return out;
    }
    static std::set<Coin> nodeCoins(const QJsonObject& scan) {
        std::set<Coin> out;
        for (const QJsonValue& u : scan.value("unspents").toArray())
            out.emplace(u["txid"].toString(), u["vout"].toInt(),
                        qint64(std::llround(u["amount"].toDouble() * 1e8)));
        return out;
    }
    qint64 confirmed() const { return wallet->currentBalance().confirmed().amount().convert_to<qint64>(); }
    qint64 unconfirmed() const {
        return wallet->currentBalance().unconfirmed().amount().convert_to<qint64>();
    }
    std::shared_ptr<ElectrumTransactionInfo> stored(const QString& txid) const {
        return wallet->history().find(txid);
    }

    // The five types funded on account 0 and the p2wpkh receive address at index 30, all mined.
    QStringList fundEveryType() {
        QStringList txids;
        double amount = 0.1;
        for (const auto type : bitcoinAccountZeroTypes()) {
            txids << fund(receive(type)->address, amount);
            amount += 0.01;
        }
        const HdNode branch = accountNode(BitcoinAddressType::p2wpkh, 0, engineNetwork()).derive(0);
        far = generateP2WPKHAddress(branch, 30, engineNetwork());
        txids << fund(far, 0.25);
        mine(1);
        return txids;
    }

    static LitecoindRegtest* node;
    FakeElectrumServer server;
    std::unique_ptr<LitecoindChainSource> chain;
    QString far;
};

LitecoindRegtest* EngineLitecoindTest::node = nullptr;

TEST_F(EngineLitecoindTest, FindsWhatTheNodesCoinSetHoldsAndFollowsBlocks) {
    const QStringList txids = fundEveryType();
    const int height = int(chain->height());

    // History: exactly the funding transactions, incoming, one confirmation.
    std::set<QString> history;
    for (const auto& r : wallet->history().records())
        history.insert(r->id());
    EXPECT_EQ(history, std::set<QString>(txids.begin(), txids.end()));
    for (const QString& txid : txids) {
        const auto record = stored(txid);
        ASSERT_TRUE(record) << txid.toStdString();
        EXPECT_EQ(record->direction(), TransactionDirection::incoming);
        EXPECT_EQ(record->confirmations(), 1);
        EXPECT_EQ(record->height(), height);
        EXPECT_FALSE(record->isPending());
        EXPECT_TRUE(record->fee().has_value()); // the node's funding inputs were fetched
    }

    // Coins and balances: the node's UTXO set over every address of the book.
    const QJsonObject scan = scanNode();
    ASSERT_TRUE(scan.value("success").toBool());
    EXPECT_EQ(engineCoins(), nodeCoins(scan));
    EXPECT_EQ(confirmed(), qint64(std::llround(scan.value("total_amount").toDouble() * 1e8)));
    EXPECT_EQ(unconfirmed(), 0);

    // The address at index 30 was found by discovery, used and holding its coin.
    AddressRecordPtr record30;
    for (const auto& r : book->allAddresses()) {
        if (r->address == far)
            record30 = r;
    }
    ASSERT_TRUE(record30);
    EXPECT_EQ(record30->index, 30);
    EXPECT_FALSE(record30->isHidden);
    EXPECT_TRUE(record30->isUsed());
    EXPECT_EQ(record30->balance, 25000000);

    // Confirmations follow the blocks.
    mine(3);
    for (const QString& txid : txids)
        EXPECT_EQ(stored(txid)->confirmations(), 4) << txid.toStdString();
}

TEST_F(EngineLitecoindTest, ASpendByTheNodeWithTheEnginesKeysShowsOutgoingWithFeeAndChange) {
    fundEveryType();
    // The node's wallet holds the keys of the engine's two funded p2wpkh receive addresses.
    node->rpc("createwallet", QJsonArray{"engine", false, true});
    const HdNode branch = accountNode(BitcoinAddressType::p2wpkh, 0, engineNetwork()).derive(0);
    for (const int index : {0, 30}) {
        Bytes payload{0xEF}; // regtest WIF of a compressed key
        const HdNode child = branch.derive(std::uint32_t(index));
        const auto& key = child.privateKey();
        payload.insert(payload.end(), key.begin(), key.end());
        payload.push_back(0x01);
        node->rpc("importprivkey", QJsonArray{QString::fromStdString(qvcommon::base58CheckEncode(payload))},
                  "engine");
    }

    const QString stranger = node->rpc("getnewaddress", {}, "fixture").toString();
    const QString changeAddress = change(BitcoinAddressType::p2wpkh)->address;
    const QString txid = send(QJsonArray{QJsonObject{{stranger, 0.3}}}, "engine",
                              QJsonObject{{"changeAddress", nodeAddress(changeAddress)}});
    const QJsonObject decoded = node->rpc("getrawtransaction", QJsonArray{txid, true}).toObject();
    const QJsonObject entry = node->rpc("getmempoolentry", QJsonArray{txid}).toObject();
    const qint64 fee = qint64(std::llround(entry.value("fees").toObject().value("base").toDouble() * 1e8));
    ASSERT_GT(fee, 0);

    sync(); // seen in the mempool
    auto record = stored(txid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->direction(), TransactionDirection::outgoing);
    EXPECT_TRUE(record->isPending());
    EXPECT_EQ(record->amount().amount(), 30000000);
    ASSERT_TRUE(record->fee());
    EXPECT_EQ(record->fee()->amount(), fee);
    EXPECT_TRUE(record->outputAddresses()->contains(changeAddress));
    EXPECT_FALSE(record->inputAddresses()->isEmpty());
    qint64 changeValue = 0;
    for (const QJsonValue& out : decoded.value("vout").toArray()) {
        if (out["scriptPubKey"]["hex"].toString() == scriptHex(changeAddress))
            changeValue = qint64(std::llround(out["value"].toDouble() * 1e8));
    }
    ASSERT_GT(changeValue, 0);
    EXPECT_TRUE(change(BitcoinAddressType::p2wpkh)->isUsed());
    EXPECT_EQ(unconfirmed(), changeValue);

    mine(1);
    record = stored(txid);
    EXPECT_FALSE(record->isPending());
    EXPECT_EQ(record->confirmations(), 1);
    const QJsonObject scan = scanNode();
    EXPECT_EQ(engineCoins(), nodeCoins(scan));
    EXPECT_EQ(confirmed(), qint64(std::llround(scan.value("total_amount").toDouble() * 1e8)));
    EXPECT_EQ(unconfirmed(), 0);
}

TEST_F(EngineLitecoindTest, OpReturnTextShowsAndAnInvalidatedBlockMakesItPendingUntilReconsidered) {
    fundEveryType();
    const QString address = receive(BitcoinAddressType::p2tr)->address;
    const QString txid =
        send(QJsonArray{QJsonObject{{nodeAddress(address), 0.05}},
                        QJsonObject{{"data", QString::fromLatin1(QByteArray("corvane note").toHex())}}},
             "fixture");
    const QString block = node->mine(1).first();
    sync();
    auto record = stored(txid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->direction(), TransactionDirection::incoming);
    EXPECT_EQ(record->amount().amount(), 5000000);
    EXPECT_TRUE(record->outputAddresses()->contains("OP_RETURN:corvane note"));
    EXPECT_EQ(record->confirmations(), 1);

    // The block leaves the chain; the transaction goes back to the node's mempool.
    node->rpc("invalidateblock", QJsonArray{block});
    sync();
    record = stored(txid);
    EXPECT_TRUE(record->isPending());
    EXPECT_EQ(record->confirmations(), 0);
    EXPECT_EQ(unconfirmed(), 5000000);

    node->rpc("reconsiderblock", QJsonArray{block});
    sync();
    record = stored(txid);
    EXPECT_FALSE(record->isPending());
    EXPECT_EQ(record->confirmations(), 1);
    EXPECT_EQ(unconfirmed(), 0);
    EXPECT_EQ(engineCoins(), nodeCoins(scanNode()));
}

TEST_F(EngineLitecoindTest, RestoredFromItsSeedTheWalletStoresTheUsedSecondAccount) {
    // Accounts 0 and 1 received payments before the restore; account 2 never did.
    const auto firstAddress = [](int account) {
        return generateP2WPKHAddress(
            accountNode(BitcoinAddressType::p2wpkh, account, engineNetwork()).derive(0), 0, engineNetwork());
    };
    fund(firstAddress(0), 0.1);
    const QString txid = fund(firstAddress(1), 0.2);
    node->mine(1);
    chain->sync();

    // The engine as a restore makes it: keys from the seed, then the address book over them.
    auto info =
        WalletInfo::external(QStringLiteral("restored"), QStringLiteral("restored"), WalletType::bitcoin,
                             false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    info->id = WalletBase::idFor(info->name, WalletType::bitcoin);
    info->isMultiAccountsEnabled = true;
    info->save();
    info->getAccounts();
    ElectrumWalletParams p;
    p.walletInfo = info;
    p.derivationInfo = std::make_shared<DerivationInfo>();
    p.derivationInfo->derivationType = DerivationType::bip39;
    p.password = QStringLiteral("pw");
    p.network = &engineNetwork();
    p.seedBytes = qvcommon::bip39::toSeed(kTestMnemonic);
    p.encryptionFileUtils = files;
    p.unspentCoinsInfo = coins;
    wallet = std::make_unique<TestElectrumWallet>(std::move(p));
    book = std::make_shared<BitcoinWalletAddresses>(wallet->addressBookParams());
    wallet->setWalletAddresses(book);
    finish(wallet->init(), "init");
    ASSERT_TRUE(wallet->isInitialBitcoinAccountsSync());
    connect(server.port());
    sync();

    QStringList accounts;
    for (const auto& account : info->getAccounts())
        accounts << QStringLiteral("%1 %2").arg(account.accountIndex).arg(account.label);
    EXPECT_EQ(accounts, (QStringList{"0 Primary account", "1 Account 1"}));
    EXPECT_FALSE(wallet->isInitialBitcoinAccountsSync());
    const auto record = stored(txid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->accountIndex, 1);
    EXPECT_EQ(wallet->balanceForAccount(1).confirmed().amount(), 20000000);
}

} // namespace
} // namespace qv::test
