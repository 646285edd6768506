#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/xchacha20_file_utils.h"
#include "evm_explorer/ganache_explorer.h"
#include "evm_fixtures.h"
#include "evm_token_api/fake_token_api.h"
#include "ganache_node.h"
#include "http/fake_http_server.h"
#include "qstring_printer.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "run_task.h"
#include "spy_log.h"
#include "test_certificate.h"
#include "wait_until.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/utils/evm_address.h"

#include <qvreactive/core.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::fixtureTokenCode;
using qv::test::GanacheNode;
using qv::test::runTask;

namespace {

const QString kMnemonic = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
// m/44'/60'/0'/0/0 of that phrase without a passphrase.
const QString kMnemonicAddress = QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94");
const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");
const BigInt kFunds("100000000000000000000");

BigInt quantity(const QJsonValue& value) {
    return parseQuantity(value);
}

class EvmWalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        initDb();
        // Whatever the build names, no explorer outside this machine is asked.
        m_endpoints = EvmEndpoints::current();
        EvmEndpoints local = m_endpoints;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        local.tokenApiHost = QStringLiteral("127.0.0.1:9");
        local.tokenApiKey.clear();
        EvmEndpoints::replace(local);
    }
    void TearDown() override {
        EvmEndpoints::replace(m_endpoints);
        m_wallets.clear();
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    std::shared_ptr<WalletInfo> info(const QString& name, WalletType type = WalletType::ethereum) {
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        return info;
    }

    EVMChainWallet& make(const QString& name, EVMChainWallet::Keys keys, int chainId = 1,
                         WalletType type = WalletType::ethereum) {
        m_wallets.push_back(
            std::make_unique<EVMChainWallet>(info(name, type), keys, QStringLiteral("pw"), files, chainId));
        runTask(m_wallets.back()->init());
        return *m_wallets.back();
    }

    EVMChainWallet& reopen(const QString& name, WalletType type = WalletType::ethereum,
                           const QString& password = QStringLiteral("pw")) {
        auto wallet = runTask(EVMChainWallet::open(name, password, info(name, type), files));
        runTask(wallet->init());
        m_wallets.push_back(std::move(wallet));
        return *m_wallets.back();
    }

    std::shared_ptr<Node> nodeOf(const GanacheNode& ganache) {
        Node::Params params;
        params.uri = ganache.hostPort();
        params.type = WalletType::ethereum;
        params.useSSL = false;
        return std::make_shared<Node>(params);
    }

    static GanacheNode::Options funded(int chainId) {
        GanacheNode::Options options;
        options.chainId = chainId;
        options.accounts = {{kKey, QString::fromStdString(kFunds.str())}};
        return options;
    }

    // A node whose chain has the fixture token at its USDC address, as the health check asks.
    static void placeUsdc(GanacheNode& ganache, int chainId) {
        ganache.rpc(QStringLiteral("evm_setAccountCode"),
                    {EVMChainWallet::usdcContractAddress(chainId), fixtureTokenCode()});
    }

    static std::shared_ptr<EVMChainTransactionCredentials>
    send(EVMChainWallet& wallet, QList<OutputInfo> outputs, const EVMChainTransactionPriority* priority) {
        return std::make_shared<EVMChainTransactionCredentials>(std::move(outputs), priority,
                                                                wallet.currency());
    }

    static OutputInfo output(const Money& amount, const QString& to = kRecipient, bool sendAll = false) {
        OutputInfo out{amount, to, std::nullopt, sendAll, false, std::nullopt, {}};
        return out;
    }

    QTemporaryDir m_dir;
    EvmEndpoints m_endpoints;
    std::shared_ptr<EncryptionFileUtils> files = encryptionFileUtilsFor(false);
    std::vector<std::unique_ptr<EVMChainWallet>> m_wallets;
};

} // namespace

TEST_F(EvmWalletTest, KeysComeFromTheSeedAtTheFixedPathOrFromTheGivenKey) {
    // A stored derivation path other than the fixed one does not move the address.
    auto seeded = info(QStringLiteral("seed"));
    seeded->derivationInfo->derivationPath = QStringLiteral("m/44'/60'/0'/0/7");
    EVMChainWallet wallet(seeded, {kMnemonic, std::nullopt, std::nullopt}, QStringLiteral("pw"), files, 1);
    runTask(wallet.init());
    EXPECT_EQ(wallet.walletAddresses().address(), kMnemonicAddress);
    EXPECT_EQ(wallet.seed(), kMnemonic);
    EXPECT_TRUE(wallet.privateKey());
    EXPECT_EQ(wallet.privateKey()->size(), 64);
    EXPECT_THROW(runTask(wallet.init()), std::logic_error);

    auto& withPassphrase =
        make(QStringLiteral("passphrase"), {kMnemonic, std::nullopt, QStringLiteral("TREZOR")});
    EXPECT_NE(withPassphrase.walletAddresses().address(), kMnemonicAddress);

    auto& fromKey = make(QStringLiteral("key"), {std::nullopt, kKey, std::nullopt});
    EXPECT_EQ(fromKey.walletAddresses().address(),
              QString::fromStdString(
                  toChecksumAddress(EvmKeySigner(qvcommon::fromHex(kKey.toStdString())).address())));
    EXPECT_EQ(fromKey.privateKey(), kKey.mid(2));
    EXPECT_EQ(fromKey.walletKeysData().privateKey, kKey.mid(2));
    EXPECT_EQ(fromKey.walletKeysData().mnemonic, std::nullopt);
    EXPECT_TRUE(WalletKeysFile::hasKeysFile(QStringLiteral("key"), WalletType::ethereum));
}

TEST_F(EvmWalletTest, WalletFileKeepsItsKeyOrderAndReopensOnItsChain) {
    auto& base = make(QStringLiteral("onbase"), {kMnemonic, std::nullopt, QStringLiteral("")}, 8453);
    const QString text = base.toJSON();
    static const QRegularExpression keyPattern(QStringLiteral(R"re([{,]"([a-z_A-Z]+)":)re"));
    QStringList keys;
    for (auto it = keyPattern.globalMatch(text); it.hasNext();)
        keys << it.next().captured(1);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("mnemonic"), QStringLiteral("private_key"),
                                 QStringLiteral("balance"), QStringLiteral("passphrase"),
                                 QStringLiteral("selected_chain_id")}));
    const QJsonObject content = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(content[QStringLiteral("balance")].toString(), QStringLiteral(R"({"balanceInWei":"0"})"));
    EXPECT_EQ(content[QStringLiteral("selected_chain_id")].toInt(), 8453);
    EXPECT_EQ(content[QStringLiteral("private_key")].toString(), *base.privateKey());
    // The stored file is encrypted: no word of the phrase is in it.
    QFile stored(pathForWallet(QStringLiteral("onbase"), WalletType::ethereum));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("abandon"));

    // An ethereum wallet saved on Base reopens on Base.
    auto& again = reopen(QStringLiteral("onbase"));
    EXPECT_EQ(again.selectedChainId.get(), 8453);
    EXPECT_EQ(again.currency()->raw(), 104);
    EXPECT_EQ(again.walletAddresses().address(), base.walletAddresses().address());
    EXPECT_EQ(again.client()->chainId(), 8453);
    EXPECT_THROW(reopen(QStringLiteral("onbase"), WalletType::ethereum, QStringLiteral("wrong")),
                 std::exception);
}

TEST_F(EvmWalletTest, ACorruptWalletFileOpensFromItsKeysAtZero) {
    auto& wallet = make(QStringLiteral("corrupt"), {std::nullopt, kKey, std::nullopt}, 137);
    const QString address = wallet.walletAddresses().address();
    const QString path = pathForWallet(QStringLiteral("corrupt"), WalletType::ethereum);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a wallet file");
    }
    auto& again = reopen(QStringLiteral("corrupt"));
    EXPECT_EQ(again.selectedChainId.get(), 1); // the wallet type's chain: the saved one is lost with the file
    EXPECT_EQ(again.walletAddresses().address(), address);
    EXPECT_EQ((*again.balance.get(again.currency()))->available().amount(), 0);

    // Without a keys file a file that does not read fails the open.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a wallet file");
    }
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".keys")));
    QFile::remove(path + QStringLiteral(".keys.backup"));
    EXPECT_THROW(runTask(EVMChainWallet::open(QStringLiteral("corrupt"), QStringLiteral("pw"),
                                              info(QStringLiteral("corrupt")), files)),
                 std::exception);
}

