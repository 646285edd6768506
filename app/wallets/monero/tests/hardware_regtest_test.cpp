// A view-only wallet of ours that spends through its signers, on a regtest chain: the air-gapped companion
// (a full wallet of ours of the same seed, driven through the library's exports) and a software Trezor
// (monero-wallet-rpc restored from the same seed, whose signed key images are sealed as the device seals
// them and whose signed payment the wallet submits).

#include "monero_engine_fixture.h"

#include "core/output_info.h"
#include "core/pending_transaction.h"
#include "core/sync_status.h"
#include "core/transaction_priority.h"
#include "monero_regtest.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sodium.h>

#include <stdexcept>

using namespace qv;
using namespace qv::monero;
using nlohmann::json;

namespace {

constexpr std::uint64_t kOneXmr = 1000000000000u;
constexpr const char* kViewKey = "8a94b2cde27a05859995f4a3ca0c784eec5fc43a51b9adcb222206d926fd250d";
constexpr const char* kOtherAddress =
    "47xu3gQpF569au9C2ajo5SSMrWji6xnoE5vhr94EzFRaKAGw6hEGFXYAwVADKuRpzsjiU1PtmaVgcjUJF89ghGPhUXkndHc";

QString hex(const unsigned char* data, std::size_t size) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).toHex());
}

// A Trezor whose keys are those of a full wallet of the same seed: it reads that wallet's signed key images
// and seals each (key image, signature) under a fresh key and nonce, and signs a payment by having that
// wallet make the same payment.
class SoftwareTrezor : public TrezorMonero {
public:
    explicit SoftwareTrezor(const qv::test::MoneroWalletRpc& full) : m_full(full) {}

    QCoro::Task<MoneroWatchCredentials> getWatchCredentials() override {
        co_return MoneroWatchCredentials{QString::fromLatin1(kViewKey),
                                         QString::fromLatin1(monero_engine_test::kAddress)};
    }
    QCoro::Task<MoneroKeyImageResponse> syncKeyImages(std::vector<MoneroKeyImageTxData> entries) override {
        requested = entries;
        const json images = m_full.rpc("export_key_images", {{"all", true}})["signed_key_images"];
        if (images.size() != entries.size())
            throw std::runtime_error("the device knows another number of outputs");
        unsigned char key[32];
        randombytes_buf(key, sizeof key);
        MoneroKeyImageResponse response;
        for (const json& image : images) {
            const QByteArray plain = QByteArray::fromHex(QByteArray::fromStdString(
                image["key_image"].get<std::string>() + image["signature"].get<std::string>()));
            if (plain.size() != 96)
                throw std::runtime_error("a key image and signature of another size");
            unsigned char iv[12];
            randombytes_buf(iv, sizeof iv);
            unsigned char sealed[96 + crypto_aead_chacha20poly1305_ietf_ABYTES];
            unsigned long long length = 0;
            crypto_aead_chacha20poly1305_ietf_encrypt(
                sealed, &length, reinterpret_cast<const unsigned char*>(plain.constData()), 96, nullptr, 0,
                nullptr, iv, key);
            response.keyImages.push_back({hex(iv, sizeof iv), hex(sealed, length)});
        }
        response.signature = hex(key, sizeof key);
        co_return response;
    }
    QCoro::Task<QString> signTransaction(QJsonObject commit) override {
        this->commit = commit;
        // The payments of the commit, its change to the wallet itself left out.
        const QJsonObject data = commit.value(QStringLiteral("tsx_data")).toObject();
        const QJsonValue change =
            data.value(QStringLiteral("change_dts")).toObject().value(QStringLiteral("addr"));
        json destinations = json::array();
        for (const QJsonValue& value : data.value(QStringLiteral("outputs")).toArray()) {
            const QJsonObject output = value.toObject();
            if (output.value(QStringLiteral("addr")) == change)
                continue;
            const std::string address = output.value(QStringLiteral("original")).toString().toStdString();
            const auto amount =
                static_cast<std::uint64_t>(output.value(QStringLiteral("amount")).toInteger());
            if (address.empty() || amount == 0)
                throw std::runtime_error("a payment of the commit names no address or amount");
            destinations.push_back({{"amount", amount}, {"address", address}});
        }
        if (destinations.empty())
            throw std::runtime_error("the commit pays nobody");
        const json made = m_full.rpc(
            "transfer", {{"destinations", destinations}, {"do_not_relay", true}, {"get_tx_hex", true}});
        signedHash = made["tx_hash"].get<std::string>();
        co_return QString::fromStdString(made["tx_blob"].get<std::string>());
    }

