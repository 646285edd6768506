// Not a check: WalletConnect's sheets as a person sees them over a window of the dashboard's size, in the
// light and the dark theme, written into the folder that QV_ROAD_SHOTS names (wc_<what>_<theme>.png):
// the connection sheet with and without the scam warning, the signing sheet with sign-all, the message
// sheet and the go-back sheet.

#include "wc_sheets_test_support.h"

#include "animations_settled.h"

#include "ui/new/kit/modal_sheet.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace qv::test {
namespace {

// Serves every dapp icon as a drawn picture, later, as a fetch would.
class DrawnIcons : public kit::WebImageLoader {
public:
    bool blocked() const override { return false; }
    bool fetch(const QUrl&, QObject* context, std::function<void(std::optional<QByteArray>)> done) override {
        QImage image(128, 128, QImage::Format_ARGB32);
        image.fill(QColor(0x1F, 0x6F, 0xEB));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(34, 34, 60, 60));
            p.setBrush(QColor(0x1F, 0x6F, 0xEB));
            p.drawRect(QRectF(54, 20, 20, 50));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QTimer::singleShot(0, context, [done, bytes] { done(bytes); });
        return true;
    }
};

class WCSheetsPicturesTest : public WCSheetsTest {};

TEST_F(WCSheetsPicturesTest, TheRequestSheetsOverTheDashboard) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto icons = std::make_shared<DrawnIcons>();
    service = std::make_shared<newui::BottomSheetServiceImpl>(
        queue, keys, appStore, [icons]() -> kit::WebImageLoaderPtr { return icons; });
    openWallet(QStringLiteral("Everyday Ethereum"));
    keys->keys = {keyAt(QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"))};

    wc_sheet::ConnectionRequest connect;
    connect.proposer = {QStringLiteral("Harbor Swap"),
                        QStringLiteral("https://app.harbor.example"),
                        {QStringLiteral("https://app.harbor.example/icon.png")}};
    WCNamespace eip155;
    eip155.chains = {QStringLiteral("eip155:1"), QStringLiteral("eip155:137")};
    eip155.methods = {QStringLiteral("eth_sendTransaction"), QStringLiteral("personal_sign"),
                      QStringLiteral("eth_signTypedData_v4"), QStringLiteral("wallet_switchEthereumChain"),
                      QStringLiteral("eth_chainId")};
    eip155.events = {QStringLiteral("chainChanged"), QStringLiteral("accountsChanged")};
    connect.approvableNamespaces = WCNamespaces{{QStringLiteral("eip155"), eip155}};
    connect.verifyContext = WCVerifyContext{WCVerifyValidation::VALID};
    wc_sheet::ConnectionRequest scam = connect;
    scam.proposer = {
        QStringLiteral("Free Airdrop Claim"), QStringLiteral("https://claim-airdrop.example"), {}};
    scam.verifyContext = WCVerifyContext{WCVerifyValidation::SCAM};

    wc_sheet::SigningRequest signAll;
    signAll.title = QStringLiteral("Signing request");
    signAll.swipeText = QStringLiteral("Swipe to sign");
    signAll.dappName = QStringLiteral("Harbor Swap");
    signAll.dappIcon = QStringLiteral("https://app.harbor.example/icon.png");
    signAll.method = QStringLiteral("https://app.harbor.example");
    signAll.message =
        QStringLiteral("app.harbor.example wants you to sign in with your Ethereum account:\n"
                       "0x52908400098527886E0F7030069857D2E4169EE7\n\nSign in to Harbor Swap\n\n"
                       "URI: https://app.harbor.example\nVersion: 1\nChain ID: 1\nNonce: 32891756");
    signAll.rows = {{QStringLiteral("Method"), QStringLiteral("personal_sign")},
                    {QStringLiteral("Chain ID"), QStringLiteral("eip155:1")},
                    {QStringLiteral("Transport Type"), QStringLiteral("RELAY")}};
    signAll.walletName = QStringLiteral("Everyday Ethereum");
    signAll.address = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
    signAll.verifyContext = WCVerifyContext{WCVerifyValidation::UNKNOWN};
    signAll.requestCount = 3;

    const wc_sheet::Message message{
        QStringLiteral("Pairing failed: the pairing link has expired. Open the dApp "
                       "again and scan its new code."),
        true};
    const wc_sheet::GoBack goBack{false, QStringLiteral("Error"), QStringLiteral("User rejected.")};

    const std::pair<QString, wc_sheet::Sheet> sheets[] = {
        {QStringLiteral("connect"), connect},  {QStringLiteral("connect_scam"), scam},
        {QStringLiteral("sign_all"), signAll}, {QStringLiteral("message"), message},
        {QStringLiteral("go_back"), goBack},
    };
    newui::BottomSheetListener listener(queue, &window);
    for (const auto& [theme, themeName] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                           std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        useTheme(theme);
        window.setAutoFillBackground(true);
        QPalette ground = window.palette();
        ground.setColor(QPalette::Window, kit::ThemeX::color(kit::ColorRole::background));
        window.setPalette(ground);
        for (const auto& [name, sheet] : sheets) {
            SCOPED_TRACE((name + QLatin1Char('_') + themeName).toStdString());
            const std::size_t slot = ask(sheet, 0, true);
            ASSERT_TRUE(waitUntil([&] { return listener.shownSheet() != nullptr; }));
            // The icons arrive and the sheet settles at its height.
            ASSERT_TRUE(drainPostedEvents());
            ASSERT_TRUE(waitForAnimationsToEnd());
            QWidget* panel = shown(QStringLiteral("request_sheet_panel"));
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(window.rect().contains(QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size())));
            EXPECT_TRUE(window.grab().save(
                QDir(folder).filePath(QStringLiteral("wc_%1_%2.png").arg(name, themeName))));
            listener.shownSheet()->close();
            ASSERT_TRUE(waitUntil([&] { return answered(slot) && listener.shownSheet() == nullptr; }));
        }
    }
}

} // namespace
} // namespace qv::test
