// WalletConnect's request sheets over the running application's dashboard. An Ethereum wallet made on the
// create pages on a local EVM node (ganache) is paid by the node; then, as WalletConnect's service does it,
// a producer queues on the registry's sheet queue a dapp's proposal from a verified origin, a second
// proposal from a known scam, a sign-in request of several messages and an error message. Each sheet
// comes in turn over the dashboard, is looked at (a picture), and is answered as a user answers it: the
// swipe dragged with the mouse, the close button clicked, the sign-all button reached by Tab and pressed,
// the message sheet's close clicked; each answer reaches its producer and only then the next sheet comes.
// The dapps' icons come from a loopback server over TLS through the application's own image loader.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "settings/node_create_or_edit_view_model.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/wallet_connect/bottom_sheet_service_impl.h"
#include "ui/new/wallet_connect/wc_cards.h"
#include "ui/new/wallet_connect/wc_request_sheets.h"
#include "walletconnect/approved_namespaces.h"
#include "walletconnect/auth.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/wallet_connect_chains.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"

#include "app_road.h"
#include "evm_fixtures.h"
#include "ganache_node.h"
#include "http/fake_http_server.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>

namespace qv {

inline void PrintTo(WCBottomSheetResult result, std::ostream* os) {
    *os << toString(result).toStdString();
}

namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("4826");
const QString kName = QStringLiteral("Dapp Wallet");
const QString kPayerKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
// The events a wallet offers every EVM dapp.
const QStringList kEvmEvents{QStringLiteral("chainChanged"), QStringLiteral("accountsChanged")};

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void say(const QString& line) {
    std::printf("road: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// A dapp's icon, drawn: a blue tile with a white ring.
QByteArray iconPng() {
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(QColor(0x1F, 0x6F, 0xEB));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 14));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(32, 32, 64, 64));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves the dapps' icons over TLS; counts what it served.
class IconServer : public test::FakeHttpServer {
public:
    int served = 0;

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        if (request.target == "/icon.png") {
            ++served;
            respond(200, "image/png", iconPng());
            return;
        }
        respond(404, "text/plain", "no such file");
    }
};

// What a producer holds after queueing: the answer once its sheet has closed.
using Answer = std::shared_ptr<std::optional<WCSheetAnswer>>;

// Queues the sheet as WalletConnect's service does, without blocking: the answer lands when it comes.
Answer queue(BottomSheetService& sheets, wc_sheet::Sheet sheet, bool dismissible) {
    auto answer = std::make_shared<std::optional<WCSheetAnswer>>();
    [](QCoro::Task<WCSheetAnswer> wait, Answer out) -> QCoro::Task<void> {
        *out = co_await wait;
    }(sheets.queueBottomSheet(std::move(sheet), 0, dismissible), answer);
    return answer;
}

// The approvable namespaces the client works out for a proposal, in the sheet's terms.
WCNamespaces toSheetNamespaces(const QJsonObject& approved) {
    const auto list = [](const QJsonValue& value) {
        QStringList out;
        for (const QJsonValue& item : value.toArray())
            out << item.toString();
        return out;
    };
    WCNamespaces out;
    for (auto it = approved.begin(); it != approved.end(); ++it) {
        const QJsonObject ns = it.value().toObject();
        out.insert(it.key(),
                   WCNamespace{list(ns[QStringLiteral("chains")]), list(ns[QStringLiteral("accounts")]),
                               list(ns[QStringLiteral("methods")]), list(ns[QStringLiteral("events")])});
    }
    return out;
}

QStringList labelsIn(const QWidget* root, const QString& name) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(name))
        if (label->isVisible())
            texts << label->text();
    return texts;
}