TEST_F(EvmWalletTest, MessagesSignAndVerify) {
    auto& wallet = make(QStringLiteral("messages"), {std::nullopt, kKey, std::nullopt});
    const QString address = wallet.walletAddresses().address();
    const QString signature = runTask(wallet.signMessage(QStringLiteral("Überweisung"), std::nullopt));
    ASSERT_EQ(signature.size(), 130);
    EXPECT_FALSE(signature.startsWith(QStringLiteral("0x")));
    EXPECT_TRUE(runTask(wallet.verifyMessage(QStringLiteral("Überweisung"), signature, address)));
    EXPECT_TRUE(runTask(wallet.verifyMessage(QStringLiteral("Überweisung"), signature, address.toLower())));
    const QString lowV = signature.left(128) + (signature.right(2) == QStringLiteral("1b") ? "00" : "01");
    EXPECT_TRUE(runTask(wallet.verifyMessage(QStringLiteral("Überweisung"), lowV, address)));
    EXPECT_FALSE(runTask(wallet.verifyMessage(QStringLiteral("Überweisung"), signature.left(128), address)));
    EXPECT_FALSE(runTask(wallet.verifyMessage(QStringLiteral("Uberweisung"), signature, address)));
    EXPECT_FALSE(runTask(wallet.verifyMessage(QStringLiteral("Überweisung"), signature, QString())));
}

TEST_F(EvmWalletTest, SyncsAndSendsOnANode) {
    GanacheNode ganache(funded(1));
    placeUsdc(ganache, 1);
    auto& wallet = make(QStringLiteral("sender"), {std::nullopt, kKey, std::nullopt});
    runTask(wallet.connectToNode(nodeOf(ganache)));
    EXPECT_TRUE(isSyncStatus<ConnectedSyncStatus>(wallet.syncStatus.get()));
    runTask(wallet.startSync());
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()))
        << wallet.syncStatus.get()->toString().toStdString();
    EXPECT_EQ((*wallet.balance.get(wallet.currency()))->available().amount(), kFunds);
    ASSERT_TRUE(wallet.nativeTxEstimatedFee.get());
    EXPECT_NE(*wallet.nativeTxEstimatedFee.get(), QStringLiteral("0"));
    ASSERT_TRUE(wallet.erc20TxEstimatedFee.get());
    EXPECT_GT(BigInt(wallet.erc20TxEstimatedFee.get()->toStdString()),
              BigInt(wallet.nativeTxEstimatedFee.get()->toStdString()));
    const QString sender = wallet.walletAddresses().address().toLower();
    const BigInt nonceBefore =
        quantity(ganache.rpc(QStringLiteral("eth_getTransactionCount"), {sender, QStringLiteral("latest")}));

    // Two outputs are refused before anything is signed or sent.
    const Money amount(BigInt("10000000000000000"), wallet.currency());
    EXPECT_THROW(
        runTask(wallet.createTransaction(send(
            wallet,
            {output(amount), output(amount, QStringLiteral("0x1111111111111111111111111111111111111111"))},
            &EVMChainTransactionPriority::fast()))),
        TransactionGenerationException);
    EXPECT_EQ(
        quantity(ganache.rpc(QStringLiteral("eth_getTransactionCount"), {sender, QStringLiteral("latest")})),
        nonceBefore);
    // More than the balance fails with the wallet's own message.
    try {
        runTask(
            wallet.createTransaction(send(wallet, {output(Money(kFunds * 2, wallet.currency()))}, nullptr)));
        ADD_FAILURE() << "a send above the balance";
    } catch (const TransactionGenerationException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wrong balance. Not enough ETH on your balance."));
    }

    // A memo goes along as the UTF-8 bytes of its text.
    OutputInfo withMemo = output(amount);
    withMemo.memo = QStringLiteral("Miete für Mai");
    auto pending =
        runTask(wallet.createTransaction(send(wallet, {withMemo}, &EVMChainTransactionPriority::fast())));
    EXPECT_EQ(pending->hex().left(4), QStringLiteral("0x02"));
    runTask(pending->commit());
    const QJsonObject receipt = ganache.receipt(pending->id());
    ASSERT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    const QJsonObject tx =
        ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {pending->id()}).toObject();
    EXPECT_EQ(tx[QStringLiteral("input")].toString(),
              QStringLiteral("0x") + QString::fromLatin1(QStringLiteral("Miete für Mai").toUtf8().toHex()));
    EXPECT_EQ(quantity(tx[QStringLiteral("maxPriorityFeePerGas")]), 4000000000); // fast: 4 gwei
    const BigInt spent =
        quantity(receipt[QStringLiteral("gasUsed")]) * quantity(receipt[QStringLiteral("effectiveGasPrice")]);
    runTask(wallet.updateBalance());
    EXPECT_EQ((*wallet.balance.get(wallet.currency()))->available().amount(),
              kFunds - amount.amount() - spent);
    EXPECT_EQ(quantity(ganache.rpc(QStringLiteral("eth_getBalance"), {kRecipient, QStringLiteral("latest")})),
              amount.amount());
    // The fee shown is what the buffered price allows at most.
    EXPECT_GE(pending->fee().amount(), spent);
}

// A node of another chain is refused as the wallet connects: its funds are not taken for this chain's
// coin, the failure names both chain IDs and stays through the sync, and nothing is signed or sent.
TEST_F(EvmWalletTest, ANodeOfAnotherChainIsRefused) {
    GanacheNode stranger(funded(1337));
    auto& wallet = make(QStringLiteral("strayed"), {std::nullopt, kKey, std::nullopt});
    const QString sender = wallet.walletAddresses().address().toLower();
    const QString refusal = QStringLiteral("This node is on chain ID 1337, but the wallet is on chain ID 1 "
                                           "(Ethereum). Choose a node of Ethereum.");
    runTask(wallet.connectToNode(nodeOf(stranger)));
    ASSERT_TRUE(isSyncStatus<FailedSyncStatus>(wallet.syncStatus.get()))
        << wallet.syncStatus.get()->toString().toStdString();
    EXPECT_EQ(wallet.syncStatus.get()->toString(), refusal);
    runTask(wallet.startSync());
    ASSERT_TRUE(isSyncStatus<FailedSyncStatus>(wallet.syncStatus.get()));
    EXPECT_EQ(wallet.syncStatus.get()->toString(), refusal);
    runTask(wallet.updateBalance());
    EXPECT_EQ((*wallet.balance.get(wallet.currency()))->available().amount(), 0);
    const Money amount(BigInt("10000000000000000"), wallet.currency());
    EXPECT_ANY_THROW(runTask(wallet.createTransaction(send(wallet, {output(amount)}, nullptr))));
    EXPECT_EQ(
        quantity(stranger.rpc(QStringLiteral("eth_getTransactionCount"), {sender, QStringLiteral("latest")})),
        0);
    EXPECT_EQ(
        quantity(stranger.rpc(QStringLiteral("eth_getBalance"), {kRecipient, QStringLiteral("latest")})), 0);

    // The same wallet on a node of its own chain connects and reads its funds.
    GanacheNode own(funded(1));
    placeUsdc(own, 1);
    runTask(wallet.connectToNode(nodeOf(own)));
    EXPECT_TRUE(isSyncStatus<ConnectedSyncStatus>(wallet.syncStatus.get()))
        << wallet.syncStatus.get()->toString().toStdString();
    runTask(wallet.startSync());
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    EXPECT_EQ((*wallet.balance.get(wallet.currency()))->available().amount(), kFunds);
}

