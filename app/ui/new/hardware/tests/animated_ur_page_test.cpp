// The animated QR page: the frames a scanner reads off the drawn page in order (UR parts that the
// reference decoder joins into the PSBT, BBQr frames in upper case), the start format by signer, the
// format switch, dialog and order of key-sorted maps, the Monero outputs, and the signer's answer going
// to the wallet (the page closes) or failing (the alert, the page stays).
#include "ui/new/hardware/animated_ur_page.h"

#include "ui/classic/kit/alerts.h"
#include "ui/new/kit/new_primary_button.h"
#include "wallets/bitcoin/psbt/psbt_qr.h"

#include "alert_language_test_support.h"
#include "bitcoin_proxy_base.h"
#include "hardware_test_support.h"
#include "qr_test_support.h"
#include "stub_wallet.h"
#include "wallet_engine/proxy_doubles.h"

#include "proxies/proxy_globals.h"
#include "qvcommon/encoding.h"

#include <qvreactive/scheduler.h>

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariantMap>

namespace qv::test {
namespace {

using namespace qv::newui;

// Records the parts the page commits; fails with `error` when set.
class CommittingBitcoin : public UnusedBitcoinProxy {
public:
    QList<QStringList> committed;
    std::optional<QString> error;
    QCoro::Task<void> commitPsbtUR(WalletBase&, QStringList urParts) override {
        if (error)
            throw QovaException(*error);
        committed.append(urParts);
        co_return;
    }
};

CommittingBitcoin* theBitcoin = nullptr;
MoneroProxyDouble* theMonero = nullptr;

// The process-wide proxies, registered before anything reads them.
class Proxies : public ::testing::Environment {
public:
    void SetUp() override {
        bitcoinGlobal().registerFactory([] {
            auto made = std::make_unique<CommittingBitcoin>();
            theBitcoin = made.get();
            return made;
        });
        moneroGlobal().registerFactory([] {
            auto made = std::make_unique<MoneroProxyDouble>();
            theMonero = made.get();
            return made;
        });
        (void)bitcoin();
        (void)monero();
    }
};
[[maybe_unused]] auto* const kProxies = ::testing::AddGlobalTestEnvironment(new Proxies);

qvcommon::Bytes samplePsbt() {
    qvcommon::Bytes psbt = qvcommon::fromHex("70736274ff01007102000000");
    for (int i = 0; psbt.size() < 420; ++i)
        psbt.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    return psbt;
}

QrFormats bitcoinFormats(const qvcommon::Bytes& psbt) {
    QrFormats out;
    for (const auto& [key, text] : btc::psbtQrFormats(psbt))
        out.append({QString::fromStdString(key), QString::fromStdString(text)});
    return out;
}

std::shared_ptr<WalletBase> walletOf(WalletType type, std::optional<HardwareWalletType> signer) {
    return std::make_shared<StubWallet>(walletInfoFor(QStringLiteral("w"), type), nullptr, type, signer);
}

class AnimatedUrPageTest : public HardwarePiecesTest {
protected:
    void SetUp() override {
        HardwarePiecesTest::SetUp();
        window.resize(420, 860);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        theBitcoin->committed.clear();
        theBitcoin->error.reset();
    }

    AnimatedURPage* open(std::shared_ptr<WalletBase> wallet, QrFormats formats) {
        AnimatedURPageHooks hooks;
        hooks.scheduler = &clock;
        hooks.scan = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
            ++scans;
            // A copy: co_return of a member would move it out.
            std::optional<QString> answer = scanned;
            co_return answer;
        };
        hooks.close = [this](QWidget*, bool result) { closedWith.push_back(result); };
        auto* page = new AnimatedURPage(AnimatedURModel{std::move(wallet)}, std::move(formats), hooks);
        window.setCentralWidget(page);
        page->ensureBuilt();
        page->show();
        QApplication::processEvents();
        return page;
    }
    void nextTick() {
        clock.advance(std::chrono::milliseconds(URQR::kTickMs));
        QApplication::processEvents();
    }
    QString readBack(URQR& urqr) {
        const ZXing::Result result = readQrCode(*urqr.codeArea());
        return result.isValid() ? QString::fromStdString(result.text()) : QString();
    }