    std::vector<MoneroKeyImageTxData> requested;
    QJsonObject commit;
    std::string signedHash;

private:
    const qv::test::MoneroWalletRpc& m_full;
};

class MoneroHardwareRegtest : public monero_engine_test::MoneroEngineTest {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        MoneroEngineTest::SetUp();
        ASSERT_TRUE(m_nodeDir.isValid());
        m_node = std::make_unique<qv::test::MoneroRegtest>(m_nodeDir.path().toStdString(), true);
        ASSERT_TRUE(m_node->started()) << m_node->error();
    }
    void TearDown() override {
        m_engine.reset();
        MoneroEngineTest::TearDown();
        m_node.reset();
    }

    void* viewOnlyWallet(const QString& name, std::optional<HardwareWalletType> device = std::nullopt) {
        QDir().mkpath(pathForWalletDir(name, WalletType::monero));
        const QByteArray path = pathForWallet(name, WalletType::monero).toUtf8();
        void* wallet = adopt(DRAZMEL(MONERO_WalletManager_createWalletFromKeys)(
                                 walletManager(), path.constData(), "pw", "English", 0, 0,
                                 monero_engine_test::kAddress, kViewKey, "", 1),
                             name);
        auto record = info(name, true);
        record->hardwareWalletType = device;
        m_engine = std::make_unique<MoneroWallet>(record, nullptr, QStringLiteral("pw"),
                                                  std::make_shared<DerivationInfo>());
        return wallet;
    }
    // One XMR to the other address, built by the engine; the wallet was scanned to the tip through the
    // library, so the engine is told it is synced.
    std::shared_ptr<PendingTransaction> buildPayment() {
        m_engine->syncStatus.set(std::make_shared<SyncedSyncStatus>());
        auto credentials = std::make_shared<MoneroTransactionCreationCredentials>();
        credentials->outputs.push_back(OutputInfo{
            xmr(kOneXmr), QString::fromLatin1(kOtherAddress), std::nullopt, false, false, std::nullopt, {}});
        credentials->priority = &MoneroTransactionPriority::slow();
        return qv::test::runTask(m_engine->createTransaction(credentials));
    }
    // Scans the chain to its tip through a trusted daemon (key images are imported only through one).
    bool synchronise(void* wallet) {
        const std::uint64_t tip = m_node->rpc("get_block_count")["count"];
        const std::string daemon = m_node->rpcAddress();
        DRAZMEL(MONERO_Wallet_setRecoveringFromSeed)(wallet, true);
        if (!DRAZMEL(MONERO_Wallet_init)(wallet, daemon.c_str(), 0, "", "", false, false, ""))
            return false;
        DRAZMEL(MONERO_Wallet_setTrustedDaemon)(wallet, true);
        DRAZMEL(MONERO_Wallet_setAutoRefreshInterval)(wallet, 50);
        DRAZMEL(MONERO_Wallet_startRefresh)(wallet);
        const bool done = qv::test::waitUntil(
            [&] {
                return DRAZMEL(MONERO_Wallet_synchronized)(wallet) &&
                       DRAZMEL(MONERO_Wallet_blockChainHeight)(wallet) >= tip;
            },
            180000);
        DRAZMEL(MONERO_Wallet_pauseRefresh)(wallet);
        return done;
    }
    std::string onlyPoolTransaction() {
        const json pool = m_node->call("/get_transaction_pool");
        if (!pool.contains("transactions") || pool["transactions"].size() != 1)
            return {};
        return pool["transactions"][0]["id_hash"];
    }
    // The engine's pending transaction over a payment the library built.
    std::shared_ptr<PendingMoneroTransaction> pendingOf(void* pending) {
        PendingTransactionDescription description;
        description.amount = DRAZMEL(MONERO_PendingTransaction_amount)(pending);
        description.fee = DRAZMEL(MONERO_PendingTransaction_fee)(pending);
        description.hash = takeText(DRAZMEL(MONERO_PendingTransaction_txid)(pending, ""));
        description.pointerAddress = handleValue(pending);
        description.txCount = DRAZMEL(MONERO_PendingTransaction_txCount)(pending);
        return std::make_shared<PendingMoneroTransaction>(description, m_engine.get());
    }
    // One XMR to the other address, built by the library from the wallet's own outputs.
    static void* oneXmrPayment(void* wallet) {
        void* pending =
            DRAZMEL(MONERO_Wallet_createTransaction)(wallet, kOtherAddress, "", kOneXmr, 15, 1, 0, "", "");
        EXPECT_EQ(DRAZMEL(MONERO_PendingTransaction_status)(pending), 0)
            << takeText(DRAZMEL(MONERO_PendingTransaction_errorString)(pending)).toStdString();
        return pending;
    }
    static Money xmr(std::uint64_t piconero) {
        return Money::fromInt(BigInt(piconero), walletTypeToCryptoCurrency(WalletType::monero));
    }

    QTemporaryDir m_nodeDir;
    std::unique_ptr<qv::test::MoneroRegtest> m_node;
    std::unique_ptr<MoneroWallet> m_engine;
};