// Without any explorer, the rows the send flow files for the wallet's own broadcasts are followed on its
// node until they end: one mined is confirmed with the receipt's block and fee, one whose execution
// failed is marked failed, and one whose nonce another transaction took in the pool is dropped. The ends
// stay in the history file.
TEST_F(EvmWalletTest, OwnSendsAreFollowedOnTheNodeWithoutAnExplorer) {
    GanacheNode ganache(funded(1));
    placeUsdc(ganache, 1);
    auto& wallet = make(QStringLiteral("follower"), {std::nullopt, kKey, std::nullopt});
    runTask(wallet.connectToNode(nodeOf(ganache)));
    runTask(wallet.startSync());
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    ASSERT_EQ(wallet.historyFailure.get(), EvmHistoryFailure::notConfigured);
    const QString self = wallet.walletAddresses().address().toLower();
    const Money amount(BigInt("10000000000000000"), wallet.currency());
    // Signed, broadcast and filed as the send flow files it: outgoing, pending, no block.
    const auto sendAndFile = [&](const QString& to) {
        auto pending = runTask(wallet.createTransaction(send(wallet, {output(amount, to)}, nullptr)));
        runTask(pending->commit());
        auto row = std::make_shared<EVMChainTransactionInfo>();
        row->setId(pending->id());
        row->setAmount(amount);
        row->setFee(pending->fee());
        row->tokenSymbol = QStringLiteral("ETH");
        row->chainId = 1;
        row->setDate(QDateTime::currentDateTime());
        row->setDirection(TransactionDirection::outgoing);
        row->setIsPending(true);
        row->setHeight(0);
        wallet.transactionHistory().addOne(row);
        return pending->id();
    };
    const auto rowOf = [&](const QString& hash) {
        return std::dynamic_pointer_cast<EVMChainTransactionInfo>(
            *wallet.transactionHistory().transactions.get(hash));
    };
    const auto flag = [&](const QString& hash, const char* name) {
        return rowOf(hash)->additionalInfo().value(QLatin1String(name)).toBool();
    };

    const QString mined = sendAndFile(kRecipient);
    // A recipient whose code reverts: the node mines the transfer with status 0.
    const QString reverting = QStringLiteral("0x4545454545454545454545454545454545454545");
    auto failingSend = runTask(wallet.createTransaction(send(wallet, {output(amount, reverting)}, nullptr)));
    ganache.rpc(QStringLiteral("evm_setAccountCode"), {reverting, QStringLiteral("0x60006000fd")});
    runTask(failingSend->commit());
    {
        auto row = std::make_shared<EVMChainTransactionInfo>(*rowOf(mined));
        row->setId(failingSend->id());
        wallet.transactionHistory().addOne(row);
    }
    runTask(wallet.updateTransactionsHistory());
    const QJsonObject receipt = ganache.receipt(mined);
    ASSERT_FALSE(receipt.isEmpty());
    EXPECT_FALSE(rowOf(mined)->isPending());
    EXPECT_EQ(BigInt(rowOf(mined)->height().value_or(-1)), quantity(receipt[QStringLiteral("blockNumber")]));
    EXPECT_GE(rowOf(mined)->confirmations(), 1);
    EXPECT_EQ(rowOf(mined)->fee()->amount(), quantity(receipt[QStringLiteral("gasUsed")]) *
                                                 quantity(receipt[QStringLiteral("effectiveGasPrice")]));
    EXPECT_FALSE(flag(mined, "isFailed"));
    ASSERT_EQ(ganache.receipt(failingSend->id())[QStringLiteral("status")].toString(), QStringLiteral("0x0"));
    EXPECT_FALSE(rowOf(failingSend->id())->isPending());
    EXPECT_TRUE(flag(failingSend->id(), "isFailed"));

    // Held in the pool, then replaced there by another transaction of the same nonce.
    ganache.rpc(QStringLiteral("miner_stop"));
    const QString replaced = sendAndFile(kRecipient);
    runTask(wallet.updateTransactionsHistory());
    EXPECT_TRUE(rowOf(replaced)->isPending());
    const QJsonObject pooled = ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {replaced}).toObject();
    const QString other =
        ganache
            .rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{
                     {QStringLiteral("from"), self},
                     {QStringLiteral("to"), QStringLiteral("0x5656565656565656565656565656565656565656")},
                     {QStringLiteral("value"), QStringLiteral("0x1")},
                     {QStringLiteral("nonce"), pooled[QStringLiteral("nonce")]},
                     {QStringLiteral("maxFeePerGas"), QStringLiteral("0x2540be4000")},
                     {QStringLiteral("maxPriorityFeePerGas"), QStringLiteral("0x12a05f2000")}}})
            .toString();
    ganache.rpc(QStringLiteral("miner_start"));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !ganache.receipt(other).isEmpty(); }));
    ASSERT_TRUE(ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {replaced}).isNull());
    runTask(wallet.updateTransactionsHistory());
    EXPECT_FALSE(rowOf(replaced)->isPending());
    EXPECT_TRUE(flag(replaced, "isDropped"));
    EXPECT_FALSE(flag(replaced, "isFailed"));

    // The ends are kept: the reopened wallet has them as they were, and follows nothing again.
    const QString name = wallet.walletInfo()->name;
    runTask(wallet.close(false));
    auto& again = reopen(name);
    for (const QString& hash : {mined, failingSend->id(), replaced}) {
        const auto stored = std::dynamic_pointer_cast<EVMChainTransactionInfo>(
            *again.transactionHistory().transactions.get(hash));
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->isPending());
        EXPECT_EQ(stored->toJson(), rowOf(hash)->toJson());
    }
}

TEST_F(EvmWalletTest, ItsValuesAndActionsReachTheSpyUnderTheirNames) {
    GanacheNode ganache(funded(1));
    placeUsdc(ganache, 1);
    qv::test::SpyLog spy;
    auto& wallet = make(QStringLiteral("names"), {std::nullopt, kKey, std::nullopt});
    EXPECT_TRUE(spy.has("write EVMChainWalletAddressesBase.address"));
    runTask(wallet.connectToNode(nodeOf(ganache)));
    runTask(wallet.startSync());
    runTask(wallet.selectChain(1, nodeOf(ganache)));
    EXPECT_TRUE(
        spy.hasInOrder({"start EVMChainWalletBase.connectToNode", "write EVMChainWalletBase.syncStatus",
                        "end EVMChainWalletBase.connectToNode", "start EVMChainWalletBase.startSync",
                        "write EVMChainWalletBase.balance", "write EVMChainWalletBase.nativeTxEstimatedFee",
                        "write EVMChainWalletBase.syncStatus", "end EVMChainWalletBase.startSync",
                        "start EVMChainWalletBase.selectChain", "read EVMChainWalletBase.selectedChainId",
                        "end EVMChainWalletBase.selectChain"}))
        << ::testing::PrintToString(spy.events());
    EXPECT_TRUE(spy.has("write EVMChainWalletBase.erc20TxEstimatedFee"));
}

TEST_F(EvmWalletTest, SendAllOnBaseKeepsTheBuffer) {
    GanacheNode ganache(funded(8453));
    placeUsdc(ganache, 8453);
    auto& wallet =
        make(QStringLiteral("baseall"), {std::nullopt, kKey, std::nullopt}, 8453, WalletType::base);
    runTask(wallet.connectToNode(nodeOf(ganache)));
    runTask(wallet.startSync());
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    auto pending = runTask(
        wallet.createTransaction(send(wallet, {output(Money::zero(wallet.currency()), kRecipient, true)},
                                      &EVMChainTransactionPriority::medium())));
    runTask(pending->commit());
    const QJsonObject receipt = ganache.receipt(pending->id());
    ASSERT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    const BigInt gasUsed = quantity(receipt[QStringLiteral("gasUsed")]);
    const BigInt price = quantity(receipt[QStringLiteral("effectiveGasPrice")]);
    const BigInt left = quantity(ganache.rpc(QStringLiteral("eth_getBalance"),
                                             {wallet.walletAddresses().address(), QStringLiteral("latest")}));
    // Legacy on Base: the whole signed price is paid, and what stays is the buffer over the estimate.
    const BigInt estimate = gasUsed * price;
    const BigInt buffer = std::max<BigInt>(estimate * 110 / 100, estimate + 10000);
    EXPECT_EQ(pending->fee().amount(), buffer);
    EXPECT_EQ(left, buffer - estimate);
    EXPECT_EQ(pending->amount().amount(), kFunds - buffer);
}

TEST_F(EvmWalletTest, SelectChainMovesClientBalanceAndStoredChain) {
    GanacheNode ethereum(funded(1));
    GanacheNode polygon(funded(137));
    placeUsdc(ethereum, 1);
    placeUsdc(polygon, 137);
    const QString owner =
        QString::fromStdString(toLowerAddress(EvmKeySigner(qvcommon::fromHex(kKey.toStdString())).address()));
    polygon.rpc(QStringLiteral("evm_setAccountBalance"), {owner, QStringLiteral("0x3e8")});
    auto& wallet = make(QStringLiteral("switcher"), {std::nullopt, kKey, std::nullopt});
    runTask(wallet.connectToNode(nodeOf(ethereum)));
    runTask(wallet.startSync());
    auto* firstClient = wallet.client();
    runTask(wallet.selectChain(1, nodeOf(polygon)));
    EXPECT_EQ(wallet.client(), firstClient); // the same chain: nothing happens
    EXPECT_EQ((*wallet.balance.get(wallet.currency()))->available().amount(), kFunds);

    EXPECT_THROW(runTask(wallet.selectChain(10, nodeOf(polygon))), BadChainIdException);
    runTask(wallet.selectChain(137, nodeOf(polygon)));
    EXPECT_EQ(wallet.client()->chainId(), 137);
    EXPECT_EQ(wallet.currency()->raw(), 50);
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    EXPECT_EQ((*wallet.balance.get(wallet.currency()))->available().amount(), 1000);
    EXPECT_EQ(QJsonDocument::fromJson(wallet.toJSON().toUtf8())
                  .object()[QStringLiteral("selected_chain_id")]
                  .toInt(),
              137);
    auto& again = reopen(QStringLiteral("switcher"));
    EXPECT_EQ(again.selectedChainId.get(), 137);
    EXPECT_EQ((*again.balance.get(again.currency()))->available().amount(), 1000);
}