    QMainWindow window;
    reactive::ManualScheduler clock;
    std::optional<QString> scanned;
    int scans = 0;
    std::vector<bool> closedWith;
};

// Joins UR parts with the reference decoder under node; the resource's bytes in hex, or its complaint.
QString joinedByReferenceDecoder(const QStringList& parts) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("parts.txt")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(parts.join(QLatin1Char('\n')).toUtf8());
    file.close();
    const QString script = QStringLiteral(
        "const {URDecoder} = require('@ngraveio/bc-ur');"
        "const parts = require('fs').readFileSync(process.argv[1], 'utf8').split('\\n');"
        "const d = new URDecoder();"
        "for (const p of parts) d.receivePart(p);"
        "if (!d.isSuccess()) { console.log('incomplete'); process.exit(1); }"
        "const ur = d.resultUR();"
        "if (ur.type !== 'psbt') { console.log('type ' + ur.type); process.exit(1); }"
        "console.log(ur.decodeCBOR().toString('hex'));");
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(QV_TESTS_DIR "/node_modules"));
    node.setProcessEnvironment(env);
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), script, file.fileName()});
    EXPECT_TRUE(node.waitForFinished(60000)) << "node did not run";
    return QString::fromUtf8(node.readAllStandardOutput()).trimmed() + QString::fromUtf8(node.readAllStandardError());
}

TEST_F(AnimatedUrPageTest, AScannerReadsEveryFrameInOrderInBothFormatsAndTheUrPartsJoinIntoThePsbt) {
    const qvcommon::Bytes psbt = samplePsbt();
    const QrFormats formats = bitcoinFormats(psbt);
    AnimatedURPage* page = open(walletOf(WalletType::bitcoin, HardwareWalletType::pastelle), formats);
    URQR& urqr = *page->urqr();
    ASSERT_EQ(urqr.selected(), "Pastelle bcur");
    const QStringList urParts = formats.at(0).second.split(QLatin1Char('\n'));
    const QStringList bbqr = formats.at(1).second.split(QLatin1Char('\n'));
    ASSERT_GT(urParts.size(), 2);
    ASSERT_GT(bbqr.size(), 2);

    QStringList seen;
    for (int i = 0; i < urParts.size(); ++i) {
        seen << readBack(urqr);
        nextTick();
    }
    EXPECT_EQ(seen, urParts);
    EXPECT_EQ(joinedByReferenceDecoder(seen), QString::fromStdString(qvcommon::toHex(psbt)));
    // Each frame's image was made once, not at every tick.
    EXPECT_EQ(urqr.imagesMade(), urParts.size());

    // The counter goes on across the switch: the BBQr frames start where it stands.
    const std::uint64_t at = urqr.frameCounter();
    urqr.selectPosition(1);
    seen.clear();
    for (int i = 0; i < bbqr.size(); ++i) {
        seen << readBack(urqr);
        nextTick();
    }
    QStringList expected;
    for (int i = 0; i < bbqr.size(); ++i)
        expected << bbqr.at(static_cast<qsizetype>((at + static_cast<std::uint64_t>(i)) % static_cast<std::uint64_t>(bbqr.size())));
    EXPECT_EQ(seen, expected);
    for (const QString& frame : seen) {
        EXPECT_TRUE(frame.startsWith(QStringLiteral("B$HP")));
        EXPECT_EQ(frame, frame.toUpper());
    }
    EXPECT_EQ(urqr.imagesMade(), bbqr.size());
    shoot(window, QStringLiteral("animated_page_bbqr"));
    urqr.selectPosition(0);
    shoot(window, QStringLiteral("animated_page_ur"));
}

