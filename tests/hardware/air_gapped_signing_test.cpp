// An air-gapped signer's round trip over a real Bitcoin watch-only wallet on a litecoind chain through the
// Electrum fake: the wallet's payment shows as animated codes, litecoind (holding the signer's keys) signs
// the PSBT, the independent JavaScript encoder turns the signed PSBT into UR parts, libqrencode draws
// them into the camera stand-in's frames, the scan page reads them, the page commits and the payment is
// mined.

#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/hardware/animated_ur_page.h"
#include "ui/new/send/scan_page.h"
#include "ui/new/send/scan_routes.h"

#include "app_core/scanner/mobile_scanner_platform.h"
#include "core/qt_timer_scheduler.h"
#include "core/transaction_priority.h"
#include "core_services/native_utils.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "wallets/bitcoin/engine/electrum_wallet.h"
#include "wallets/bitcoin/psbt/psbt_qr.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"

#include "electrum/litecoind_chain_source.h"
#include "image_sequence_frame_source.h"
#include "litecoind_suite.h"
#include "mobile_scanner_plugin.h"
#include "qr_frames.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <channels/messenger.h>
#include <channels/texture_registry.h>
#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QTest>

namespace qv {
namespace {

using test::runTask;

// The signed PSBT's UR parts as the JavaScript encoder writes them, each fragment once.
QStringList urPartsOf(const QByteArray& psbt) {
    const QString script =
        QStringLiteral("const {UR, UREncoder} = require('@ngraveio/bc-ur');"
                       "const psbt = Buffer.from(process.argv[1], 'base64');"
                       "const e = new UREncoder(new UR(UR.fromBuffer(psbt).cbor, 'psbt'), 90, 0, 10);"
                       "const parts = [];"
                       "for (let i = 0; i < e.fragmentsLength; ++i) parts.push(e.nextPart());"
                       "console.log(parts.join('\\n'));");
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(QV_TESTS_DIR "/node_modules"));
    node.setProcessEnvironment(env);
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), script, QString::fromLatin1(psbt.toBase64())});
    if (!node.waitForFinished(60000) || node.exitCode() != 0)
        return {};
    return QString::fromUtf8(node.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

class AirGappedSigningTest : public test::RealWalletsTest {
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
        // litecoind's wallet "signer" holds the signer's receive and change keys.
        node->rpc(QStringLiteral("createwallet"), {kSigner, false, true});
        QJsonArray requests;
        for (const char* branch : {"0", "1"}) {
            requests.append(
                QJsonObject{{QStringLiteral("desc"), described("/84'/0'/0'/" + std::string(branch) + "/*")},
                            {QStringLiteral("range"), QJsonArray{0, 20}},
                            {QStringLiteral("timestamp"), QStringLiteral("now")},
                            {QStringLiteral("keypool"), false}});
        }
        QJsonArray params;
        params.append(requests);
        for (const QJsonValue& result : node->rpc(QStringLiteral("importmulti"), params, kSigner).toArray())
            ASSERT_TRUE(result[QStringLiteral("success")].toBool()) << "the signer's keys were not imported";
    }
    void TearDown() override {
        reactive::setDefaultScheduler(nullptr);
        setScanPageBuilder({});
        MobileScannerPlatform::setInstance(nullptr);
        setAppTextureRegistry(nullptr);
        setAppMessenger(nullptr);
        RealWalletsTest::TearDown();
        chain.reset();
    }

    static qvcommon::bip32::ExtendedKey root() { return qvcommon::bip32::ExtendedKey::fromSeed(kSeed); }
    QString described(const std::string& path) const {
        const std::string descriptor =
            "wpkh(" + std::string(root().toXprv(kTprvVersion).c_str()) + path + ")";
        const QJsonObject info =
            node->rpc(QStringLiteral("getdescriptorinfo"), {QString::fromStdString(descriptor)}).toObject();
        return QString::fromStdString(descriptor) + QStringLiteral("#") +
               info[QStringLiteral("checksum")].toString();
    }
    // The signature litecoind's signer wallet adds, still a PSBT as the signer hands it back.
    QByteArray signedByNode(const QString& unsignedBase64) const {
        const QJsonObject processed =
            node->rpc(QStringLiteral("walletprocesspsbt"), {unsignedBase64}, kSigner).toObject();
        EXPECT_TRUE(processed[QStringLiteral("complete")].toBool())
            << "the signer could not sign every input";
        return QByteArray::fromBase64(processed[QStringLiteral("psbt")].toString().toLatin1());
    }
    static QString onNode(const QString& walletAddress) {
        const auto decoded = qvcommon::segwitAddressDecode("bc", walletAddress.toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("rltc", decoded.witnessVersion, decoded.program));
    }
    static QString onWallet(const QString& nodeAddress) {
        const auto decoded = qvcommon::segwitAddressDecode("rltc", nodeAddress.toStdString());
        return QString::fromStdString(
            qvcommon::segwitAddressEncode("bc", decoded.witnessVersion, decoded.program));
    }

    static constexpr std::uint32_t kTprvVersion = 0x04358394;
    inline static const qvcommon::Bytes kSeed =
        qvcommon::fromHex("1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100");
    inline static const QString kSigner = QStringLiteral("signer");
    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
};