// The widget that the window shows at the widget's centre: it, or one inside it, when nothing covers it.
::testing::AssertionResult uncovered(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget* hit = window->childAt(at);
    if (hit && (hit == widget || widget->isAncestorOf(hit)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the window shows " << (hit ? hit->metaObject()->className() : "nothing") << " "
           << (hit ? hit->objectName().toStdString() : std::string()) << " over "
           << widget->objectName().toStdString();
}

// A click where the widget is drawn, on what the window shows there, as a mouse makes it.
::testing::AssertionResult clickOn(QWidget* widget) {
    if (auto shown = uncovered(widget); !shown)
        return shown;
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget* hit = window->childAt(at);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, at));
    return ::testing::AssertionSuccess();
}

// The knob pressed, dragged to the track's end in small steps and let go; in the accessible form, its
// button clicked.
::testing::AssertionResult swipe(newui::ConfirmSwiper* swiper) {
    if (swiper->isButtonForm())
        return clickOn(swiper->button());
    const QPoint start = swiper->knobRect().center().toPoint();
    QWidget* window = swiper->window();
    QWidget* hit = window->childAt(swiper->mapTo(window, start));
    if (hit != swiper)
        return ::testing::AssertionFailure()
               << "the knob is under " << (hit ? hit->metaObject()->className() : "nothing");
    QTest::mousePress(swiper, Qt::LeftButton, {}, start);
    QPoint at = start;
    while (at.x() < swiper->width()) {
        at.rx() += 12;
        QTest::mouseMove(swiper, at);
    }
    QTest::mouseRelease(swiper, Qt::LeftButton, {}, at);
    return ::testing::AssertionSuccess();
}

class WalletConnectRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }

    WalletConnectRoadTest() {
        m_endpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = m_endpoints;
        // No explorer, token API or backend in this run: nothing outside this machine is asked.
        local.explorerHost = QStringLiteral("127.0.0.1:") + QString::number(m_closedPort);
        local.explorerKey.clear();
        local.backendHost.clear();
        local.tokenApiKey.clear();
        evmchain::EvmEndpoints::replace(local);
        // The health check reads the chain's USDC balance: the fixture token stands at its address.
        ganache.rpc(QStringLiteral("evm_setAccountCode"),
                    {evmchain::EVMChainWallet::usdcContractAddress(1), test::fixtureTokenCode()});
        const auto& certificate = test::loopbackCertificate();
        icons.useTls(certificate.certificate, certificate.key);
    }
    ~WalletConnectRoadTest() override { evmchain::EvmEndpoints::replace(m_endpoints); }

    static test::GanacheNode::Options nodeOptions() {
        test::GanacheNode::Options options;
        options.chainId = 1;
        options.accounts = {{kPayerKey, QStringLiteral("100000000000000000000")}};
        return options;
    }
    QString iconUrl() const { return icons.url() + QStringLiteral("/icon.png"); }

    // The sheet of that name has come over the dashboard and settled: its panel at the bottom of the
    // window at the height its content asks for, the same after the events it posted, its images loaded
    // or failed; Tab reaches every input it shows.
    ::testing::AssertionResult settled(const QString& name) {
        if (auto shown = road.waitFor(name); !shown)
            return shown;
        QPointer<QWidget> content = road.find(name);
        QPointer<newui::ModalSheet> sheet = newui::ModalSheet::of(content);
        if (!sheet)
            return ::testing::AssertionFailure() << name.toStdString() << " is not in a sheet";
        const auto place = [&]() -> std::optional<QRect> {
            if (!sheet || !sheet->isVisible() || !sheet->content() || sheet->dragOffset() != 0)
                return std::nullopt;
            for (const auto* image : sheet->findChildren<kit::QovaImageWidget*>())
                if (image->state() == kit::QovaImageWidget::State::loading)
                    return std::nullopt;
            const int h =
                std::min(std::max(sheet->content()->sizeHint().height(), sheet->content()->minimumHeight()),
                         sheet->height());
            const QRect frame = sheet->panelFrame()->geometry();
            if (frame.height() != h || frame.bottom() != sheet->height() - 1)
                return std::nullopt;
            return frame;
        };
        std::optional<QRect> before;
        if (!test::waitUntil([&] {
                before = place();
                if (!before || !test::drainPostedEvents(2))
                    return false;
                return place() == before;
            }))
            return ::testing::AssertionFailure() << name.toStdString() << " never settled";
        return road.tabReachesEveryInputOf(sheet);
    }

    // The shown request panel: inside the window, above every bar, at most 90 % of the window's height.
    QWidget* panelChecked() {
        QWidget* panel = road.find(QStringLiteral("request_sheet_panel"));
        EXPECT_NE(panel, nullptr);
        if (!panel)
            return nullptr;
        QWidget* window = road.window();
        const QRect placed(panel->mapTo(window, QPoint(0, 0)), panel->size());
        EXPECT_TRUE(window->rect().contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_LE(placed.height(), int(window->height() * 0.9));
        // Centred across the window.
        EXPECT_LE(std::abs(placed.left() - (window->width() - placed.right() - 1)), 1);
        return panel;
    }

    test::GanacheNode ganache{nodeOptions()};
    IconServer icons;
    quint16 m_closedPort = closedPort();
    AppRoad road{AppRoad::loopbackOptions(QString(), m_closedPort)};

private:
    evmchain::EvmEndpoints m_endpoints;
};

