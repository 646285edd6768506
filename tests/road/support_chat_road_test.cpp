// The live support chat through the running application, by object name: a Bitcoin wallet made on the
// create pages (the Electrum fake on loopback), then the chat page on the window's stack over a loopback
// chat server with a test certificate, its host given to the support view model as a build would give
// it. The chat receives the wallet's attributes; the conversation token it sends is kept in the
// application's secure store and continues the conversation when the page is opened again.

#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"
#include "settings/support_view_model.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/settings/support_chat_page.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "http/fake_http_server.h"
#include "road_create_pages.h"
#include "run_task.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");

// A chat page that sends its "loaded" message with the conversation token, shows every message it is
// sent and reports it back.
class ChatServer : public FakeHttpServer {
public:
    QString token = QStringLiteral("road-conversation-1");
    QList<QByteArray> pages;
    QStringList received;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        if (request.method == "POST" && request.target == "/attributes") {
            received.push_back(QString::fromUtf8(request.body));
            respond(200, "text/plain", "ok");
        } else if (request.target.startsWith("/widget?")) {
            pages.push_back(request.target);
            respond(200, "text/html; charset=utf-8", page());
        } else {
            respond(404, "text/plain", "no");
        }
    }

private:
    QByteArray page() const {
        const QString loaded = QStringLiteral(R"({"event":"loaded","config":{"authToken":"%1"}})").arg(token);
        return QStringLiteral(
                   R"(<!doctype html><html><body style="font-family:sans-serif;background:#fff;color:#111;margin:0;padding:8px">
<h3>Support chat</h3><p>Attributes received:</p>
<pre id="got" style="white-space:pre-wrap;word-break:break-all"></pre><script>
window.addEventListener('message', function (e) {
    document.getElementById('got').textContent = String(e.data);
    var x = new XMLHttpRequest(); x.open('POST', '/attributes', false);
    try { x.send(String(e.data)); } catch (err) {}
});
window.ReactNativeWebView.postMessage('chatwoot-widget:%1');
</script></body></html>)")
            .arg(loaded)
            .toUtf8();
    }
};

class SupportChatRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }
    void SetUp() override {
        const TestCertificate& tls = loopbackCertificate();
        chat.useTls(tls.certificate, tls.key);
        ChatwootWidget::trustCertificateForTests(tls.certificate);
        addresses.chatHost = QStringLiteral("https://chat.support.test:%1").arg(chat.port());
        addresses.chatWebsiteToken = QStringLiteral("road-site");
    }

    // The chat page pushed on the window's stack, as its route would push it; waits for one more message
    // of attributes to reach the chat.
    ::testing::AssertionResult openChat() {
        const qsizetype before = chat.received.size();
        auto vm = std::make_shared<SupportViewModel>(addresses, false);
        const auto settings = serviceRegistry().get<SettingsStore>();
        const auto wallet = serviceRegistry().get<AppStore>()->wallet.get();
        const SupportChatAttributes attributes = vm->chatAttributes(*settings, wallet.get());
        std::shared_ptr<SecureStorage> storage = serviceRegistry().get<SecureStorage>();
        road.navigator()->push(handleRouteWithPlatformAwareness([vm, storage, attributes](QWidget* parent) {
            return new SupportChatPage(vm, storage, attributes, parent);
        }));
        if (auto r = road.waitForPage(QStringLiteral("support_chat_page")); !r)
            return r;
        if (!waitUntil([&] { return chat.received.size() > before; }, 30000))
            return ::testing::AssertionFailure() << "the chat received no attributes";
        return ::testing::AssertionSuccess();
    }
    // Leaves the chat by its back arrow.
    ::testing::AssertionResult leaveChat() {
        QAbstractButton* back = nullptr;
        if (QWidget* bar = road.find(QStringLiteral("modal_top_bar")))
            for (QAbstractButton* button : bar->findChildren<QAbstractButton*>())
                if (button->accessibleName() == QStringLiteral("Go back"))
                    back = button;
        if (!back)
            return ::testing::AssertionFailure() << "no back arrow on the chat";
        back->click();
        return road.waitForPage(QStringLiteral("new_dashboard_page_key"));
    }
    QUrlQuery lastQuery() const { return QUrlQuery(QString::fromUtf8(chat.pages.last().mid(8))); }

    ChatServer chat;
    SupportAddresses addresses;
    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
};

TEST_F(SupportChatRoadTest, TheChatGetsTheWalletsAttributesAndTheTokenContinuesTheConversation) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(
        createWalletOnTheCreatePages(road, QStringLiteral("new_wallet_type_bitcoin_button_key"),
                                     QStringLiteral("Chat Road"), QStringLiteral("chat_00_phrase")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));

    // ---- first visit: no conversation yet; the wallet's attributes arrive ----
    ASSERT_TRUE(openChat());
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("website_token")), QStringLiteral("road-site"));
    EXPECT_FALSE(lastQuery().hasQueryItem(QStringLiteral("cw_conversation")));
    const QString message = chat.received.last();
    ASSERT_TRUE(message.startsWith(QStringLiteral("chatwoot-widget:")));
    const QJsonObject attributes = QJsonDocument::fromJson(message.mid(16).toUtf8())
                                       .object()
                                       .value(QStringLiteral("customAttributes"))
                                       .toObject();
    EXPECT_EQ(attributes.value(QStringLiteral("wallet_type")).toString(), QStringLiteral("bitcoin"));
    EXPECT_NE(attributes.value(QStringLiteral("wallet_sync_state")).toString(), QStringLiteral("Unknown"));
    EXPECT_TRUE(attributes.value(QStringLiteral("app_version"))
                    .toString()
                    .startsWith(QStringLiteral("Corvane Wallet - ")));
    EXPECT_EQ(attributes.value(QStringLiteral("built_in_tor")).toString(), QStringLiteral("Disabled"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    road.shoot(QStringLiteral("chat_01_first_visit"));
    ASSERT_TRUE(leaveChat());

    // ---- second visit: the stored token continues the conversation; the new one replaces it ----
    chat.token = QStringLiteral("road-conversation-2");
    ASSERT_TRUE(openChat());
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("cw_conversation")),
              QStringLiteral("road-conversation-1"));
    const std::optional<QString> stored = runTask(road.secureStorage().read(kChatwootCookieKey));
    EXPECT_EQ(stored, std::optional<QString>(QStringLiteral("road-conversation-2")));
    road.shoot(QStringLiteral("chat_02_second_visit"));
    ASSERT_TRUE(leaveChat());
}

} // namespace
} // namespace qv::test