test::LitecoindRegtest* AirGappedSigningTest::node = nullptr;

TEST_F(AirGappedSigningTest, TheSignedPsbtScannedFromTheSignersCodesIsCommittedAndMined) {
    // The signer's account as it exports it: a watch-only wallet of its extended public key.
    const std::string xpub = root().derivePath(std::string_view("m/84'/0'/0'")).neutered().toXpub();
    const auto restore = std::make_shared<WalletRestoreViewModel>(
        WalletType::bitcoin, std::nullopt, HardwareWalletType::seedsigner, appStore,
        creationService(WalletType::bitcoin), seedSettings());
    reactive::runInAction([&] {
        restore->mode.set(WalletRestoreMode::keys);
        restore->name.set(QStringLiteral("Signer"));
    });
    runTask(restore->create(RestoreCredentialMap{{QStringLiteral("name"), QStringLiteral("Signer")},
                                                 {QStringLiteral("viewKey"), QString::fromStdString(xpub)}}));
    ASSERT_EQ(restore->state.get(), ExecutionState::success()) << restore->state.get().text.toStdString();
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_TRUE(wallet);
    auto* electrumWallet = dynamic_cast<ElectrumWalletBase*>(wallet.get());
    ASSERT_TRUE(electrumWallet);

    node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{onNode(wallet->walletAddresses().address()), 0.5},
              QStringLiteral("fixture"));
    node->mine(1);
    chain->sync();
    runTask(wallet->connectToNode(
        std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
    ASSERT_TRUE(test::waitUntil([&] {
        runTask(wallet->startSync());
        return electrumWallet->currentBalance().confirmed().amount().convert_to<qint64>() == 50000000;
    }));

    const QString payee =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                  QStringLiteral("fixture"))
            .toString();
    auto payment = std::make_shared<BitcoinTransactionCredentials>();
    payment->outputs = {
        OutputInfo{Money(20000000, wallet->currency()), onWallet(payee), {}, false, false, {}, {}}};
    payment->priority = &BitcoinTransactionPriority::custom();
    payment->feeRate = 3;
    const std::shared_ptr<PendingTransaction> pending = runTask(wallet->createTransaction(payment));
    ASSERT_TRUE(pending);
    const QMap<QString, QString> formats = runTask(pending->commitUR());
    ASSERT_FALSE(formats.isEmpty());

    // The signer reads the unsigned PSBT off the page's formats and answers with the signed one.
    QString unsignedBase64;
    for (const QString& text : formats) {
        if (!text.startsWith(QStringLiteral("ur:psbt")))
            continue;
        std::vector<std::string> parts;
        for (const QString& part : text.split(QLatin1Char('\n')))
            parts.push_back(part.toStdString());
        const qvcommon::Bytes psbt = btc::readPsbtUr(parts);
        unsignedBase64 = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(psbt.data()), static_cast<qsizetype>(psbt.size()))
                .toBase64());
    }
    ASSERT_FALSE(unsignedBase64.isEmpty());
    const QStringList signedParts = urPartsOf(signedByNode(unsignedBase64));
    ASSERT_GT(signedParts.size(), 1) << "the JavaScript encoder gave no series";
    QList<QImage> frames;
    for (const QString& part : signedParts)
        frames << quskan::test::frameWith({{part.toLatin1(), {160, 80}, 4}});

    // Delayed reactions (the pages' transitions and timers) run on the event loop, as in the program.
    QtTimerScheduler scheduler;
    reactive::setDefaultScheduler(&scheduler);
    channels::LocalMessenger messenger;
    channels::LocalTextureRegistry textures;
    auto camera = std::make_unique<quskan::ImageSequenceFactory>(frames, 60);
    quskan::MobileScannerPlugin plugin(&messenger, &textures, std::move(camera));
    setAppMessenger(&messenger);
    setAppTextureRegistry(&textures);
    MobileScannerPlatform::setInstance(std::make_shared<MethodChannelMobileScanner>(&messenger));
    registerScanPage();

    Navigator navigator([](const RouteSettings&) {
        return handleRouteWithPlatformAwareness(
            [](QWidget* p) { return new QLabel(QStringLiteral("home"), p); });
    });
    navigator.resize(420, 860);
    navigator.pushNamed(QStringLiteral("/"));
    navigator.QWidget::show();
    std::optional<bool> committed;
    // Key-sorted as the wallet hands them over; the page shows them in the wallet's order, UR first.
    const newui::QrFormats ordered = newui::qrFormatsFrom(std::any(formats));
    navigator.push(
        handleRouteWithPlatformAwareness([&](QWidget* p) {
            return new newui::AnimatedURPage(newui::AnimatedURModel{wallet}, ordered, {}, p);
        }),
        [&](const std::any& result) { committed = result.has_value() && std::any_cast<bool>(result); });
    QAbstractButton* scan = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        scan = navigator.findChild<QAbstractButton*>(QStringLiteral("animated_ur_scan"));
        return scan && scan->isVisible();
    }));
    scan->click();
    ASSERT_TRUE(test::waitUntil([&] { return navigator.findChild<newui::ScanPage*>() != nullptr; }))
        << "the camera was not allowed";
    ASSERT_TRUE(test::waitUntil([&] { return committed.has_value(); }, 60000));
    EXPECT_TRUE(*committed);

    // What reached the node is the signer's transaction: the wallet's inputs and outputs, signed.
    ASSERT_EQ(electrum.broadcasts.size(), 1);
    const QJsonObject sent =
        node->rpc(QStringLiteral("decoderawtransaction"), QJsonArray{electrum.broadcasts.at(0)}).toObject();
    const QString txid = sent[QStringLiteral("txid")].toString();
    ASSERT_TRUE(node->rpc(QStringLiteral("getrawmempool")).toArray().contains(txid));
    const QString block = node->mine(1).at(0);
    const QJsonArray mined = node->rpc(QStringLiteral("getblock"), QJsonArray{block, 1})
                                 .toObject()[QStringLiteral("tx")]
                                 .toArray();
    EXPECT_TRUE(mined.contains(txid));
    EXPECT_DOUBLE_EQ(
        node->rpc(QStringLiteral("getreceivedbyaddress"), QJsonArray{payee, 1}, QStringLiteral("fixture"))
            .toDouble(),
        0.2);
}

} // namespace
} // namespace qv