namespace {

std::shared_ptr<EVMChainTransactionInfo> row(const QString& id, int chainId, TransactionDirection direction) {
    auto info = std::make_shared<EVMChainTransactionInfo>();
    info->setId(id);
    info->setHeight(7);
    info->exponent = 6;
    info->tokenSymbol = QStringLiteral("USDC");
    Erc20Token::Args args;
    args.decimal = 6;
    args.symbol = QStringLiteral("USDC");
    info->setAmount(Money(1500000, std::make_shared<Erc20Token>(args)));
    info->setFee(Money(21000, EvmChainRegistry::instance().getChainConfig(1)->nativeCurrency));
    info->setDirection(direction);
    info->setDate(QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc()));
    info->setIsPending(false);
    info->setConfirmations(3);
    info->setTo(kRecipient);
    info->contractAddress = QStringLiteral("0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48");
    info->chainId = chainId;
    return info;
}

} // namespace

TEST_F(EvmWalletTest, HistoryRowsStayInTheFileOfTheirChain) {
    int chain = 1;
    auto walletInfo = info(QStringLiteral("history"));
    EVMChainTransactionHistory history(walletInfo, QStringLiteral("pw"), files, [&] { return chain; });
    history.addMany({row(QStringLiteral("0xaa"), 1, TransactionDirection::outgoing),
                     row(QStringLiteral("0xbb"), 56, TransactionDirection::incoming)});
    ASSERT_EQ(history.transactions.size(), 1u); // the row of chain 56 is not this chain's
    auto stored =
        std::dynamic_pointer_cast<EVMChainTransactionInfo>(*history.transactions.get(QStringLiteral("0xaa")));
    EXPECT_EQ(stored->toJson(),
              QStringLiteral(
                  R"({"id":"0xaa","height":7,"amount":"1500000","exponent":6,"fee":"21000","direction":1,)"
                  R"("date":1700000000123,"isPending":false,"confirmations":3,"tokenSymbol":"USDC",)"
                  R"("to":"0x3535353535353535353535353535353535353535","from":null,"evmSignatureName":null,)"
                  R"("contractAddress":"0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48","chainId":1})"));
    runTask(history.save());
    EXPECT_TRUE(history.filePath().endsWith(QStringLiteral("/transactions.json")));

    chain = 56;
    runTask(history.init());
    EXPECT_EQ(history.transactions.size(), 0u);
    history.addOne(row(QStringLiteral("0xbb"), 56, TransactionDirection::incoming));
    runTask(history.save());
    EXPECT_TRUE(history.filePath().endsWith(QStringLiteral("/bsc_transactions.json")));

    chain = 1;
    runTask(history.init());
    ASSERT_EQ(history.transactions.keys(), (std::vector<QString>{QStringLiteral("0xaa")}));
    auto back =
        std::dynamic_pointer_cast<EVMChainTransactionInfo>(*history.transactions.get(QStringLiteral("0xaa")));
    EXPECT_EQ(back->toJson(), stored->toJson());
    EXPECT_EQ(back->amount().currency()->decimals(), 6);
    EXPECT_EQ(back->fee()->currency()->raw(), 8);
    chain = 56;
    runTask(history.init());
    EXPECT_EQ(history.transactions.keys(), (std::vector<QString>{QStringLiteral("0xbb")}));

    // Rows that do not read are skipped; the others stay, and take the chain of the file being read.
    const QString good = row(QStringLiteral("0xcc"), 137, TransactionDirection::incoming)->toJson();
    runTask(files->write(history.filePath(), QStringLiteral("pw"),
                         QStringLiteral(R"({"transactions":{"0xcc":)") + good +
                             QStringLiteral(R"(,"0xdd":{"id":"0xdd","amount":"-5"},"0xee":[1]}})")));
    runTask(history.init());
    ASSERT_EQ(history.transactions.keys(), (std::vector<QString>{QStringLiteral("0xcc")}));
    EXPECT_EQ(
        std::dynamic_pointer_cast<EVMChainTransactionInfo>(*history.transactions.get(QStringLiteral("0xcc")))
            ->chainId,
        56);
    struct FileName {
        int chainId;
        const char* name;
    };
    for (const FileName& f : {FileName{1, "transactions.json"},
                              {56, "bsc_transactions.json"},
                              {137, "polygon_transactions.json"},
                              {4663, "robinhood_transactions.json"},
                              {8453, "base_transactions.json"},
                              {42161, "arbitrum_transactions.json"},
                              {10, "transactions_10.json"}})
        EXPECT_EQ(EVMChainTransactionHistory::getTransactionHistoryFileName(f.chainId),
                  QString::fromLatin1(f.name));
}

TEST_F(EvmWalletTest, ApprovalsAllowancesAndCallDataOnANode) {
    GanacheNode ganache(funded(1));
    placeUsdc(ganache, 1);
    auto& wallet = make(QStringLiteral("approver"), {std::nullopt, kKey, std::nullopt});
    // Not yet connected: no node to ask.
    EXPECT_EQ(runTask(wallet.getWCBufferedFeeQuote(EVMChainTransactionPriority::medium())), std::nullopt);
    runTask(wallet.connectToNode(nodeOf(ganache)));
    runTask(wallet.startSync());
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    const QString usdcAddress = EVMChainWallet::usdcContractAddress(1);
    const QString owner = wallet.walletAddresses().address();
    // The token as its contract describes itself.
    const auto described = runTask(wallet.getErc20Token(usdcAddress));
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->symbol(), QStringLiteral("USDC"));
    EXPECT_EQ(described->decimals(), 6);

    // A contract call with ready call data: the fixture token's open mint.
    const qvcommon::Bytes mint = qvcommon::abi::encodeCall(
        "mint(address,uint256)",
        {qvcommon::abi::Value::address(owner.toStdString()), qvcommon::abi::Value::integer(2500000)});
    auto call = runTask(wallet.createCallDataTransaction(
        usdcAddress, QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(mint)),
        Money::zero(wallet.currency()), &EVMChainTransactionPriority::slow(), std::nullopt, std::nullopt,
        false));
    runTask(call->commit());
    EXPECT_EQ(ganache.receipt(call->id())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    // A source token the wallet does not hold is refused before signing.
    EXPECT_THROW(runTask(wallet.createCallDataTransaction(usdcAddress, QStringLiteral("0x01"),
                                                          Money::zero(wallet.currency()), nullptr,
                                                          usdcAddress, BigInt(5), false)),
                 TransactionGenerationException);

    Erc20Token::Args args;
    args.contractAddress = usdcAddress;
    args.decimal = 6;
    args.symbol = QStringLiteral("USDC");
    args.chainId = 1;
    auto usdc = std::make_shared<Erc20Token>(args);
    const BigInt all = (BigInt(1) << 256) - 1;
    EXPECT_TRUE(runTask(wallet.isApprovalRequired(usdcAddress, kRecipient, 1)));
    auto approval = runTask(wallet.createApprovalTransaction(Money(all, usdc), kRecipient, nullptr, false));
    EXPECT_EQ(approval->amountFormatted(), QStringLiteral("∞"));
    runTask(approval->commit());
    const QJsonObject sent =
        ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {approval->id()}).toObject();
    EXPECT_GE(quantity(sent[QStringLiteral("gas")]), 65000);
    EXPECT_EQ(runTask(wallet.getAllowance(usdcAddress, kRecipient)), all);
    EXPECT_FALSE(runTask(wallet.isApprovalRequired(usdcAddress, kRecipient, 1)));
    EXPECT_FALSE(runTask(wallet.isApprovalRequired(
        QStringLiteral("0xEeeeeEeeeEeEeeEeEeEeeEEEeeeeEeeeeeeeEEeE"), kRecipient, 1)));
    EXPECT_FALSE(runTask(wallet.isApprovalRequired(usdcAddress, kRecipient, 0)));

    // The WalletConnect quote: the node's latest base fee, buffered, with the priority's tip.
    auto quote = runTask(wallet.getWCBufferedFeeQuote(EVMChainTransactionPriority::fast()));
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->maxPriorityFeePerGas, 4000000000);
    ASSERT_TRUE(quote->baseFee);
    EXPECT_EQ(quote->maxFeePerGas, (*quote->baseFee + 4000000000) * 115 / 100);
}

