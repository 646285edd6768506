#pragma once
// "/support/live_chat": the live support chat in an embedded web view. The view uses an off-the-record
// profile that loads nothing but https addresses of the chat host; the chat's conversation token is kept
// in the secure store so a later visit continues the same conversation, and the chat is told the
// installation's facts once it has loaded.

#include "secrets/secure_storage.h"
#include "settings/support_view_model.h"
#include "ui/classic/routing/route_table.h"

#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace qv {

inline const QString kChatwootCookieKey = QStringLiteral("chatwootCookie");
inline const QString kChatwootMessagePrefix = QStringLiteral("chatwoot-widget:");

// The conversation token of a chat "loaded" message; none for any other message, one without the
// prefix, one whose rest is not a JSON object, or a "loaded" one without a text "config"."authToken".
std::optional<QString> chatLoadedToken(const QString& message);

// The message that sets the five attributes on the conversation.
QString chatAttributesMessage(const SupportChatAttributes& attributes);

// The object the chat page reaches as "ReactNativeWebView": postMessage carries the page's messages in,
// toPage the application's messages out.
class ChatBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void postMessage(const QString& data) { emit fromPage(data); }

signals:
    void fromPage(const QString& data);
    void toPage(const QString& data);
};

class ChatwootWidget : public QWidget {
    Q_OBJECT
public:
    ChatwootWidget(std::shared_ptr<SecureStorage> storage, QUrl address, SupportChatAttributes attributes,
                   QWidget* parent = nullptr);
    ~ChatwootWidget() override;

    QWebEngineView* webView() const { return m_view; }
    const QUrl& address() const { return m_address; }

    // Tests only: TLS errors for exactly this certificate are accepted, so a loopback chat server with a
    // test certificate can be reached; every other certificate error still refuses the page.
    static void trustCertificateForTests(const QSslCertificate& certificate);

signals:
    // After a "loaded" message's token has been stored and the attributes posted.
    void attributesPosted();

private:
    void onMessage(const QString& data);

    std::shared_ptr<SecureStorage> m_storage;
    QUrl m_address;
    SupportChatAttributes m_attributes;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    ChatBridge* m_bridge = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class SupportChatPage : public QWidget {
    Q_OBJECT
public:
    // attributes are read by the caller when the page is built.
    SupportChatPage(std::shared_ptr<SupportViewModel> viewModel, std::shared_ptr<SecureStorage> storage,
                    SupportChatAttributes attributes, QWidget* parent = nullptr);
    ~SupportChatPage() override;

    // Null until the stored token has been read.
    ChatwootWidget* chat() const { return m_chat; }

signals:
    void chatShown();

private:
    void showChat(const QString& token);

    std::shared_ptr<SupportViewModel> m_viewModel;
    std::shared_ptr<SecureStorage> m_storage;
    SupportChatAttributes m_attributes;
    QWidget* m_area = nullptr;
    ChatwootWidget* m_chat = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The chat route, served only when a chat host is configured.
std::vector<RouteEntry> supportChatRoutes();

} // namespace qv