TEST_F(WalletConnectRoadTest, TheRequestSheetsComeOverTheDashboardAndTheirAnswersReachTheirAskers) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- an Ethereum wallet on the local node, made on the create pages ----
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_ethereum_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_add_custom_node_key")));
    ASSERT_TRUE(road.type(node_row_key::address, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(road.type(node_row_key::port, QString::number(ganache.port())));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_continue_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QStringLiteral("walletconnect_00_phrase")));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    ASSERT_EQ(wallet->type(), WalletType::ethereum);
    const QString address = wallet->walletAddresses().address();
    ASSERT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000));
    const QString payer = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
    ganache.rpc(QStringLiteral("eth_sendTransaction"),
                {QJsonObject{{QStringLiteral("from"), payer},
                             {QStringLiteral("to"), address},
                             {QStringLiteral("value"), QStringLiteral("0x14d1120d7b160000")}}}); // 1.5 ETH
    ASSERT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("1.5 ETH")); }, 60000))
        << road.assetLines().join(u'|').toStdString();
    road.shoot(QStringLiteral("walletconnect_01_dashboard"));
    say(QStringLiteral("an Ethereum wallet paid 1.5 ETH at ") + address);

    // ---- the producers' side: the queue the window registered, and the wallet's key as dapps see it ----
    const std::shared_ptr<BottomSheetService> sheets = serviceRegistry().get<BottomSheetService>();
    ASSERT_NE(std::dynamic_pointer_cast<newui::BottomSheetServiceImpl>(sheets), nullptr);
    const QList<ChainKeyModel> keys =
        serviceRegistry().get<WalletConnectKeyService>()->getKeysForChain(*wallet);
    ASSERT_EQ(keys.size(), 1);
    const ChainKeyModel key = keys.first();
    EXPECT_EQ(key.publicKey.toLower(), address.toLower());
    ASSERT_TRUE(key.chains.contains(QStringLiteral("eip155:1")));

    // A proposal: required Ethereum with sending and signing, optional Polygon and Base with typed data,
    // chain switching and a method the wallet does not know; what the wallet can approve of it.
    qvwc::SupportedNamespace supported;
    supported.chains = key.chains;
    supported.methods = getChainSupportedMethodsOnWalletType(wallet->type());
    supported.events = kEvmEvents;
    for (const QString& chain : key.chains)
        supported.accounts << chain + QLatin1Char(':') + key.publicKey;
    const QJsonObject required{
        {QStringLiteral("eip155"),
         QJsonObject{{QStringLiteral("chains"), QJsonArray{QStringLiteral("eip155:1")}},
                     {QStringLiteral("methods"),
                      QJsonArray{QStringLiteral("eth_sendTransaction"), QStringLiteral("personal_sign")}},
                     {QStringLiteral("events"), QJsonArray{QStringLiteral("chainChanged")}}}}};
    const QJsonObject optional{
        {QStringLiteral("eip155"),
         QJsonObject{{QStringLiteral("chains"),
                      QJsonArray{QStringLiteral("eip155:137"), QStringLiteral("eip155:8453")}},
                     {QStringLiteral("methods"), QJsonArray{QStringLiteral("eth_signTypedData_v4"),
                                                            QStringLiteral("wallet_switchEthereumChain"),
                                                            QStringLiteral("eth_chainId")}},
                     {QStringLiteral("events"), QJsonArray{QStringLiteral("accountsChanged")}}}}};
    const WCNamespaces approvable = toSheetNamespaces(
        qvwc::buildApprovedNamespaces(required, optional, {{QStringLiteral("eip155"), supported}}));
    ASSERT_TRUE(approvable.contains(QStringLiteral("eip155")));

    wc_sheet::ConnectionRequest verified;
    verified.approvableNamespaces = approvable;
    verified.proposer = {
        QStringLiteral("Harbor Swap"), QStringLiteral("https://app.harbor.example"), {iconUrl()}};
    verified.verifyContext = WCVerifyContext{WCVerifyValidation::VALID};
    wc_sheet::ConnectionRequest scam = verified;
    scam.proposer = {
        QStringLiteral("Free Airdrop Claim"), QStringLiteral("https://claim-airdrop.example"), {}};
    scam.verifyContext = WCVerifyContext{WCVerifyValidation::SCAM};

    // A one-click sign-in on three chains: the payload narrowed to the wallet's chains, one EIP-4361 text
    // per chain, all shown as one message with the number of messages.
    const QJsonObject payload = qvwc::narrowAuthPayload(
        QJsonObject{
            {QStringLiteral("type"), QStringLiteral("caip122")},
            {QStringLiteral("chains"), QJsonArray{QStringLiteral("eip155:1"), QStringLiteral("eip155:137"),
                                                  QStringLiteral("eip155:8453")}},
            {QStringLiteral("domain"), QStringLiteral("app.harbor.example")},
            {QStringLiteral("aud"), QStringLiteral("https://app.harbor.example/login")},
            {QStringLiteral("nonce"), QStringLiteral("32891756")},
            {QStringLiteral("version"), QStringLiteral("1")},
            {QStringLiteral("iat"), QStringLiteral("2026-12-31T20:00:00Z")},
            {QStringLiteral("statement"), QStringLiteral("Sign in to Harbor Swap")}},
        key.chains, supported.methods);
    QStringList messages;
    for (const QJsonValue& chain : payload[QStringLiteral("chains")].toArray())
        messages << qvwc::formatAuthMessage(payload, QStringLiteral("did:pkh:") + chain.toString() +
                                                         QLatin1Char(':') + key.publicKey);
    ASSERT_EQ(messages.size(), 3);
    wc_sheet::SigningRequest signIn;
    signIn.title = QStringLiteral("Signing request");
    signIn.swipeText = QStringLiteral("Swipe to sign");
    signIn.dappName = QStringLiteral("Harbor Swap");
    signIn.dappIcon = iconUrl();
    signIn.method = QStringLiteral("https://app.harbor.example");
    signIn.message = messages.join(QStringLiteral("\n\n"));
    signIn.walletName = wallet->walletInfo()->name;
    signIn.address = key.publicKey;
    // No Verify service here: the origin is unknown.
    signIn.verifyContext = WCVerifyContext{WCVerifyValidation::UNKNOWN};
    signIn.requestCount = int(messages.size());

    const wc_sheet::Message failed{
        QStringLiteral(
            "Pairing failed: the pairing link has expired. Open the dApp again and scan its new code."),
        true};

    // All four asked at once, as requests arrive; they come one at a time, in order.
    const Answer connectAnswer = queue(*sheets, verified, false);
    const Answer scamAnswer = queue(*sheets, scam, false);
    const Answer signAnswer = queue(*sheets, signIn, false);
    const Answer messageAnswer = queue(*sheets, failed, true);
    const auto noneAnsweredFrom = [&](std::size_t first) {
        const Answer all[] = {connectAnswer, scamAnswer, signAnswer, messageAnswer};
        for (std::size_t i = first; i < std::size(all); ++i)
            if (all[i]->has_value())
                return false;
        return true;
    };
    const QString shortAddress = newui::shortenWCAddress(key.publicKey);

    // ---- the verified proposal: its dapp with the Verified badge, the wallet, the permissions; approved
    // by dragging the swipe to its end ----
    ASSERT_TRUE(settled(QStringLiteral("wc_connection_request_sheet")));
    {
        QWidget* sheet = road.find(QStringLiteral("wc_connection_request_sheet"));
        ASSERT_NE(panelChecked(), nullptr);
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_dapp_action")),
                  QStringList{QStringLiteral("Harbor Swap would like to connect")});
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_verify_badge_text")),
                  QStringList{QStringLiteral("Verified")});
        EXPECT_EQ(road.find(QStringLiteral("wc_scam_banner")), nullptr);
        auto* icon = sheet->findChild<kit::QovaImageWidget*>(QStringLiteral("wc_dapp_icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->state(), kit::QovaImageWidget::State::raster);
        EXPECT_GE(icons.served, 1);
        EXPECT_TRUE(labelsIn(sheet, QStringLiteral("wallet_detail_value")).contains(kName));
        auto* entry = sheet->findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->shownValue(), shortAddress);
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_permission_label")),
                  (QStringList{QStringLiteral("View your wallet balance and activity"),
                               QStringLiteral("Request approval for transactions"),
                               QStringLiteral("Sign messages and typed data"),
                               QStringLiteral("Switch and add EVM chains")}));
        auto* swiper = sheet->findChild<newui::ConfirmSwiper*>(QStringLiteral("wc_swiper"));
        ASSERT_NE(swiper, nullptr);
        EXPECT_TRUE(uncovered(swiper));
        road.shoot(QStringLiteral("walletconnect_02_connect_verified"));
        EXPECT_TRUE(noneAnsweredFrom(0));
        ASSERT_TRUE(swipe(swiper));
    }
    ASSERT_TRUE(test::waitUntil([&] { return connectAnswer->has_value(); }));
    EXPECT_EQ(**connectAnswer, WCSheetAnswer(WCBottomSheetResult::one));
    say(QStringLiteral("the verified proposal approved by the swipe"));

    // ---- the scam's proposal: no badge, the warning under the dapp; rejected by the close button ----
    ASSERT_TRUE(settled(QStringLiteral("wc_connection_request_sheet")));
    {
        QWidget* sheet = road.find(QStringLiteral("wc_connection_request_sheet"));
        ASSERT_NE(panelChecked(), nullptr);
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_dapp_action")),
                  QStringList{QStringLiteral("Free Airdrop Claim would like to connect")});
        EXPECT_TRUE(labelsIn(sheet, QStringLiteral("wc_verify_badge_text")).isEmpty());
        QWidget* banner = road.find(QStringLiteral("wc_scam_banner"));
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(labelsIn(banner, QStringLiteral("wc_scam_banner_title")),
                  QStringList{QStringLiteral("WARNING!")});
        // Without icons the WalletConnect icon stands in.
        EXPECT_NE(road.find(QStringLiteral("wc_dapp_icon_fallback")), nullptr);
        road.shoot(QStringLiteral("walletconnect_03_connect_scam"));
        EXPECT_TRUE(noneAnsweredFrom(1));
        ASSERT_TRUE(clickOn(road.find(QStringLiteral("wc_sheet_header_close"))));
    }
    ASSERT_TRUE(test::waitUntil([&] { return scamAnswer->has_value(); }));
    EXPECT_EQ(**scamAnswer, WCSheetAnswer(WCBottomSheetResult::reject));
    say(QStringLiteral("the scam's proposal rejected by the close button"));

    // ---- the sign-in of three messages: as tall as the window allows, the controls in view; every
    // message signed by the sign-all button, reached by Tab and pressed ----
    ASSERT_TRUE(settled(QStringLiteral("wc_signing_request_sheet")));
    {
        QWidget* sheet = road.find(QStringLiteral("wc_signing_request_sheet"));
        QWidget* panel = panelChecked();
        ASSERT_NE(panel, nullptr);
        // The three texts need more than the window: the sheet takes about 90 % of it and its body scrolls.
        EXPECT_GE(panel->height(), int(road.window()->height() * 0.85)) << panel->height();
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_sheet_title")),
                  QStringList{QStringLiteral("Signing request")});
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_dapp_action")),
                  QStringList{QStringLiteral("Harbor Swap would like to sign")});
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_verify_badge_text")),
                  QStringList{QStringLiteral("Not Verified")});
        auto* entry = sheet->findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->shownValue(), shortAddress);
        auto* text = sheet->findChild<QTextEdit*>(QStringLiteral("wc_message_text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), signIn.message);
        // The address and the message are drawn unshaped, as the window shows them: the typeface's
        // contextual alternates would draw the "x" of "0x" between digits as a multiplication sign.
        auto* value = entry->findChild<QLabel*>(QStringLiteral("wallet_detail_value"));
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->font().styleStrategy() & QFont::PreferNoShaping);
        EXPECT_TRUE(text->font().styleStrategy() & QFont::PreferNoShaping);
        auto* swiper = sheet->findChild<newui::ConfirmSwiper*>(QStringLiteral("wc_swiper"));
        ASSERT_NE(swiper, nullptr);
        EXPECT_TRUE(uncovered(swiper));
        auto* signAll = sheet->findChild<QAbstractButton*>(QStringLiteral("wc_sign_all_button"));
        ASSERT_NE(signAll, nullptr);
        EXPECT_EQ(signAll->text(), QStringLiteral("Sign all 3 messages"));
        EXPECT_TRUE(uncovered(signAll));
        road.shoot(QStringLiteral("walletconnect_04_sign_all"));
        EXPECT_TRUE(noneAnsweredFrom(2));
        ASSERT_TRUE(road.tabTo(QStringLiteral("wc_sign_all_button")));
        road.press(Qt::Key_Space);
    }
    ASSERT_TRUE(test::waitUntil([&] { return signAnswer->has_value(); }));
    EXPECT_EQ(**signAnswer, WCSheetAnswer(WCBottomSheetResult::all));
    say(QStringLiteral("the sign-in signed for all 3 messages from the keyboard"));

    // ---- the error message: its heading and text; closed by its close button, with no answer ----
    ASSERT_TRUE(settled(QStringLiteral("wc_message_sheet")));
    {
        QWidget* sheet = road.find(QStringLiteral("wc_message_sheet"));
        ASSERT_NE(panelChecked(), nullptr);
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_message_sheet_heading")),
                  QStringList{QStringLiteral("Error")});
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_message_sheet_text")), QStringList{failed.message});
        road.shoot(QStringLiteral("walletconnect_05_message"));
        EXPECT_FALSE(messageAnswer->has_value());
        ASSERT_TRUE(clickOn(road.find(QStringLiteral("wc_message_sheet_close"))));
    }
    ASSERT_TRUE(test::waitUntil([&] { return messageAnswer->has_value(); }));
    EXPECT_EQ(**messageAnswer, WCSheetAnswer(std::nullopt));
    say(QStringLiteral("the error message closed without an answer"));

    // ---- the queue is empty again: the dashboard as it was ----
    ASSERT_TRUE(test::waitUntil([&] { return road.find(QStringLiteral("request_sheet_panel")) == nullptr; }));
    EXPECT_EQ(road.routeName(), QStringLiteral("/dashboard"));
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