TEST_F(EvmWalletTest, WalletConnectFeeQuoteIsReadFreshFromTheNode) {
    enum class Expect { none, gasPrice, gasPricePlusTip, buffered };
    struct Case {
        const char* name;
        int chainId;
        const char* hardfork;
        bool zeroGasPrice;
        const TransactionPriority* priority;
        BigInt tip;
        int margin; // percent over base fee plus tip
        Expect expect;
    };
    const BigInt gwei = 1000000000;
    const Case cases[] = {
        {"ethereum fast", 1, "", false, &EVMChainTransactionPriority::fast(), 4 * gwei, 115,
         Expect::buffered},
        {"ethereum, a priority of another coin", 1, "", false, &MoneroTransactionPriority::fast(), 0, 115,
         Expect::buffered},
        {"bsc pays the gas price", 56, "", false, &EVMChainTransactionPriority::fast(), 0, 0,
         Expect::gasPrice},
        {"arbitrum has no tip", 42161, "", false, &EVMChainTransactionPriority::fast(), 0, 105,
         Expect::buffered},
        {"robinhood has no tip", 4663, "", false, &EVMChainTransactionPriority::medium(), 0, 105,
         Expect::buffered},
        {"no base fee", 1, "berlin", false, &EVMChainTransactionPriority::medium(), 2 * gwei, 0,
         Expect::gasPricePlusTip},
        {"gas price below 1 wei", 1, "berlin", true, &EVMChainTransactionPriority::medium(), 0, 0,
         Expect::none},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GanacheNode::Options options = funded(c.chainId);
        options.hardfork = QString::fromLatin1(c.hardfork);
        options.zeroGasPrice = c.zeroGasPrice;
        GanacheNode ganache(options);
        auto& wallet =
            make(QStringLiteral("quote%1").arg(++n), {std::nullopt, kKey, std::nullopt}, c.chainId);
        runTask(wallet.connectToNode(nodeOf(ganache)));
        const BigInt gasPrice = quantity(ganache.rpc(QStringLiteral("eth_gasPrice")));
        const QJsonValue latestBase =
            ganache.rpc(QStringLiteral("eth_getBlockByNumber"), {QStringLiteral("latest"), false})
                .toObject()[QStringLiteral("baseFeePerGas")];
        const std::optional<BigInt> baseFee =
            latestBase.isString() ? std::optional<BigInt>(quantity(latestBase)) : std::nullopt;

        const auto quote = runTask(wallet.getWCBufferedFeeQuote(*c.priority));
        if (c.expect == Expect::none) {
            EXPECT_EQ(quote, std::nullopt);
            continue;
        }
        ASSERT_TRUE(quote);
        EXPECT_EQ(quote->maxPriorityFeePerGas, c.tip);
        EXPECT_EQ(quote->baseFee, baseFee);
        switch (c.expect) {
        case Expect::gasPrice:
            EXPECT_EQ(quote->maxFeePerGas, gasPrice);
            break;
        case Expect::gasPricePlusTip:
            EXPECT_FALSE(baseFee);
            EXPECT_EQ(quote->maxFeePerGas, gasPrice + c.tip);
            break;
        default: {
            ASSERT_TRUE(baseFee);
            ASSERT_GT(*baseFee, 0);
            const BigInt s = *baseFee + c.tip;
            EXPECT_EQ(quote->maxFeePerGas, std::max<BigInt>(s + s / 100, s * c.margin / 100));
        }
        }
    }
}

namespace {

// A second funded account of the node: a stranger who pays the wallet.
const QString kPayerKey =
    QStringLiteral("0x6c7c5e4b5bd3c3a7c3b0a0f4b2c2d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5");

// A wallet on a node whose chain the explorer fake indexes (ganache's blocks, receipts and logs).
class EvmHistoryTest : public EvmWalletTest {
protected:
    void start(int chainId) {
        GanacheNode::Options options = funded(chainId);
        options.accounts.emplace_back(kPayerKey, QString::fromStdString(kFunds.str()));
        ganache.emplace(options);
        placeUsdc(*ganache, chainId);
        explorer.emplace(ganache->port(), QStringLiteral("KEY"));
        const auto& certificate = qv::test::loopbackCertificate();
        explorer->useTls(certificate.certificate, certificate.key);
        EvmEndpoints endpoints = EvmEndpoints::current();
        endpoints.explorerHost = explorer->host();
        endpoints.explorerKey = explorer->key();
        EvmEndpoints::replace(endpoints);
    }

    EVMChainWallet& connected(const QString& name, int chainId = 1, WalletType type = WalletType::ethereum) {
        auto& wallet = make(name, {std::nullopt, kKey, std::nullopt}, chainId, type);
        runTask(wallet.connectToNode(nodeOf(*ganache)));
        return wallet;
    }

    // A payment from the stranger, mined; its hash.
    QString payFromStranger(const QString& to, const BigInt& wei) {
        const QString payer = ganache->rpc(QStringLiteral("eth_accounts")).toArray().at(1).toString();
        const QString hash =
            ganache
                ->rpc(
                    QStringLiteral("eth_sendTransaction"),
                    {QJsonObject{{QStringLiteral("from"), payer},
                                 {QStringLiteral("to"), to},
                                 {QStringLiteral("value"),
                                  QStringLiteral("0x") + QString::fromStdString(wei.str(0, std::ios::hex))}}})
                .toString();
        EXPECT_EQ(ganache->receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        return hash;
    }
    // Commits a transaction the wallet made; the node's hash.
    QString commit(const std::shared_ptr<PendingTransaction>& pending) {
        runTask(pending->commit());
        EXPECT_EQ(ganache->receipt(pending->id())[QStringLiteral("status")].toString(),
                  QStringLiteral("0x1"));
        return pending->id();
    }
    BigInt feeOf(const QString& hash) {
        const QJsonObject receipt = ganache->receipt(hash);
        return quantity(receipt[QStringLiteral("gasUsed")]) *
               quantity(receipt[QStringLiteral("effectiveGasPrice")]);
    }

    std::optional<GanacheNode> ganache;
    std::optional<qv::test::GanacheExplorer> explorer;
};

} // namespace

TEST_F(EvmHistoryTest, AnUpdateCycleStoresLabelledRowsOnePerHash) {
    start(1);
    auto& wallet = connected(QStringLiteral("history"));
    runTask(wallet.startSync());
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    const QString self = wallet.walletAddresses().address().toLower();
    const QString usdcAddress = EVMChainWallet::usdcContractAddress(1);
    Erc20Token::Args args;
    args.contractAddress = usdcAddress;
    args.decimal = 6;
    args.symbol = QStringLiteral("USDC");
    args.chainId = 1;
    auto usdc = std::make_shared<Erc20Token>(args);

    // Real sends: a native payment out, the token minted to the wallet (a contract call), another
    // contract call, a token transfer, an approval; from a stranger a payment in and an incoming dust
    // payment.
    const QString nativeOut = commit(runTask(wallet.createTransaction(
        send(wallet, {output(Money(1000, wallet.currency()))}, &EVMChainTransactionPriority::slow()))));
    const qvcommon::Bytes mint =
        qvcommon::abi::encodeCall("mint(address,uint256)", {qvcommon::abi::Value::address(self.toStdString()),
                                                            qvcommon::abi::Value::integer(2500000)});
    const QString minted = commit(runTask(wallet.createCallDataTransaction(
        usdcAddress, QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(mint)),
        Money::zero(wallet.currency()), &EVMChainTransactionPriority::slow(), std::nullopt, std::nullopt,
        false)));
    // A call the labels do not name (a view function, sent as a transaction): no Transfer log.
    const QString interaction = commit(runTask(wallet.createCallDataTransaction(
        usdcAddress, QStringLiteral("0x18160ddd"), Money::zero(wallet.currency()),
        &EVMChainTransactionPriority::slow(), std::nullopt, std::nullopt, false)));
    // The wallet's own USDC row (a built-in token) reads the minted balance.
    runTask(wallet.updateBalance());
    for (const auto& token : wallet.erc20Currencies()) {
        if (token->contractAddress().toLower() == usdcAddress.toLower())
            usdc = token;
    }
    ASSERT_EQ(usdc->tag(), QStringLiteral("ETH"));
    ASSERT_TRUE(wallet.balance.get(usdc));
    EXPECT_EQ((*wallet.balance.get(usdc))->available().amount(), 2500000);
    const QString tokenOut =
        commit(runTask(wallet.createTransaction(std::make_shared<EVMChainTransactionCredentials>(
            QList<OutputInfo>{output(Money(BigInt(1000000), usdc))}, &EVMChainTransactionPriority::slow(),
            usdc))));
    const QString approved =
        commit(runTask(wallet.createApprovalTransaction(Money(BigInt(5), usdc), kRecipient, nullptr, false)));
    const QString paidIn = payFromStranger(self, BigInt("20000000000000"));
    const QString dust = payFromStranger(self, 5);
    // An internal transfer into the wallet under the hash of its own native payment: the incoming side wins.
    explorer->internalTransfers = {QJsonObject{{QStringLiteral("timeStamp"), QStringLiteral("1700000000")},
                                               {QStringLiteral("hash"), nativeOut},
                                               {QStringLiteral("from"), kRecipient.toLower()},
                                               {QStringLiteral("to"), self},
                                               {QStringLiteral("value"), QStringLiteral("7")},
                                               {QStringLiteral("blockNumber"), QStringLiteral("2")}}};

