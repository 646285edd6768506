// WalletConnect's request sheets over the running application's dashboard. An Ethereum wallet made on the
// create pages on a local EVM node (ganache) is paid by the node; then, as WalletConnect's service does it,
// a producer queues on the registry's sheet queue a dapp's proposal from a verified origin, a second
// proposal from a known scam, a sign-in request of several messages and an error message. Each sheet
// comes in turn over the dashboard, is looked at (a picture), and is answered as a user answers it: the
// swipe dragged with the mouse, the close button clicked, the sign-all button reached by Tab and pressed,
// the message sheet's close clicked; each answer reaches its producer and only then the next sheet comes.
// The dapps' icons come from a loopback server over TLS through the application's own image loader.
// In the second road a dapp on the npm SDK's SignClient (tests/fakes/walletconnect/sign_client_dapp.cjs)
// pairs over the loopback relay: its link pasted in the URI dialog of the connections page, reached from
// the settings' wallet settings; the connection sheet approved by the swipe, the pairing listed; its
// personal_sign, eth_signTypedData_v4 and eth_sendTransaction approved on their sheets (ethers recovers
// the wallet's address from both signatures, ganache mines the payment), one more payment rejected (5002
// at the dapp, its go-back sheet pulled away); the pairing deleted from its page, and the dapp's session
// with it.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "settings/node_create_or_edit_view_model.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/wallet_connect/bottom_sheet_service_impl.h"
#include "ui/new/wallet_connect/enter_wallet_connect_uri_widget.h"
#include "ui/new/wallet_connect/wallet_connect_pairing_details_page.h"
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
#include "web3/wallet_connect/wallet_kit_service.h"

#include "animations_settled.h"
#include "app_road.h"
#include "evm_fixtures.h"
#include "fake_walletconnect_relay.h"
#include "ganache_node.h"
#include "http/fake_http_server.h"
#include "road_create_pages.h"
#include "road_home_pages.h"
#include "sdk_dapp.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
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
    // A control scrolled out of its page is scrolled back first, as a user does.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(widget, 0, 0);
            break;
        }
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

// ---- a dapp on WalletConnect's own SDK, paired and served through the connections page ----

