// The live chat in a real web engine over a loopback chat server that posts the widget's messages and
// records what it is sent: the conversation token kept across visits, the attributes the chat receives,
// and the messages that are ignored.

#include "ui/classic/settings/support_chat_page.h"

#include "settings/settings_store.h"
#include "settings/support_view_model.h"

#include "http/fake_http_server.h"
#include "settings_test_support.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// A secure store that remembers every write, so a token written and then replaced is still seen.
class RecordingStore final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        const auto it = entries.constFind(key);
        co_return it == entries.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override {
        entries.insert(key, value);
        writes.push_back(key + QLatin1Char('=') + value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        entries.remove(key);
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> readAll() override { co_return entries; }
    QCoro::Task<> removeAll() override {
        entries.clear();
        co_return;
    }

    QMap<QString, QString> entries;
    QStringList writes;
};

// The chat page: it tries to reach another host, posts two messages that must be ignored, then the
// "loaded" message with the conversation token, and reports each message it is sent.
class FakeChatServer : public test::FakeHttpServer {
public:
    QString token = QStringLiteral("conv-1");
    QList<QByteArray> targets;
    QStringList received;

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        targets.push_back(request.target);
        if (request.method == "POST" && request.target == "/attributes") {
            received.push_back(QString::fromUtf8(request.body));
            respond(200, "text/plain", "ok");
        } else if (request.target.startsWith("/widget?")) {
            respond(200, "text/html; charset=utf-8", page());
        } else {
            respond(404, "text/plain", "no");
        }
    }

private:
    QByteArray page() const {
        const QString loaded = QStringLiteral(R"({"event":"loaded","config":{"authToken":"%1"}})").arg(token);
        return QStringLiteral(
                   R"(<!doctype html><html><body><p>Chat</p><pre id="got" style="white-space:pre-wrap;word-break:break-all"></pre><script>
function send(method, path, body) {
    var x = new XMLHttpRequest(); x.open(method, path, false);
    try { x.send(body); } catch (e) {}
}
window.addEventListener('message', function (e) {
    document.getElementById('got').textContent = String(e.data);
    send('POST', '/attributes', String(e.data));
});
send('GET', 'https://elsewhere.test:%1/leak', null);
window.ReactNativeWebView.postMessage('chatwoot-widgex:{"event":"loaded","config":{"authToken":"wrong prefix"}}');
window.ReactNativeWebView.postMessage('chatwoot-widget:{"event":"loaded","config":{"authToken":7}}');
window.ReactNativeWebView.postMessage('chatwoot-widget:%2');
</script></body></html>)")
            .arg(port())
            .arg(loaded)
            .toUtf8();
    }
};

class SupportChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        const test::TestCertificate& tls = test::loopbackCertificate();
        server.useTls(tls.certificate, tls.key);
        ChatwootWidget::trustCertificateForTests(tls.certificate);
        SupportAddresses addresses;
        addresses.chatHost = QStringLiteral("https://chat.support.test:%1").arg(server.port());
        addresses.chatWebsiteToken = QStringLiteral("site-token");
        vm = std::make_shared<SupportViewModel>(addresses, false);
        settings = harness.load();
    }

    // Opens the page, waits for the attributes of one more "loaded" message, and closes it again.
    QByteArray visit(const SupportChatAttributes& attributes) {
        const qsizetype before = server.received.size();
        auto page = std::make_unique<SupportChatPage>(vm, store, attributes);
        page->resize(400, 600);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return server.received.size() > before; }));
        if (const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS"); !folder.isEmpty()) {
            // The picture once the message the chat received has been drawn under its title.
            QImage picture;
            waitUntil(
                [&] {
                    picture = page->grab().toImage();
                    const QRect area =
                        page->chat()->geometry().translated(page->chat()->parentWidget()->pos());
                    for (int y = area.top() + 50; y < std::min(area.bottom(), area.top() + 200); ++y)
                        for (int x = area.left(); x < area.right(); ++x)
                            if (qGray(picture.pixel(x, y)) < 100)
                                return true;
                    return false;
                },
                5000);
            picture.save(QDir(folder).filePath(QStringLiteral("support_chat_%1.png").arg(before + 1)));
        }
        for (const QByteArray& target : server.targets)
            if (target.startsWith("/widget?"))
                last = target;
        return last;
    }

    FakeChatServer server;
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<SupportViewModel> vm;
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    QByteArray last;
};