    runTask(wallet.updateTransactionsHistory());
    EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::ready);
    EXPECT_EQ(wallet.historyFailure.get(), std::nullopt);
    EXPECT_FALSE(wallet.historyHasMore.get());
    const auto& rows = wallet.transactionHistory().transactions;
    auto rowOf = [&](const QString& id) {
        const auto found = rows.get(id);
        return found ? std::dynamic_pointer_cast<EVMChainTransactionInfo>(*found) : nullptr;
    };
    ASSERT_EQ(rows.size(), 6u) << "one row per hash, the dust dropped";
    EXPECT_EQ(rowOf(dust), nullptr);
    ASSERT_TRUE(rowOf(nativeOut) && rowOf(minted) && rowOf(interaction) && rowOf(tokenOut) &&
                rowOf(approved) && rowOf(paidIn));
    EXPECT_EQ(rowOf(nativeOut)->direction(), TransactionDirection::incoming);
    EXPECT_EQ(rowOf(nativeOut)->amount().amount(), 7);
    EXPECT_EQ(rowOf(interaction)->evmSignatureName(), QStringLiteral("contractInteraction"));
    EXPECT_EQ(rowOf(interaction)->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(rowOf(approved)->evmSignatureName(), QStringLiteral("approval"));
    EXPECT_EQ(rowOf(paidIn)->direction(), TransactionDirection::incoming);
    EXPECT_EQ(rowOf(paidIn)->amount().amount(), BigInt("20000000000000"));
    EXPECT_EQ(rowOf(paidIn)->evmSignatureName(), QString());
    // Token records from the Transfer logs win over the native records of their calls: the mint brings
    // the token in, the transfer takes it out.
    EXPECT_EQ(rowOf(minted)->direction(), TransactionDirection::incoming);
    EXPECT_EQ(rowOf(minted)->amount().amount(), 2500000);
    EXPECT_EQ(rowOf(minted)->tokenSymbol, QStringLiteral("USDC"));
    EXPECT_EQ(rowOf(tokenOut)->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(rowOf(tokenOut)->amount().amount(), 1000000);
    EXPECT_EQ(rowOf(tokenOut)->tokenSymbol, QStringLiteral("USDC"));
    EXPECT_EQ(rowOf(tokenOut)->fee()->amount(), feeOf(tokenOut));
    EXPECT_EQ(rowOf(interaction)->fee()->amount(), feeOf(interaction));
    EXPECT_EQ(rowOf(interaction)->fee()->currency()->raw(), 8);
    EXPECT_EQ(rowOf(interaction)->height(),
              quantity(ganache->receipt(interaction)[QStringLiteral("blockNumber")]).convert_to<int>());

    // What was stored comes back with the wallet.
    auto& again = reopen(QStringLiteral("history"));
    EXPECT_EQ(again.transactionHistory().transactions.size(), 6u);

    // Deleting a token takes its rows (by its symbol in upper case) out of the history and the file.
    rowOf(approved)->tokenSymbol = QStringLiteral("usdc");
    runTask(wallet.transactionHistory().save());
    Erc20Token::Args lower = args;
    lower.symbol = QStringLiteral("usdc");
    runTask(wallet.removeTokenTransactionsInHistory(Erc20Token(lower)));
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows.contains(tokenOut));
    EXPECT_FALSE(rows.contains(minted));
    EXPECT_TRUE(rows.contains(approved));
    EXPECT_EQ(reopen(QStringLiteral("history")).transactionHistory().transactions.size(), 4u);

    EXPECT_EQ(EVMChainWallet::labelForInput(QStringLiteral("0x"), 0), QString());
    EXPECT_EQ(EVMChainWallet::labelForInput(QStringLiteral("0x095EA7B3"), 5), QStringLiteral("approval"));
    EXPECT_EQ(EVMChainWallet::labelForInput(QStringLiteral("0xa9059cbb00"), 0), QStringLiteral("transfer"));
    EXPECT_EQ(EVMChainWallet::labelForInput(QStringLiteral("0x095ea7"), 0), std::nullopt);
}

TEST_F(EvmHistoryTest, StatusFollowsTheSwitchTheKeyAndAChainSwitch) {
    start(137);
    auto& wallet = connected(QStringLiteral("status"), 137, WalletType::polygon);
    const QString self = wallet.walletAddresses().address().toLower();
    const QString first = payFromStranger(self, BigInt("20000000000000"));
    runTask(wallet.updateTransactionsHistory());
    ASSERT_EQ(wallet.transactionHistory().transactions.keys(), std::vector<QString>{first});

    // The chain's explorer switched off: disabled, nothing asked.
    wallet.preferenceReader = [](const QString& key) -> std::optional<bool> {
        return key == QStringLiteral("use_polygonscan") ? std::optional<bool>(false) : std::nullopt;
    };
    const size_t asked = explorer->targets.size();
    runTask(wallet.updateTransactionsHistory());
    EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::disabled);
    EXPECT_TRUE(runTask(wallet.fetchTransactions()).empty());
    EXPECT_EQ(explorer->targets.size(), asked);
    wallet.preferenceReader = nullptr;

    // Each failure of the explorer: unavailable with its kind, and the stored rows stay.
    struct Case {
        int status;
        QByteArray body;
        EvmHistoryFailure failure;
    };
    const QByteArray notOk = R"({"status":"0","message":"NOTOK","result":)";
    for (const Case& c :
         {Case{403, "", EvmHistoryFailure::accessDenied}, Case{429, "", EvmHistoryFailure::rateLimited},
          Case{503, "", EvmHistoryFailure::unavailable},
          Case{200, notOk + R"("Max rate limit reached"})", EvmHistoryFailure::rateLimited},
          Case{200, notOk + R"("Invalid API Key"})", EvmHistoryFailure::accessDenied}}) {
        SCOPED_TRACE(c.status);
        explorer->failure = qv::test::GanacheExplorer::Failure{c.status, c.body};
        runTask(wallet.updateTransactionsHistory());
        EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::unavailable);
        EXPECT_EQ(wallet.historyFailure.get(), c.failure);
        EXPECT_EQ(wallet.transactionHistory().transactions.size(), 1u);
    }
    explorer->failure.reset();

    // No key: unavailable, notConfigured, nothing asked.
    EvmEndpoints endpoints = EvmEndpoints::current();
    endpoints.explorerKey.clear();
    EvmEndpoints::replace(endpoints);
    const size_t before = explorer->targets.size();
    runTask(wallet.updateTransactionsHistory());
    EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::unavailable);
    EXPECT_EQ(wallet.historyFailure.get(), EvmHistoryFailure::notConfigured);
    EXPECT_EQ(explorer->targets.size(), before);
    endpoints.explorerKey = explorer->key();
    EvmEndpoints::replace(endpoints);

    // A chain switch while the explorer is slow: the answer is dropped and the new chain's status kept.
    const QString second = payFromStranger(self, BigInt("30000000000000"));
    explorer->hold = true;
    bool done = false;
    [](EVMChainWallet& w, bool& finished) -> QCoro::Task<void> {
        co_await w.updateTransactionsHistory();
        finished = true;
    }(wallet, done);
    ASSERT_TRUE(test::waitUntil([&] { return explorer->heldCount() > 0; }));
    reactive::runInAction([&] {
        wallet.selectedChainId.set(8453);
        wallet.historyStatus.set(EvmHistoryStatus::idle);
    });
    explorer->hold = false;
    explorer->release();
    ASSERT_TRUE(test::waitUntil([&] {
        explorer->release();
        return done;
    }));
    EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::idle);
    EXPECT_FALSE(wallet.transactionHistory().transactions.contains(second));
}

// The sync reads the history and the fee estimates at the same time: the estimates are in while the
// explorer still holds its answer, and the sync counts only once both are done.
TEST_F(EvmHistoryTest, SyncEstimatesFeesWhileTheHistoryIsRead) {
    start(1);
    auto& wallet = connected(QStringLiteral("together"));
    ASSERT_FALSE(wallet.nativeTxEstimatedFee.get());
    explorer->hold = true;
    bool done = false;
    [](EVMChainWallet& w, bool& finished) -> QCoro::Task<void> {
        co_await w.startSync();
        finished = true;
    }(wallet, done);
    ASSERT_TRUE(test::waitUntil([&] {
        return explorer->heldCount() > 0 && wallet.nativeTxEstimatedFee.get();
    })) << "the fee estimates waited for the history";
    EXPECT_FALSE(done);
    EXPECT_FALSE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    explorer->hold = false;
    ASSERT_TRUE(test::waitUntil([&] {
        explorer->release();
        return done;
    }));
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    EXPECT_EQ(wallet.historyStatus.get(), EvmHistoryStatus::ready);
}