// The EIP-712 example document the dapp asks to be signed.
const char* const kMailTypedData = R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},
{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],
"Person":[{"name":"name","type":"string"},{"name":"wallet","type":"address"}],
"Mail":[{"name":"from","type":"Person"},{"name":"to","type":"Person"},{"name":"contents","type":"string"}]},
"primaryType":"Mail","domain":{"name":"Ether Mail","version":"1","chainId":1,
"verifyingContract":"0xcccccccccccccccccccccccccccccccccccccccc"},
"message":{"from":{"name":"Cow","wallet":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"},
"to":{"name":"Bob","wallet":"0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},"contents":"Hello, Bob!"}})";
const QString kDappName = QStringLiteral("Test dapp");
// An account nobody holds: after the payment its balance is the payment.
const QString kRecipient = QStringLiteral("0x00000000000000000000000000000000000c0a1e");
const QString kPaid = QStringLiteral("0x3782dace9d90000"); // 0.25 ETH

QJsonArray texts(std::initializer_list<const char*> items) {
    QJsonArray out;
    for (const char* item : items)
        out.append(QString::fromLatin1(item));
    return out;
}

QString compactJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The panel of the shown sheet pressed where `grip` is drawn and dragged down past half its height, as a
// finger pulls a sheet away; the points are kept on the screen while the panel moves under them.
::testing::AssertionResult dragDown(QWidget* grip) {
    if (auto shown = uncovered(grip); !shown)
        return shown;
    newui::ModalSheet* sheet = newui::ModalSheet::of(grip);
    if (!sheet)
        return ::testing::AssertionFailure() << grip->objectName().toStdString() << " is not in a sheet";
    const QPoint start = grip->mapToGlobal(grip->rect().center());
    const int distance = sheet->panelFrame()->height() * 3 / 4;
    QPointer<QWidget> target(grip);
    QTest::mousePress(grip, Qt::LeftButton, {}, grip->mapFromGlobal(start));
    QPoint at = start;
    for (int moved = 0; moved < distance && target; moved += 12) {
        at.ry() += 12;
        QTest::mouseMove(target, target->mapFromGlobal(at));
    }
    if (target)
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(at));
    return ::testing::AssertionSuccess();
}

class WalletConnectPairingRoadTest : public WalletConnectRoadTest {
protected:
    WalletConnectPairingRoadTest() {
        m_wcEndpoints = WalletConnectEndpoints::current();
        WalletConnectEndpoints local = m_wcEndpoints;
        // The relay on loopback; a project id, without which the service never connects.
        local.relayUrl = relay.url().toString();
        local.projectId = QStringLiteral("corvane-road");
        local.iconUrl = iconUrl();
        WalletConnectEndpoints::replace(local);
    }
    ~WalletConnectPairingRoadTest() override {
        // The application lets go of the relay before the relay goes.
        road.stop();
        WalletConnectEndpoints::replace(m_wcEndpoints);
    }

    // Once shown, clicked with the mouse where the window draws it.
    ::testing::AssertionResult click(const QString& name) {
        if (auto shown = road.waitFor(name); !shown)
            return shown;
        return clickOn(road.find(name));
    }

    QJsonObject ask(QJsonObject request, const char* op) {
        request.insert(QStringLiteral("op"), QString::fromLatin1(op));
        return dapp.ask(request);
    }
    // A request of the dapp on its session, sent now; the key of its answer.
    int send(const QString& method, const QJsonArray& params) {
        const QJsonObject sent = ask({{QStringLiteral("topic"), session},
                                      {QStringLiteral("chainId"), QStringLiteral("eip155:1")},
                                      {QStringLiteral("method"), method},
                                      {QStringLiteral("params"), params}},
                                     "request");
        EXPECT_FALSE(sent.contains(QStringLiteral("error"))) << compactJson(sent).toStdString();
        return sent.value(QStringLiteral("key")).toInt();
    }
    // {"result": …} or {"error": {"code", "message"}}, once the wallet has answered.
    QJsonObject answerOf(int key) { return ask({{QStringLiteral("key"), key}}, "awaitAnswer"); }
    QString signerOf(QJsonObject what, const QJsonObject& answer) {
        what.insert(QStringLiteral("signature"), answer.value(QStringLiteral("result")));
        return ask(what, "verify").value(QStringLiteral("address")).toString();
    }

    // Nothing slides in the settings sheet and its page `name` is shown.
    ::testing::AssertionResult sheetPageShown(const QString& name) {
        if (auto shown = road.waitFor(name); !shown)
            return shown;
        if (!test::waitUntil([&] {
                for (auto* modal : road.window()->findChildren<newui::ModalNavigator*>())
                    if (modal->isVisible() && modal->isSliding())
                        return false;
                return true;
            }))
            return ::testing::AssertionFailure() << "the settings sheet never stopped sliding";
        return test::waitForAnimationsToEnd();
    }

    // A signing sheet of the dapp: its title and message, a picture, the swipe or the close button; then
    // the go-back sheet it leaves, which closes by itself after an approval.
    void answerSigningSheet(const QString& title, const QString& method,
                            const std::function<void(const QString&)>& checkMessage, const QString& shot,
                            bool approve) {
        ASSERT_TRUE(settled(QStringLiteral("wc_signing_request_sheet")));
        QWidget* sheet = road.find(QStringLiteral("wc_signing_request_sheet"));
        ASSERT_NE(panelChecked(), nullptr);
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_sheet_title")), QStringList{title});
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_dapp_action")),
                  QStringList{kDappName + QStringLiteral(" would like to sign")});
        const QStringList rows = labelsIn(sheet, QStringLiteral("wc_message_row_value"));
        EXPECT_TRUE(rows.contains(method)) << rows.join(u'|').toStdString();
        EXPECT_TRUE(rows.contains(QStringLiteral("eip155:1"))) << rows.join(u'|').toStdString();
        auto* text = sheet->findChild<QTextEdit*>(QStringLiteral("wc_message_text"));
        ASSERT_NE(text, nullptr);
        checkMessage(text->toPlainText());
        auto* swiper = sheet->findChild<newui::ConfirmSwiper*>(QStringLiteral("wc_swiper"));
        ASSERT_NE(swiper, nullptr);
        EXPECT_TRUE(uncovered(swiper));
        road.shoot(shot);
        if (approve)
            ASSERT_TRUE(swipe(swiper));
        else
            ASSERT_TRUE(click(QStringLiteral("wc_sheet_header_close")));
    }

    // The go-back sheet after an answer: its title and message; a success closes by itself.
    void goBackShown(const QString& title, const QString& message, const QString& shot) {
        ASSERT_TRUE(settled(QStringLiteral("wc_go_back_sheet")));
        QWidget* sheet = road.find(QStringLiteral("wc_go_back_sheet"));
        ASSERT_NE(panelChecked(), nullptr);
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_go_back_title")), QStringList{title});
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_go_back_message")), QStringList{message});
        if (!shot.isEmpty())
            road.shoot(shot);
    }
    ::testing::AssertionResult noSheetShown() {
        if (test::waitUntil([&] { return road.find(QStringLiteral("request_sheet_panel")) == nullptr; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "a request sheet stays";
    }

    qvwc::test::FakeWalletConnectRelay relay;
    qvwc::test::SdkDapp dapp{QStringLiteral("sign_client_dapp.cjs")};
    QString session; // the dapp's session topic

private:
    WalletConnectEndpoints m_wcEndpoints;
};

TEST_F(WalletConnectPairingRoadTest, ADappPairsThroughTheConnectionsPageAndItsRequestsAreSigned) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- an Ethereum wallet on the local node, made on the create pages and paid by the node ----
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
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QStringLiteral("walletconnect_pair_00_phrase")));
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
    // The wallet's WalletConnect client is on the relay.
    ASSERT_TRUE(test::waitUntil([&] { return relay.liveConnections() >= 1; }));
    say(QStringLiteral("an Ethereum wallet paid 1.5 ETH at ") + address + QStringLiteral(", on the relay"));

    // ---- the dapp makes its pairing link ----
    ASSERT_TRUE(ask({{QStringLiteral("relayUrl"), relay.url().toString()}}, "start")
                    .value(QStringLiteral("ok"))
                    .toBool());
    const QJsonObject eip155{
        {QStringLiteral("chains"), texts({"eip155:1"})},
        {QStringLiteral("methods"), texts({"personal_sign", "eth_signTypedData_v4", "eth_sendTransaction"})},
        {QStringLiteral("events"), texts({"chainChanged", "accountsChanged"})}};
    const QJsonObject connected = ask(
        {{QStringLiteral("requiredNamespaces"), QJsonObject{{QStringLiteral("eip155"), eip155}}}}, "connect");
    const QString link = connected.value(QStringLiteral("uri")).toString();
    const QString pairingTopic = connected.value(QStringLiteral("pairingTopic")).toString();
    ASSERT_TRUE(link.startsWith(QStringLiteral("wc:"))) << link.toStdString();

    // ---- settings, the wallet's settings, its WalletConnect row: the connections page, empty ----
    ASSERT_TRUE(click(newui::TopBar::settingsKey()));
    ASSERT_TRUE(sheetPageShown(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(click(QStringLiteral("wallet_type_settings")));
    ASSERT_TRUE(sheetPageShown(QStringLiteral("wallet_settings_page")));
    ASSERT_TRUE(click(QStringLiteral("/wallet-connect-connections-listing")));
    ASSERT_TRUE(sheetPageShown(QStringLiteral("wc_connections_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("wc_connections_empty")));
    EXPECT_EQ(road.labelText(QStringLiteral("wc_connections_empty_text")),
              QStringLiteral("Active connections will appear here"));
    road.shoot(QStringLiteral("walletconnect_pair_01_connections_empty"));

    // ---- the link copied from the dapp and pasted in the URI dialog, confirmed ----
    ASSERT_TRUE(click(QStringLiteral("wc_paste_link_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("wc_enter_uri_dialog")));
    QGuiApplication::clipboard()->setText(link);
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::clipboard()->text() == link; }));
    ASSERT_TRUE(click(QStringLiteral("wc_enter_uri_paste_button")));
    {
        auto* dialog =
            road.find<newui::EnterWalletConnectURIWrapperWidget>(QStringLiteral("wc_enter_uri_dialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return dialog->controller()->text() == link; }))
            << dialog->controller()->text().toStdString();
        // The pasted link shows from its start.
        road.shoot(QStringLiteral("walletconnect_pair_02_uri_dialog"));
        EXPECT_EQ(dialog->controller()->lineEdit()->cursorPosition(), 0);
        ASSERT_TRUE(road.tabReachesEveryInputOf(dialog));
    }
    ASSERT_TRUE(click(QString::fromLatin1(newui::EnterWalletConnectURIWrapperWidget::kConfirmButtonName)));

    // ---- the dapp's proposal on the connection sheet, approved by the swipe ----
    ASSERT_TRUE(settled(QStringLiteral("wc_connection_request_sheet")));
    {
        QWidget* sheet = road.find(QStringLiteral("wc_connection_request_sheet"));
        ASSERT_NE(panelChecked(), nullptr);
        EXPECT_EQ(labelsIn(sheet, QStringLiteral("wc_dapp_action")),
                  QStringList{kDappName + QStringLiteral(" would like to connect")});
        EXPECT_TRUE(labelsIn(sheet, QStringLiteral("wallet_detail_value")).contains(kName));
        auto* entry = sheet->findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->shownValue().toLower(), newui::shortenWCAddress(address).toLower());
        EXPECT_FALSE(labelsIn(sheet, QStringLiteral("wc_permission_label")).isEmpty());
        auto* swiper = sheet->findChild<newui::ConfirmSwiper*>(QStringLiteral("wc_swiper"));
        ASSERT_NE(swiper, nullptr);
        road.shoot(QStringLiteral("walletconnect_pair_03_connect"));
        ASSERT_TRUE(swipe(swiper));
    }
    const QJsonObject approval = ask({{QStringLiteral("pairingTopic"), pairingTopic}}, "awaitApproval");
    ASSERT_FALSE(approval.contains(QStringLiteral("error"))) << compactJson(approval).toStdString();
    session = approval[QStringLiteral("session")][QStringLiteral("topic")].toString();
    ASSERT_FALSE(session.isEmpty());
    const QJsonArray accounts = approval[QStringLiteral("session")][QStringLiteral("namespaces")]
                                        [QStringLiteral("eip155")][QStringLiteral("accounts")]
                                            .toArray();
    EXPECT_TRUE(accounts.contains(QStringLiteral("eip155:1:") + address.toLower()))
        << compactJson(approval).toStdString();
    // The service hands the go-back sheet an empty message after a connection, not none.
    ASSERT_NO_FATAL_FAILURE(goBackShown(QStringLiteral("Success"),
                                        QStringLiteral("You can go back to your dApp now"),
                                        QStringLiteral("walletconnect_pair_04_go_back_connected")));
    ASSERT_TRUE(noSheetShown());
    say(QStringLiteral("the dapp's proposal approved by the swipe; its session ") + session.left(8));

    // ---- the pairing listed with the dapp's name ----
    ASSERT_TRUE(road.waitFor(QStringLiteral("wc_connections_list")));
    kit::ListItemRegularRowWidget* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        row = road.find<kit::ListItemRegularRowWidget>(pairingTopic);
        return row != nullptr;
    }));
    EXPECT_EQ(row->titleText(), kDappName);
    EXPECT_EQ(road.find(QStringLiteral("wc_connections_list"))
                  ->findChildren<kit::ListItemRegularRowWidget*>()
                  .size(),
              1);
    road.shoot(QStringLiteral("walletconnect_pair_05_connections_listed"));

    // ---- personal_sign, approved; ethers recovers the wallet's address ----
    const QString text = QStringLiteral("Sign in to Test dapp, nonce 73521");
    const int signKey = send(QStringLiteral("personal_sign"),
                             {QStringLiteral("0x") + QString::fromLatin1(text.toUtf8().toHex()), address});
    ASSERT_NO_FATAL_FAILURE(answerSigningSheet(
        QStringLiteral("Signing request"), QStringLiteral("personal_sign"),
        [&](const QString& shown) { EXPECT_EQ(shown, text); },
        QStringLiteral("walletconnect_pair_06_personal_sign"), true));
    const QJsonObject signedText = answerOf(signKey);
    ASSERT_TRUE(signedText.contains(QStringLiteral("result"))) << compactJson(signedText).toStdString();
    EXPECT_EQ(signerOf({{QStringLiteral("message"), text}}, signedText), address.toLower());
    ASSERT_NO_FATAL_FAILURE(goBackShown(QStringLiteral("Success"),
                                        QStringLiteral("You can go back to your dApp now"), QString()));
    ASSERT_TRUE(noSheetShown());
    say(QStringLiteral("personal_sign signed; ethers recovers the wallet's address"));

    // ---- eth_signTypedData_v4, approved; ethers recovers the wallet's address ----
    const QString typedData = compactJson(QJsonDocument::fromJson(QByteArray(kMailTypedData)).object());
    const int typedKey = send(QStringLiteral("eth_signTypedData_v4"), {address, typedData});
    ASSERT_NO_FATAL_FAILURE(answerSigningSheet(
        QStringLiteral("Signing request"), QStringLiteral("eth_signTypedData_v4"),
        [](const QString& shown) {
            EXPECT_TRUE(shown.contains(QStringLiteral("Ether Mail"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("Hello, Bob!"))) << shown.toStdString();
        },
        QStringLiteral("walletconnect_pair_07_typed_data"), true));
    const QJsonObject signedData = answerOf(typedKey);
    ASSERT_TRUE(signedData.contains(QStringLiteral("result"))) << compactJson(signedData).toStdString();
    EXPECT_EQ(signerOf({{QStringLiteral("typedData"), typedData}}, signedData), address.toLower());
    ASSERT_NO_FATAL_FAILURE(goBackShown(QStringLiteral("Success"),
                                        QStringLiteral("You can go back to your dApp now"), QString()));
    ASSERT_TRUE(noSheetShown());
    say(QStringLiteral("eth_signTypedData_v4 signed; ethers recovers the wallet's address"));

    // ---- eth_sendTransaction, approved: ganache mines it with the wallet's fees ----
    const QJsonObject payment{{QStringLiteral("from"), address},
                              {QStringLiteral("to"), kRecipient},
                              {QStringLiteral("value"), kPaid}};
    const int sendKey = send(QStringLiteral("eth_sendTransaction"), {payment});
    QString feeShown;
    ASSERT_NO_FATAL_FAILURE(answerSigningSheet(
        QStringLiteral("Approve request"), QStringLiteral("eth_sendTransaction"),
        [&](const QString& shown) {
            EXPECT_TRUE(shown.contains(QStringLiteral("0.25"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(kRecipient, Qt::CaseInsensitive)) << shown.toStdString();
            QWidget* sheet = road.find(QStringLiteral("wc_signing_request_sheet"));
            const QStringList labels = labelsIn(sheet, QStringLiteral("wc_message_row_label"));
            const QStringList values = labelsIn(sheet, QStringLiteral("wc_message_row_value"));
            for (qsizetype i = 0; i < labels.size() && i < values.size(); ++i)
                if (labels[i].endsWith(QStringLiteral("network fee"), Qt::CaseInsensitive))
                    feeShown = values[i];
            EXPECT_FALSE(feeShown.isEmpty()) << labels.join(u'|').toStdString();
        },
        QStringLiteral("walletconnect_pair_08_send_transaction"), true));
    const QJsonObject sent = answerOf(sendKey);
    ASSERT_TRUE(sent.contains(QStringLiteral("result"))) << compactJson(sent).toStdString();
    const QString hash = sent.value(QStringLiteral("result")).toString();
    const QJsonObject receipt = ganache.rpc(QStringLiteral("eth_getTransactionReceipt"), {hash}).toObject();
    EXPECT_EQ(receipt.value(QStringLiteral("status")).toString(), QStringLiteral("0x1"))
        << hash.toStdString();
    const QJsonObject mined = ganache.rpc(QStringLiteral("eth_getTransactionByHash"), {hash}).toObject();
    EXPECT_EQ(mined.value(QStringLiteral("from")).toString(), address.toLower());
    EXPECT_EQ(mined.value(QStringLiteral("to")).toString(), kRecipient);
    EXPECT_EQ(mined.value(QStringLiteral("value")).toString(), kPaid);
    EXPECT_EQ(
        ganache.rpc(QStringLiteral("eth_getBalance"), {kRecipient, QStringLiteral("latest")}).toString(),
        kPaid);
    // The dapp named no fee: the wallet's buffered quote, merged, is the gas price of a legacy transaction,
    // above the base fee of the block that took it; the fee the sheet showed is the one paid at most.
    const auto quantity = [](const QJsonValue& hex) {
        return hex.toString().mid(2).toULongLong(nullptr, 16);
    };
    EXPECT_EQ(mined.value(QStringLiteral("type")).toString(), QStringLiteral("0x0"));
    const qulonglong gas = quantity(mined.value(QStringLiteral("gas")));
    const qulonglong price = quantity(mined.value(QStringLiteral("gasPrice")));
    const QJsonObject block = ganache
                                  .rpc(QStringLiteral("eth_getBlockByNumber"),
                                       {receipt.value(QStringLiteral("blockNumber")), false})
                                  .toObject();
    EXPECT_GT(price, quantity(block.value(QStringLiteral("baseFeePerGas"))));
    char fee[32];
    std::snprintf(fee, sizeof fee, "%.4e", double(gas) * double(price) / 1e18);
    EXPECT_EQ(feeShown, QString::fromLatin1(fee).replace(QStringLiteral("e-0"), QStringLiteral("e-")) +
                            QStringLiteral(" ETH"));
    say(QStringLiteral("eth_sendTransaction mined: gas ") + QString::number(gas) + QStringLiteral(" at ") +
        QString::number(price) + QStringLiteral(" wei, base fee ") +
        QString::number(quantity(block.value(QStringLiteral("baseFeePerGas")))) +
        QStringLiteral(" wei; the sheet's fee row read \"") + feeShown + QStringLiteral("\""));
    ASSERT_NO_FATAL_FAILURE(goBackShown(QStringLiteral("Success"),
                                        QStringLiteral("You can go back to your dApp now"), QString()));
    ASSERT_TRUE(noSheetShown());

    // ---- one more payment, rejected by the sheet's close button: 5002 at the dapp, nothing sent ----
    const QJsonValue nonceBefore =
        ganache.rpc(QStringLiteral("eth_getTransactionCount"), {address, QStringLiteral("latest")});
    const int refusedKey = send(QStringLiteral("eth_sendTransaction"), {payment});
    ASSERT_NO_FATAL_FAILURE(answerSigningSheet(
        QStringLiteral("Approve request"), QStringLiteral("eth_sendTransaction"), [](const QString&) {},
        QStringLiteral("walletconnect_pair_09_rejected_transaction"), false));
    const QJsonObject refused = answerOf(refusedKey);
    ASSERT_TRUE(refused.contains(QStringLiteral("error"))) << compactJson(refused).toStdString();
    EXPECT_EQ(refused[QStringLiteral("error")][QStringLiteral("code")].toInt(), 5002)
        << compactJson(refused).toStdString();
    // The error's go-back sheet stays until it is pulled away.
    ASSERT_NO_FATAL_FAILURE(goBackShown(QStringLiteral("Error"), QStringLiteral("User rejected method"),
                                        QStringLiteral("walletconnect_pair_10_go_back_rejected")));
    ASSERT_TRUE(dragDown(road.find(QStringLiteral("wc_go_back_title"))));
    ASSERT_TRUE(noSheetShown());
    EXPECT_EQ(ganache.rpc(QStringLiteral("eth_getTransactionCount"), {address, QStringLiteral("latest")}),
              nonceBefore);
    EXPECT_EQ(
        ganache.rpc(QStringLiteral("eth_getBalance"), {kRecipient, QStringLiteral("latest")}).toString(),
        kPaid);
    say(QStringLiteral("the rejected payment reached the dapp as ") +
        QString::number(refused[QStringLiteral("error")][QStringLiteral("code")].toInt()));

    // ---- the pairing's page from the list; Delete, the alert's Delete: the pairing is gone ----
    ASSERT_TRUE(click(pairingTopic));
    ASSERT_TRUE(sheetPageShown(QStringLiteral("wc_pairing_details_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("wc_session_section")));
    EXPECT_TRUE(
        road.labelText(QStringLiteral("wc_pairing_expiry")).startsWith(QStringLiteral("Expires on: ")));
    EXPECT_TRUE(road.tabReachesEveryInputOf(road.find(QStringLiteral("wc_pairing_details_page"))));
    road.shoot(QStringLiteral("walletconnect_pair_11_pairing_page"));
    ASSERT_TRUE(click(QString::fromLatin1(newui::WCCDetailsWidget::kDeleteButtonName)));
    ASSERT_TRUE(road.waitFor(QString::fromLatin1(newui::WCCDetailsWidget::kAlertName)));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("walletconnect_pair_12_delete_alert"));
    ASSERT_TRUE(click(QString::fromLatin1(newui::WCCDetailsWidget::kAlertDeleteName)));
    ASSERT_TRUE(
        test::waitUntil([&] { return road.find(QStringLiteral("wc_pairing_details_page")) == nullptr; }));
    ASSERT_TRUE(sheetPageShown(QStringLiteral("wc_connections_empty")));
    EXPECT_EQ(road.find(pairingTopic), nullptr);
    road.shoot(QStringLiteral("walletconnect_pair_13_connections_after_delete"));
    // The dapp is told: its session ends.
    EXPECT_TRUE(test::waitUntil(
        [&] { return ask({}, "sessions").value(QStringLiteral("sessions")).toArray().isEmpty(); }));
    say(QStringLiteral("the pairing deleted from its page; the dapp's session ended"));
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
