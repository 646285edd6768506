#pragma once
// A spending engine over a fresh random seed (private keys of every Bitcoin address type), on the
// Bitcoin regtest network, served by the Electrum fake fed from a shared litecoind regtest node: the
// node checks every transaction the engine signs (its script and signature rules are Bitcoin's).

#include "electrum/litecoind_chain_source.h"
#include "electrum_wallet_test_support.h"
#include "engine_boxes.h"
#include "litecoind_suite.h"
#include "loopback_node.h"

#include "wallets/bitcoin/spend/electrum_spending_wallet.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "qvcommon/encoding.h"
#include "qvcommon/random.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qv::test {

class TestSpendingWallet : public ElectrumSpendingWallet {
public:
    using ElectrumSpendingWallet::ElectrumSpendingWallet;

    BigInt networkDustAmount() const override { return dust; }
    std::optional<QString> privateKey() const override { return std::nullopt; }
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override { return 0; }
    QCoro::Task<QString> signMessage(QString, std::optional<QString>) override { co_return QString(); }
    QCoro::Task<bool> verifyMessage(QString, QString, std::optional<QString>) override { co_return false; }

    using ElectrumWalletBase::addressBookParams;
    using ElectrumWalletBase::setWalletAddresses;
    void synced() { setSyncStatus(std::make_shared<SyncedSyncStatus>()); }
    void notSynced() { setSyncStatus(std::make_shared<NotConnectedSyncStatus>()); }
    qint64 dust = 546;
};

// A fresh seed per wallet, so the coins of other tests on the shared node stay apart.
inline qvcommon::SecureBytes randomRoot() {
    return qvcommon::secureRandom(32);
}

class SpendFixture : public AddressBookTest {
protected:
    static void SetUpTestSuite() { startSuiteNode(node); }
    static void TearDownTestSuite() { stopSuiteNode(node); }

    void SetUp() override {
        AddressBookTest::SetUp();
        boxes = openEngineBoxes(m_dir.filePath("boxes"));
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        server = std::make_unique<FakeElectrumServer>();
        chain = std::make_unique<LitecoindChainSource>(*node, *server);
        chain->sync();
    }
    void TearDown() override {
        wallet.reset();
        chain.reset();
        server.reset();
        boxes.reset();
        AddressBookTest::TearDown();
    }

    // A wallet over the seed (BIP-39 paths), or with `electrumPaths` the Electrum derivation whose every
    // address type hangs under one account key, so that a watch-only wallet of that key sees them all.
    // Connected and synced to the chain tip. `reopened` names a wallet made before, whose files it reads.
    TestSpendingWallet& makeWallet(const qvcommon::SecureBytes& seed, bool watchOnly = false,
                                   const btc::Network& network = btc::bitcoinRegtest(),
                                   WalletType type = WalletType::bitcoin, bool electrumPaths = false,
                                   const QString& reopened = {}) {
        const QString name = reopened.isEmpty() ? QStringLiteral("spend%1").arg(++m_wallets) : reopened;
        auto info = WalletInfo::external(name, name, type, false, 0, QDateTime::currentDateTime(), QString(),
                                         QString(), false);
        info->id = WalletBase::idFor(info->name, type);
        ElectrumWalletParams e;
        e.walletInfo = info;
        e.derivationInfo = std::make_shared<DerivationInfo>();
        e.derivationInfo->derivationType =
            electrumPaths || watchOnly ? DerivationType::electrum : DerivationType::bip39;
        e.derivationInfo->derivationPath = QStringLiteral("m/0'");
        e.password = QStringLiteral("pw");
        e.network = &network;
        if (watchOnly)
            e.xpub = QString::fromStdString(HdNode::fromSeed(seed).derivePath("m/0'").neutered().toXpub());
        else
            e.seedBytes = seed;
        e.encryptionFileUtils = files;
        e.unspentCoinsInfo = coins;
        wallet = std::make_unique<TestSpendingWallet>(std::move(e));
        book = std::shared_ptr<ElectrumWalletAddresses>(
            initialisedBook<BitcoinWalletAddresses>(wallet->addressBookParams()));
        wallet->setWalletAddresses(book);
        auto n = std::make_shared<Node>(test::loopbackNode(server->port(), type));
        runTask(wallet->connectToNode(n));
        EXPECT_TRUE(wallet->electrumClient().isConnected());
        runTask(wallet->getUpdatedChainTip());
        wallet->synced();
        return *wallet;
    }