namespace {

// Where the tests place the fixture token as a token the user adds (no built-in row has it).
const QString kAddedToken = QStringLiteral("0x00000000000000000000000000000000000c0de1");

void mintTo(GanacheNode& ganache, const QString& contract, const QString& owner, int amount) {
    const qvcommon::Bytes mint = qvcommon::abi::encodeCall(
        "mint(address,uint256)",
        {qvcommon::abi::Value::address(owner.toStdString()), qvcommon::abi::Value::integer(amount)});
    ganache.rpc(QStringLiteral("eth_sendTransaction"),
                {QJsonObject{{QStringLiteral("from"), owner.toLower()},
                             {QStringLiteral("to"), contract},
                             {QStringLiteral("data"),
                              QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(mint))}}});
}

std::optional<BigInt> tokenBalance(EVMChainWallet& wallet, const QString& contract) {
    for (const auto& [key, entry] : wallet.balance.entries()) {
        auto token = std::dynamic_pointer_cast<const Erc20Token>(key);
        if (token && token->contractAddress().toLower() == contract.toLower())
            return entry->available().amount();
    }
    return std::nullopt;
}

std::shared_ptr<Erc20Token> storedToken(const QString& walletName, int chainId, const QString& contract) {
    for (const auto& token : Erc20Token::getAllForWallet(walletName, chainId)) {
        if (token->contractAddress() == contract.toLower())
            return token;
    }
    return nullptr;
}

std::shared_ptr<Erc20Token> tokenOf(const QString& symbol, const QString& name, const QString& contract,
                                    bool enabled = true, std::optional<QString> tag = std::nullopt) {
    Erc20Token::Args args;
    args.contractAddress = contract;
    args.decimal = 6;
    args.name = name;
    args.symbol = symbol;
    args.enabled = enabled;
    args.tag = std::move(tag);
    return std::make_shared<Erc20Token>(args);
}

} // namespace

TEST_F(EvmWalletTest, TokensAreAddedRefreshedDisabledAndDeletedOnANode) {
    auto ganache = std::make_unique<GanacheNode>(funded(1));
    placeUsdc(*ganache, 1);
    ganache->rpc(QStringLiteral("evm_setAccountCode"), {kAddedToken, fixtureTokenCode()});
    auto& wallet = make(QStringLiteral("tokens"), {std::nullopt, kKey, std::nullopt});
    const QString owner = wallet.walletAddresses().address();

    // The chain's built-in tokens are stored and cached from the start.
    EXPECT_EQ(wallet.erc20Currencies().size(), 12);
    EXPECT_EQ(Erc20Token::getAllForWallet(QStringLiteral("tokens"), 1).size(), 12);
    EXPECT_TRUE(storedToken(QStringLiteral("tokens"), 1, EVMChainWallet::usdcContractAddress(1))->enabled());

    runTask(wallet.connectToNode(nodeOf(*ganache)));
    mintTo(*ganache, kAddedToken, owner, 4200000);

    // Added from its contract's own texts: a USDC that is not the chain's is marked and shows no icon.
    const auto described = runTask(wallet.getErc20Token(kAddedToken));
    ASSERT_NE(described, nullptr);
    const auto impostor = runTask(wallet.addErc20Token(described));
    EXPECT_TRUE(impostor->isPotentialScam());
    EXPECT_FALSE(impostor->iconPath());
    EXPECT_EQ(tokenBalance(wallet, kAddedToken), 4200000);
    ASSERT_NE(storedToken(QStringLiteral("tokens"), 1, kAddedToken), nullptr);
    EXPECT_TRUE(storedToken(QStringLiteral("tokens"), 1, kAddedToken)->isPotentialScam());

    // Updated under a name and symbol of its own: unmarked, the chain's tag, one cached entry.
    const auto added =
        runTask(wallet.addErc20Token(tokenOf(QStringLiteral("FIX"), QStringLiteral("Fixture"), kAddedToken)));
    EXPECT_FALSE(added->isPotentialScam());
    EXPECT_EQ(added->tag(), QStringLiteral("ETH"));
    EXPECT_EQ(added->walletName(), QStringLiteral("tokens"));
    EXPECT_EQ(wallet.erc20Currencies().size(), 13);
    EXPECT_EQ(storedToken(QStringLiteral("tokens"), 1, kAddedToken)->symbol(), QStringLiteral("FIX"));

    // Every balance update reads the enabled tokens; those without code keep no entry.
    mintTo(*ganache, kAddedToken, owner, 800000);
    runTask(wallet.updateBalance());
    EXPECT_EQ(tokenBalance(wallet, kAddedToken), 5000000);
    EXPECT_EQ(tokenBalance(wallet, EVMChainWallet::usdcContractAddress(1)), 0);
    EXPECT_FALSE(tokenBalance(wallet, QStringLiteral("0xdac17f958d2ee523a2206206994597c13d831ec7")));

    // A contract without code cannot be added; nothing is stored.
    const QString empty = QStringLiteral("0x00000000000000000000000000000000000000ee");
    try {
        runTask(wallet.addErc20Token(tokenOf(QStringLiteral("NONE"), QStringLiteral("None"), empty)));
        ADD_FAILURE() << "a token without a contract was added";
    } catch (const BadCurrencyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid token contract for this network."));
    }
    EXPECT_EQ(storedToken(QStringLiteral("tokens"), 1, empty), nullptr);

    // A token tagged for another chain goes at the next update.
    runTask(wallet.addErc20Token(tokenOf(QStringLiteral("PX"), QStringLiteral("Polygon thing"),
                                         QStringLiteral("0x00000000000000000000000000000000000000bb"), false,
                                         QStringLiteral("POL"))));
    EXPECT_EQ(wallet.erc20Currencies().size(), 14);
    runTask(wallet.updateBalance());
    EXPECT_EQ(wallet.erc20Currencies().size(), 13);
    EXPECT_EQ(storedToken(QStringLiteral("tokens"), 1,
                          QStringLiteral("0x00000000000000000000000000000000000000bb")),
              nullptr);

    // Disabled: its balance entry goes, its row stays.
    Erc20Token::Changes off;
    off.enabled = false;
    runTask(wallet.addErc20Token(added->copyWith(off)));
    EXPECT_FALSE(tokenBalance(wallet, kAddedToken));
    ASSERT_NE(storedToken(QStringLiteral("tokens"), 1, kAddedToken), nullptr);
    EXPECT_FALSE(storedToken(QStringLiteral("tokens"), 1, kAddedToken)->enabled());
    runTask(wallet.updateBalance());
    EXPECT_FALSE(tokenBalance(wallet, kAddedToken));

    // Deleted: row, cache entry and the history rows of its symbol go; other rows stay.
    auto fixRow = row(QStringLiteral("0xf1"), 1, TransactionDirection::incoming);
    fixRow->tokenSymbol = QStringLiteral("FIX");
    wallet.transactionHistory().addOne(fixRow);
    wallet.transactionHistory().addOne(row(QStringLiteral("0xf2"), 1, TransactionDirection::incoming));
    runTask(wallet.deleteErc20Token(added, false));
    EXPECT_EQ(storedToken(QStringLiteral("tokens"), 1, kAddedToken), nullptr);
    EXPECT_EQ(wallet.erc20Currencies().size(), 12);
    EXPECT_FALSE(wallet.transactionHistory().transactions.get(QStringLiteral("0xf1")));
    EXPECT_TRUE(wallet.transactionHistory().transactions.get(QStringLiteral("0xf2")));

    // With the node gone, the balances read before stay.
    mintTo(*ganache, EVMChainWallet::usdcContractAddress(1), owner, 1234);
    runTask(wallet.updateBalance());
    EXPECT_EQ(tokenBalance(wallet, EVMChainWallet::usdcContractAddress(1)), 1234);
    ganache.reset();
    runTask(wallet.updateBalance());
    EXPECT_EQ(tokenBalance(wallet, EVMChainWallet::usdcContractAddress(1)), 1234);

    // Reopened, the stored rows come back with their flags; a built-in token keeps only its switch.
    Erc20Token::Changes usdcOff;
    usdcOff.enabled = false;
    storedToken(QStringLiteral("tokens"), 1, EVMChainWallet::usdcContractAddress(1))
        ->copyWith(usdcOff)
        ->save();
    auto& again = reopen(QStringLiteral("tokens"));
    EXPECT_EQ(again.erc20Currencies().size(), 12);
    EXPECT_FALSE(storedToken(QStringLiteral("tokens"), 1, EVMChainWallet::usdcContractAddress(1))->enabled());
}