TEST_F(AnimatedUrPageTest, TheSignerChoosesTheStartFormatAndTheDialogHighlightsIt) {
    const QrFormats formats = bitcoinFormats(samplePsbt());
    const struct {
        std::optional<HardwareWalletType> signer;
        const char* start;
    } table[] = {
        {HardwareWalletType::coldcard, "ColdCard bbqr"},
        {HardwareWalletType::seedsigner, "Pastelle bcur"},
        {HardwareWalletType::pastelle, "Pastelle bcur"},
        {std::nullopt, "Pastelle bcur"},
    };
    for (const auto& row : table) {
        AnimatedURPage* page = open(walletOf(WalletType::bitcoin, row.signer), formats);
        URQR& urqr = *page->urqr();
        EXPECT_EQ(urqr.selected(), QString::fromLatin1(row.start));
        urqr.showFormatSelectionDialog();
        auto* dialog = window.findChild<QRFormatSelectionDialog*>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->titleText(), "Choose QR Code Format");
        const int position = urqr.formatPosition();
        EXPECT_TRUE(dialog->entry(position)->property("highlighted").toBool());
        EXPECT_FALSE(dialog->entry(1 - position)->property("highlighted").toBool());
        if (row.signer == HardwareWalletType::coldcard)
            shoot(window, QStringLiteral("animated_page_format_dialog"));
        // A tap on the other entry switches to it and closes the dialog.
        QTest::mouseClick(dialog->entry(1 - position), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !window.findChild<QRFormatSelectionDialog*>() ||
                                           !window.findChild<QRFormatSelectionDialog*>()->isVisible(); }));
        EXPECT_EQ(urqr.formatPosition(), 1 - position);
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("qr_format_name"))->text(),
                  qrFormatName(urqr.selected()));
        delete window.findChild<QRFormatSelectionDialog*>();
    }
}

TEST_F(AnimatedUrPageTest, KeySortedMapsGetTheirProducersOrderBack) {
    QMap<QString, QString> bitcoinMap{{QStringLiteral("ColdCard bbqr"), QStringLiteral("B$HP0100AB")},
                                      {QStringLiteral("Pastelle bcur"), QStringLiteral("ur:psbt/x")}};
    QVariantMap outputs{{QStringLiteral("Outputs (all)"), QStringLiteral("ur:xmr-output/a")},
                        {QStringLiteral("Outputs (partial)"), QStringLiteral("ur:xmr-output/p")}};
    const auto keys = [](const QrFormats& formats) {
        QStringList out;
        for (const auto& entry : formats)
            out << entry.first;
        return out;
    };
    EXPECT_EQ(keys(qrFormatsFrom(bitcoinMap)), QStringList({"Pastelle bcur", "ColdCard bbqr"}));
    EXPECT_EQ(keys(qrFormatsFrom(outputs)), QStringList({"Outputs (partial)", "Outputs (all)"}));
    EXPECT_EQ(urQrType(qrFormatsFrom(bitcoinMap)), "ur:psbt");
    EXPECT_EQ(urQrType(cleanQrFormats({{"a", "  B$HP0100AB \n"}})), "B$");
    EXPECT_EQ(urQrType(cleanQrFormats({{"a", ""}, {"", "ur:psbt/x"}})), "unknown");
    EXPECT_EQ(qrFormatName(QStringLiteral("Outputs (partial)")), "Outputs");
    EXPECT_EQ(qrFormatSubtitle(QStringLiteral("Outputs (partial)")), "(partial)");
    EXPECT_EQ(qrFormatSubtitle(QStringLiteral("xmr-txsigned")), "xmr-txsigned");
}