TEST_F(SupportChatTest, FirstVisitStoresTheTokenAndTellsTheChatTheInstallationSecondVisitContinuesIt) {
    const SupportChatAttributes attributes = vm->chatAttributes(*settings, nullptr);
    ASSERT_EQ(attributes.walletType, QStringLiteral("Unknown"));
    ASSERT_EQ(attributes.walletSyncState, QStringLiteral("Unknown"));

    const QUrlQuery first(QString::fromUtf8(visit(attributes).mid(8)));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("website_token")), QStringLiteral("site-token"));
    EXPECT_FALSE(first.hasQueryItem(QStringLiteral("cw_conversation")));
    // The two malformed messages stored nothing; only the "loaded" token is kept.
    EXPECT_EQ(store->writes, QStringList{QStringLiteral("chatwootCookie=conv-1")});
    ASSERT_EQ(server.received.size(), 1);
    const QString message = server.received.first();
    ASSERT_TRUE(message.startsWith(QStringLiteral("chatwoot-widget:")));
    const QJsonObject posted = QJsonDocument::fromJson(message.mid(16).toUtf8()).object();
    EXPECT_EQ(posted.value(QStringLiteral("event")).toString(), QStringLiteral("set-custom-attributes"));
    const QJsonObject expected{{QStringLiteral("app_version"), attributes.appVersion},
                               {QStringLiteral("fiat_api_mode"), attributes.fiatApiMode},
                               {QStringLiteral("wallet_type"), QStringLiteral("Unknown")},
                               {QStringLiteral("wallet_sync_state"), QStringLiteral("Unknown")},
                               {QStringLiteral("built_in_tor"), attributes.builtInTorState}};
    EXPECT_EQ(posted.value(QStringLiteral("customAttributes")).toObject(), expected);
    // The keys in their order.
    qsizetype at = 0;
    for (const char* key : {"event", "customAttributes", "app_version", "fiat_api_mode", "wallet_type",
                            "wallet_sync_state", "built_in_tor"}) {
        const qsizetype next = message.indexOf(QLatin1String(key));
        EXPECT_GT(next, at) << key;
        at = next;
    }
    // The view loads nothing from another host.
    EXPECT_FALSE(server.targets.contains(QByteArray("/leak")));

    server.token = QStringLiteral("conv-2");
    const QUrlQuery second(QString::fromUtf8(visit(attributes).mid(8)));
    EXPECT_EQ(second.queryItemValue(QStringLiteral("cw_conversation")), QStringLiteral("conv-1"));
    EXPECT_EQ(store->entries.value(kChatwootCookieKey), QStringLiteral("conv-2"));
    EXPECT_EQ(server.received.size(), 2);
    // Checked again a whole visit later: a request let through on the first visit has arrived by now.
    EXPECT_FALSE(server.targets.contains(QByteArray("/leak")));
}

TEST(ChatLoadedToken, TakesOnlyALoadedMessageWithATextToken) {
    const struct {
        const char* message;
        std::optional<QString> token;
    } cases[] = {
        {R"(chatwoot-widget:{"event":"loaded","config":{"authToken":"abc"}})", QStringLiteral("abc")},
        {R"(chatwoot-widget:{"event":"loaded","config":{"authToken":""}})", QString()},
        {"chatwoot-w", std::nullopt},
        {"", std::nullopt},
        {R"({"event":"loaded","config":{"authToken":"abc"}})", std::nullopt},
        {R"(chatwoot-widgex:{"event":"loaded","config":{"authToken":"abc"}})", std::nullopt},
        {"chatwoot-widget:not json", std::nullopt},
        {R"(chatwoot-widget:["loaded"])", std::nullopt},
        {R"(chatwoot-widget:{"event":"closed","config":{"authToken":"abc"}})", std::nullopt},
        {R"(chatwoot-widget:{"event":"loaded","config":{"authToken":7}})", std::nullopt},
        {R"(chatwoot-widget:{"event":"loaded"})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chatLoadedToken(QString::fromUtf8(c.message)), c.token) << c.message;
}

} // namespace
} // namespace qv