TEST_F(MoneroHardwareRegtest, AViewOnlyWalletPaysThroughTheAirGappedSignerByURText) {
    void* full = restoreWallet(QStringLiteral("signer"), monero_engine_test::kWords, 0);
    void* view = viewOnlyWallet(QStringLiteral("watch"));
    ASSERT_EQ(currentWallet(), view);
    for (void* wallet : {full, view})
        ASSERT_TRUE(synchronise(wallet));
    EXPECT_TRUE(m_engine->needExportOutputs(xmr(kOneXmr)));
    EXPECT_TRUE(m_engine->hasUnknownKeyImages());

    const QList<QPair<QString, QString>> outputs = m_engine->exportOutputsUR();
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].first, QStringLiteral("Outputs (partial)"));
    EXPECT_EQ(outputs[1].first, QStringLiteral("Outputs (all)"));
    for (const auto& [name, text] : outputs) {
        EXPECT_TRUE(text.startsWith(QLatin1Char('\n'))) << name.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ur:xmr-output/"))) << name.toStdString();
    }
    const QByteArray allOutputs = outputs[1].second.toUtf8();
    ASSERT_TRUE(DRAZMEL(MONERO_Wallet_importOutputsUR)(full, allOutputs.constData()))
        << walletErrorString(full).toStdString();
    const QString keyImages = takeText(DRAZMEL(MONERO_Wallet_exportKeyImagesUR)(full, 130, true));
    ASSERT_TRUE(keyImages.contains(QStringLiteral("ur:xmr-keyimage/")));

    // An unfinished text is the wallet's refusal, in words.
    const QString firstPart = keyImages.section(QLatin1Char('\n'), 1, 1);
    if (QStringLiteral("\n") + firstPart != keyImages) {
        try {
            m_engine->importKeyImagesUR(QStringLiteral("\n") + firstPart);
            ADD_FAILURE() << "an unfinished text was imported";
        } catch (const KeyImageException& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("unable to import key images: file ended but ur didn't complete"));
        }
    }
    EXPECT_TRUE(m_engine->importKeyImagesUR(keyImages));
    EXPECT_FALSE(m_engine->needExportOutputs(xmr(kOneXmr)));
    // More than the wallet holds still needs the signer's view.
    EXPECT_TRUE(m_engine->needExportOutputs(xmr(DRAZMEL(MONERO_Wallet_viewOnlyBalance)(view, 0) + 1)));

    const std::shared_ptr<PendingTransaction> pending = buildPayment();
    EXPECT_TRUE(pending->shouldCommitUR());
    const QMap<QString, QString> forSigner = qv::test::runTask(pending->commitUR());
    ASSERT_EQ(forSigner.size(), 1);
    const QString unsignedText = forSigner.first();
    ASSERT_TRUE(unsignedText.contains(QStringLiteral("ur:xmr-txunsigned/"))) << unsignedText.toStdString();
    const QByteArray unsignedInput = unsignedText.toUtf8();
    void* loaded = DRAZMEL(MONERO_Wallet_loadUnsignedTxUR)(full, unsignedInput.constData());
    ASSERT_EQ(DRAZMEL(MONERO_UnsignedTransaction_status)(loaded), 0)
        << takeText(DRAZMEL(MONERO_UnsignedTransaction_errorString)(loaded)).toStdString();
    const QString signedText = takeText(DRAZMEL(MONERO_UnsignedTransaction_signUR)(loaded, 120));
    ASSERT_TRUE(signedText.contains(QStringLiteral("ur:xmr-txsigned/")));

    try {
        m_engine->submitTransactionUR(keyImages);
        ADD_FAILURE() << "key images were submitted as a transaction";
    } catch (const MoneroTransactionCreationException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("unable to broadcast signed transaction: ")))
            << e.message().toStdString();
        EXPECT_GT(e.message().size(), 40);
    }
    EXPECT_EQ(onlyPoolTransaction(), std::string());
    ASSERT_TRUE(m_engine->submitTransactionUR(signedText));
    const std::string txid = onlyPoolTransaction();
    ASSERT_EQ(txid.size(), 64u);
    EXPECT_TRUE(m_node->mineTransaction(txid, kOtherAddress));
}