TEST_F(AnimatedUrPageTest, ExportOutputsBecomesTheMoneroWalletsOutputsAndStaysAsItIsForAnotherWallet) {
    theMonero->exportedOutputs = {{QStringLiteral("Outputs (partial)"), QStringLiteral("ur:xmr-output/partial")},
                                  {QStringLiteral("Outputs (all)"), QStringLiteral("ur:xmr-output/all")}};
    const QrFormats asked{{QStringLiteral("export-outputs"), QStringLiteral("export-outputs")}};
    AnimatedURPage* xmr = open(walletOf(WalletType::monero, HardwareWalletType::pastelle), asked);
    ASSERT_EQ(xmr->formats().size(), 2);
    EXPECT_EQ(xmr->urQrType(), "ur:xmr-output");
    ASSERT_TRUE(xmr->scanButton());
    EXPECT_EQ(xmr->scanButton()->text(), "Scan QR Code");
    // The plain switch names the next format and comes back after two presses.
    auto* next = xmr->findChild<NewPrimaryButton*>(QStringLiteral("urqr_next_format"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text(), "Outputs (all)");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(xmr->urqr()->selected(), "Outputs (all)");
    EXPECT_EQ(next->text(), "Outputs (partial)");
    EXPECT_EQ(readBack(*xmr->urqr()), "ur:xmr-output/all");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(xmr->urqr()->selected(), "Outputs (partial)");
    shoot(window, QStringLiteral("animated_page_monero_outputs"));

    AnimatedURPage* btc = open(walletOf(WalletType::bitcoin, HardwareWalletType::pastelle), asked);
    EXPECT_EQ(btc->formats(), asked);
    EXPECT_FALSE(btc->scanButton());
    EXPECT_FALSE(btc->urqr()->formatSwitch());
    // A single frame is the same code at every tick.
    const QString first = readBack(*btc->urqr());
    nextTick();
    EXPECT_EQ(readBack(*btc->urqr()), first);
    EXPECT_EQ(first, "export-outputs");
}

TEST_F(AnimatedUrPageTest, TheSignersAnswerIsCommittedAndAWrongOneShowsTheErrorWhileThePageStays) {
    AnimatedURPage* page = open(walletOf(WalletType::bitcoin, HardwareWalletType::pastelle), bitcoinFormats(samplePsbt()));
    ASSERT_TRUE(page->scanButton());
    // Closing the scanner changes nothing.
    scanned.reset();
    QTest::mouseClick(page->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return scans == 1; }));
    EXPECT_TRUE(closedWith.empty());
    EXPECT_TRUE(theBitcoin->committed.isEmpty());

    theBitcoin->error = QStringLiteral("the signed transaction does not match");
    scanned = QStringLiteral("ur:psbt/1-2/aa\nur:psbt/2-2/bb\n");
    QTest::mouseClick(page->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<kit::AlertWithOneAction*>(QStringLiteral("animated_ur_error")); }));
    auto* alert = window.findChild<kit::AlertWithOneAction*>(QStringLiteral("animated_ur_error"));
    EXPECT_EQ(alert->titleText(), "Error");
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alert_content"))->text(), "the signed transaction does not match");
    shoot(window, QStringLiteral("animated_page_error"));
    // Open while the language changes: its title and OK show the new one, the failure's own text stays.
    EXPECT_EQ(englishLeftOnTheAlertOf(alert), QStringList());
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alert_content"))->text(), "the signed transaction does not match");
    alert->findChild<QPushButton*>(QStringLiteral("animated_ur_error_ok"))->click();
    ASSERT_TRUE(waitUntil([&] { return !alert->isVisible(); }));
    EXPECT_TRUE(closedWith.empty());

    // The button works again; this time the wallet takes the trimmed lines and the page closes with true.
    theBitcoin->error.reset();
    QTest::mouseClick(page->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !closedWith.empty(); }));
    EXPECT_EQ(closedWith, std::vector<bool>{true});
    ASSERT_EQ(theBitcoin->committed.size(), 1);
    EXPECT_EQ(theBitcoin->committed.at(0), QStringList({"ur:psbt/1-2/aa", "ur:psbt/2-2/bb"}));
}

TEST_F(AnimatedUrPageTest, ABbqrOnlyPageCannotHandleTheAnswerAndAnEmptyMapIsUnknownWithoutScan) {
    AnimatedURPage* bbqr = open(walletOf(WalletType::bitcoin, HardwareWalletType::coldcard),
                                {{QStringLiteral("ColdCard bbqr"), QStringLiteral("B$HP0100AB")}});
    ASSERT_TRUE(bbqr->scanButton());
    QTest::mouseClick(bbqr->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<kit::AlertWithOneAction*>(QStringLiteral("animated_ur_error")); }));
    EXPECT_EQ(window.findChild<kit::AlertWithOneAction*>(QStringLiteral("animated_ur_error"))
                  ->findChild<QLabel*>(QStringLiteral("alert_content"))
                  ->text(),
              "unable to handle UR: B$");
    EXPECT_EQ(scans, 0);
    delete window.findChild<kit::AlertWithOneAction*>(QStringLiteral("animated_ur_error"));

    AnimatedURPage* empty = open(walletOf(WalletType::bitcoin, HardwareWalletType::coldcard), {{"a", ""}});
    EXPECT_EQ(empty->urQrType(), "unknown");
    EXPECT_FALSE(empty->scanButton());
    EXPECT_EQ(empty->urqr()->selected(), "unknown");
    EXPECT_FALSE(empty->urqr()->currentImage());
    nextTick();
}

} // namespace
} // namespace qv::test