TEST_F(EvmWalletTest, StoredTokensAreRescannedOncePerWalletName) {
    std::map<QString, bool> preferences;
    auto stored = [&](const QString& symbol, const QString& name, const QString& contract, bool scam) {
        Erc20Token::Args args;
        args.contractAddress = contract;
        args.decimal = 6;
        args.name = name;
        args.symbol = symbol;
        args.chainId = 1;
        args.enabled = false;
        args.isPotentialScam = scam;
        args.iconPath = QStringLiteral("assets/images/lure.png");
        args.tag = QStringLiteral("ETH");
        args.walletName = QStringLiteral("rescan");
        Erc20Token(args).save();
    };
    const QString lure = QStringLiteral("0x00000000000000000000000000000000000000c1");
    const QString cleared = QStringLiteral("0x00000000000000000000000000000000000000c2");
    stored(QStringLiteral("FREE"), QStringLiteral("Claim your reward"), lure, false);
    stored(QStringLiteral("USDC"), QStringLiteral("USD Coin"), cleared, false);
    stored(QStringLiteral("PLAIN"), QStringLiteral("Plain token"),
           QStringLiteral("0x00000000000000000000000000000000000000c3"), true);
    auto open = [&] {
        auto wallet = std::make_unique<EVMChainWallet>(info(QStringLiteral("rescan")),
                                                       EVMChainWallet::Keys{std::nullopt, kKey, std::nullopt},
                                                       QStringLiteral("pw"), files, 1);
        wallet->preferenceReader = [&](const QString& key) -> std::optional<bool> {
            auto it = preferences.find(key);
            return it == preferences.end() ? std::nullopt : std::optional<bool>(it->second);
        };
        wallet->preferenceWriter = [&](const QString& key, bool value) { preferences[key] = value; };
        runTask(wallet->init());
        m_wallets.push_back(std::move(wallet));
    };
    open();
    EXPECT_EQ(preferences[QStringLiteral("evm_scam_check_v2_done_rescan")], true);
    const auto flagged = storedToken(QStringLiteral("rescan"), 1, lure);
    EXPECT_TRUE(flagged->isPotentialScam());
    EXPECT_FALSE(flagged->iconPath());
    EXPECT_TRUE(storedToken(QStringLiteral("rescan"), 1, cleared)->isPotentialScam());
    const auto plain = storedToken(QStringLiteral("rescan"), 1,
                                   QStringLiteral("0x00000000000000000000000000000000000000c3"));
    EXPECT_FALSE(plain->isPotentialScam());
    EXPECT_EQ(plain->iconPath(), QStringLiteral("assets/images/lure.png"));

    // Done once: a row changed later is not looked at again under this name.
    stored(QStringLiteral("FREE2"), QStringLiteral("Airdrop claim"),
           QStringLiteral("0x00000000000000000000000000000000000000c4"), false);
    open();
    EXPECT_FALSE(
        storedToken(QStringLiteral("rescan"), 1, QStringLiteral("0x00000000000000000000000000000000000000c4"))
            ->isPotentialScam());
}

namespace {

// Wallet tests with the token API on loopback: its key set, so that each test decides what it asks.
class EvmDiscoveryTest : public EvmWalletTest {
protected:
    void SetUp() override {
        EvmWalletTest::SetUp();
        EvmEndpoints local = EvmEndpoints::current();
        local.tokenApiHost = api.host();
        local.tokenApiKey = api.key();
        local.kvnContract = QStringLiteral("0x00000000000000000000000000000000000c0de2");
        EvmEndpoints::replace(local);
    }

    void hold(const QString& chain, const QString& owner, const QString& contract, const QString& symbol,
              const QString& name = QStringLiteral("Held")) {
        api.holdings[{chain, owner.toLower()}].append(
            test::FakeTokenApi::holding(contract, symbol, name, 18, QStringLiteral("1000"), 1.0, 5.0, true));
    }

    static void disable(EVMChainWallet& wallet, const QString& contract) {
        for (const auto& token : wallet.erc20Currencies()) {
            if (token->contractAddress() == contract.toLower()) {
                Erc20Token::Changes off;
                off.enabled = false;
                runTask(wallet.addErc20Token(token->copyWith(off)));
                return;
            }
        }
        ADD_FAILURE() << "no such token";
    }

    test::FakeTokenApi api{QStringLiteral("token-key")};
};

const QString kWeth = QStringLiteral("0xc02aaa39b223fe8d0a0e5c4f27ead9083c756cc2");
const QString kEthUsdc = QStringLiteral("0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48");
const QString kWbnb = QStringLiteral("0xbb4cdb9cbd36b01bd1cbaebf2de08d9173bc095c");
const QString kNewToken = QStringLiteral("0x00000000000000000000000000000000000d15c0");

} // namespace

// Held built-in tokens that are off are switched on (on BNB Smart Chain only those on by default); tokens
// the wallet lacks come back unstored, with the API's values.
TEST_F(EvmDiscoveryTest, ReEnablesHeldBuiltInTokensAndReportsTheNewOnes) {
    auto ganache = std::make_unique<GanacheNode>(funded(1));
    ganache->rpc(QStringLiteral("evm_setAccountCode"), {kWeth, fixtureTokenCode()});
    auto& wallet = make(QStringLiteral("found"), {std::nullopt, kKey, std::nullopt});
    runTask(wallet.connectToNode(nodeOf(*ganache)));
    const QString owner = wallet.walletAddresses().address();
    mintTo(*ganache, kWeth, owner, 777);
    EXPECT_FALSE(storedToken(QStringLiteral("found"), 1, kWeth)->enabled());

    hold(QStringLiteral("eth"), owner, kWeth, QStringLiteral("WETH"));
    hold(QStringLiteral("eth"), owner, kEthUsdc, QStringLiteral("USDC"));
    api.holdings[{QStringLiteral("eth"), owner.toLower()}].append(test::FakeTokenApi::holding(
        kNewToken.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")), QStringLiteral("NEW"),
        QStringLiteral("New Token"), 8, QStringLiteral("5"), std::nullopt, std::nullopt, false, true));
    const MoralisDiscoveryResult result = runTask(wallet.discoverTokensFromMoralis());
    ASSERT_EQ(result.tokens.size(), 1);
    const DiscoveredToken& found = result.tokens[0];
    EXPECT_EQ(found.token->contractAddress(), kNewToken);
    EXPECT_EQ(found.token->symbol(), QStringLiteral("NEW"));
    EXPECT_EQ(found.token->decimal(), 8);
    EXPECT_EQ(found.token->tag(), QStringLiteral("ETH"));
    EXPECT_TRUE(found.token->isPotentialScam());
    EXPECT_FALSE(found.verifiedContract);
    EXPECT_FALSE(found.usdPrice);
    EXPECT_EQ(storedToken(QStringLiteral("found"), 1, kNewToken), nullptr);
    // WETH is on, stored and read.
    EXPECT_TRUE(storedToken(QStringLiteral("found"), 1, kWeth)->enabled());
    EXPECT_EQ(tokenBalance(wallet, kWeth), 777);
    EXPECT_EQ(wallet.erc20Currencies().size(), 12);

    // A failing API, or none configured, finds nothing and sends nothing more.
    api.failure = test::FakeTokenApi::Failure{500, "{}"};
    EXPECT_TRUE(runTask(wallet.discoverTokensFromMoralis()).tokens.isEmpty());
    api.failure.reset();
    const std::size_t asked = api.requests.size();
    EvmEndpoints keyless = EvmEndpoints::current();
    keyless.tokenApiKey.clear();
    EvmEndpoints::replace(keyless);
    EXPECT_TRUE(runTask(wallet.discoverTokensFromMoralis()).tokens.isEmpty());
    EXPECT_EQ(api.requests.size(), asked);
}

TEST_F(EvmDiscoveryTest, OnBnbSmartChainOnlyTokensOnByDefaultAreReEnabled) {
    auto ganache = std::make_unique<GanacheNode>(funded(56));
    const QString kvn = EvmEndpoints::current().kvnContract;
    ganache->rpc(QStringLiteral("evm_setAccountCode"), {kvn, fixtureTokenCode()});
    auto& wallet = make(QStringLiteral("bnb"), {std::nullopt, kKey, std::nullopt}, 56, WalletType::bsc);
    runTask(wallet.connectToNode(nodeOf(*ganache)));
    const QString owner = wallet.walletAddresses().address();
    ASSERT_TRUE(storedToken(QStringLiteral("bnb"), 56, kvn));
    disable(wallet, kvn);
    EXPECT_FALSE(storedToken(QStringLiteral("bnb"), 56, kvn)->enabled());

    hold(QStringLiteral("bsc"), owner, kvn, QStringLiteral("KVN"));
    hold(QStringLiteral("bsc"), owner, kWbnb, QStringLiteral("WBNB"));
    EXPECT_TRUE(runTask(wallet.discoverTokensFromMoralis()).tokens.isEmpty());
    EXPECT_TRUE(storedToken(QStringLiteral("bnb"), 56, kvn)->enabled());
    EXPECT_EQ(tokenBalance(wallet, kvn), 0);
    EXPECT_FALSE(storedToken(QStringLiteral("bnb"), 56, kWbnb)->enabled());
    EXPECT_EQ(QUrlQuery(QUrl(QString::fromUtf8(api.requests.back().target)))
                  .queryItemValue(QStringLiteral("chain")),
              QStringLiteral("bsc"));
}