TEST_F(MoneroHardwareRegtest, ASoftwareTrezorsKeyImagesMakeTheSpentStateRightAndItsSignedPaymentIsMined) {
    // A spend by the same seed elsewhere, mined: the view-only wallet cannot see it by itself.
    qv::test::MoneroWalletRpc full(m_nodeDir.path().toStdString(), m_node->rpcAddress());
    ASSERT_TRUE(full.started()) << full.error();
    full.rpc("restore_deterministic_wallet", {{"filename", "trezor"},
                                              {"password", ""},
                                              {"seed", monero_engine_test::kWords},
                                              {"restore_height", 0}});
    full.rpc("refresh", {{"start_height", 0}});
    const std::string spend = full.rpc(
        "transfer", {{"destinations", {{{"amount", kOneXmr}, {"address", kOtherAddress}}}}})["tx_hash"];
    ASSERT_TRUE(m_node->mineTransaction(spend, kOtherAddress));
    full.rpc("refresh");
    const std::uint64_t fullBalance = full.rpc("get_balance", {{"account_index", 0}})["balance"];

    void* view = viewOnlyWallet(QStringLiteral("trezor"), HardwareWalletType::trezor);
    ASSERT_TRUE(synchronise(view));
    // The library writes a device commit only while no output has been handed out and no key image
    // imported, so the payment is built before the sync.
    void* pending = oneXmrPayment(view);
    const QString commit = takeText(DRAZMEL(MONERO_PendingTransaction_commitTrezor)(pending, 0));
    ASSERT_EQ(DRAZMEL(MONERO_PendingTransaction_status)(pending), 0)
        << takeText(DRAZMEL(MONERO_PendingTransaction_errorString)(pending)).toStdString();
    EXPECT_NE(DRAZMEL(MONERO_Wallet_balance)(view, 0), fullBalance) << "the spend is not seen yet";
    EXPECT_TRUE(m_engine->hasUnknownKeyImages());

    auto device = std::make_shared<SoftwareTrezor>(full);
    m_engine->setHardwareWalletService(std::make_shared<MoneroTrezorService>(device));
    qv::test::runTask(m_engine->syncTrezor());
    ASSERT_FALSE(device->requested.empty());
    for (const MoneroKeyImageTxData& entry : device->requested) {
        EXPECT_EQ(entry.outKey.size(), 64);
        EXPECT_EQ(entry.txPubKey.size(), 64);
        EXPECT_EQ(entry.subAddrMajor, 0u);
    }
    EXPECT_FALSE(m_engine->hasUnknownKeyImages());
    EXPECT_EQ(DRAZMEL(MONERO_Wallet_balance)(view, 0), fullBalance);

    // A device answer the library cannot open is its refusal, in its words.
    class SpoiledTrezor : public SoftwareTrezor {
    public:
        using SoftwareTrezor::SoftwareTrezor;
        QCoro::Task<MoneroKeyImageResponse>
        syncKeyImages(std::vector<MoneroKeyImageTxData> entries) override {
            auto sync = SoftwareTrezor::syncKeyImages(std::move(entries));
            MoneroKeyImageResponse response = co_await sync;
            response.keyImages.back().iv = QStringLiteral("00");
            co_return response;
        }
    };
    m_engine->setHardwareWalletService(
        std::make_shared<MoneroTrezorService>(std::make_shared<SpoiledTrezor>(full)));
    try {
        qv::test::runTask(m_engine->syncTrezor());
        ADD_FAILURE() << "a spoiled answer was imported";
    } catch (const MoneroWalletException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Failed to import key images: Trezor KI JSON: IV must be 12 bytes"));
    }

    // The device signs what the wallet built; the wallet submits the device's transaction.
    m_engine->setHardwareWalletService(std::make_shared<MoneroTrezorService>(device));
    const QString signedHex = qv::test::runTask(m_engine->signTrezorTransaction(commit));
    EXPECT_EQ(device->commit.value(QStringLiteral("path")).toString(), QStringLiteral("m/44'/128'/0'"));
    const QByteArray signedInput = signedHex.toUtf8();
    ASSERT_TRUE(DRAZMEL(MONERO_Wallet_submitTransactionHex)(view, signedInput.constData()))
        << walletErrorString(view).toStdString();
    EXPECT_EQ(onlyPoolTransaction(), device->signedHash);
    EXPECT_TRUE(m_node->mineTransaction(device->signedHash, kOtherAddress));

    // With the key images imported the library writes no device commit: the wallet's commit fails with the
    // library's reason, and the device is never asked to sign.
    device->commit = QJsonObject();
    try {
        qv::test::runTask(pendingOf(oneXmrPayment(view))->commit());
        ADD_FAILURE() << "a payment the library wrote no device commit for was reported as sent";
    } catch (const CreationTransactionException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unsupported unsigned transaction transfer offset"));
    }
    EXPECT_TRUE(device->commit.isEmpty());
    const json pool = m_node->call("/get_transaction_pool");
    EXPECT_FALSE(pool.contains("transactions") && !pool["transactions"].empty()) << pool.dump();
}