    AddressRecordPtr record(BitcoinAddressType type, int index = 0, bool change = false) const {
        for (const auto& r : book->allAddresses())
            if (r->type == type && r->isHidden == change && r->index == index && r->accountIndex == 0 &&
                !r->isLegacyDerivation)
                return r;
        return nullptr;
    }
    static QString scriptHexOf(const QString& address, const btc::Network& network = btc::bitcoinRegtest()) {
        return QString::fromStdString(
            qvcommon::toHex(btc::outputScriptOfAddress(address.toStdString(), network)));
    }
    // Funds an address of the wallet with `amount` LTC; confirmed unless `confirm` is false.
    QString fund(const AddressRecordPtr& r, double amount, bool confirm = true) {
        const QString txid = node->fundScript(scriptHexOf(r->address, *r->network), amount);
        if (confirm)
            mine(1);
        else
            chain->sync();
        return txid;
    }
    void mine(int blocks) {
        node->mine(blocks);
        chain->sync();
        if (wallet)
            runTask(wallet->getUpdatedChainTip());
    }
    // A fresh address of the node's wallet, written for the wallet's network, with its script.
    QString nodeAddress(const QString& kind = QStringLiteral("bech32")) const {
        const btc::Network& network = wallet ? wallet->network() : btc::bitcoinRegtest();
        const QString address = node->rpc("getnewaddress", QJsonArray{QString(), kind}, "fixture").toString();
        const QString script = node->rpc("getaddressinfo", QJsonArray{address}, "fixture")
                                   .toObject()
                                   .value("scriptPubKey")
                                   .toString();
        const auto destination = btc::destinationOfScript(qvcommon::fromHex(script.toStdString()));
        return QString::fromStdString(btc::encodeAddress(destination, network));
    }
    static std::string accepted(const QString& hex) {
        const QJsonObject result =
            node->rpc("testmempoolaccept", QJsonArray{QJsonArray{hex}}).toArray().first().toObject();
        return result.value("allowed").toBool() ? std::string("ok")
                                                : result.value("reject-reason").toString().toStdString();
    }
    // The node's view of a transaction's confirmations (0 in the mempool).
    static int confirmationsOf(const QString& txid) {
        return node->rpc("getrawtransaction", QJsonArray{txid, true})
            .toObject()
            .value("confirmations")
            .toInt();
    }

    static OutputInfo output(const QString& address, qint64 amount, bool sendAll = false,
                             std::optional<QString> memo = std::nullopt) {
        OutputInfo o{
            Money(amount, CryptoCurrency::deserialize(currency_raw::btc)), address, {}, false, false, {}, {}};
        o.sendAll = sendAll;
        o.memo = std::move(memo);
        return o;
    }
    static BitcoinTransactionCredentials request(std::vector<OutputInfo> outputs, int feeRate = 2) {
        BitcoinTransactionCredentials c;
        c.outputs = std::move(outputs);
        c.feeRate = feeRate;
        return c;
    }

    static LitecoindRegtest* node;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
    std::unique_ptr<FakeElectrumServer> server;
    std::unique_ptr<LitecoindChainSource> chain;
    std::shared_ptr<ElectrumWalletAddresses> book;
    std::unique_ptr<TestSpendingWallet> wallet;

private:
    int m_wallets = 0;
};

} // namespace qv::test