TEST_F(MoneroHardwareRegtest, ATrezorWalletsCommitHasTheDeviceSignWhatTheWalletBuiltAndSubmitsIt) {
    qv::test::MoneroWalletRpc full(m_nodeDir.path().toStdString(), m_node->rpcAddress());
    ASSERT_TRUE(full.started()) << full.error();
    full.rpc("restore_deterministic_wallet", {{"filename", "device"},
                                              {"password", ""},
                                              {"seed", monero_engine_test::kWords},
                                              {"restore_height", 0}});
    full.rpc("refresh", {{"start_height", 0}});
    void* view = viewOnlyWallet(QStringLiteral("device"), HardwareWalletType::trezor);
    ASSERT_TRUE(synchronise(view));
    auto device = std::make_shared<SoftwareTrezor>(full);
    m_engine->setHardwareWalletService(std::make_shared<MoneroTrezorService>(device));

    const std::shared_ptr<PendingMoneroTransaction> payment = pendingOf(oneXmrPayment(view));
    // A view-only wallet with a Trezor commits through the device, not through the signer's codes.
    EXPECT_FALSE(payment->shouldCommitUR());
    qv::test::runTask(payment->commit());
    EXPECT_EQ(device->commit.value(QStringLiteral("path")).toString(), QStringLiteral("m/44'/128'/0'"));
    ASSERT_FALSE(device->signedHash.empty());
    EXPECT_EQ(onlyPoolTransaction(), device->signedHash);
    EXPECT_TRUE(m_node->mineTransaction(device->signedHash, kOtherAddress));
}

} // namespace
