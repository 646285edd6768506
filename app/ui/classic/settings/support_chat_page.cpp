#include "ui/classic/settings/support_chat_page.h"

#include "app_core/app_store.h"
#include "core/wallet_base.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace qv {

namespace {

Navigator* nearestNavigator(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

QSslCertificate& testCertificate() {
    static QSslCertificate certificate;
    return certificate;
}

// Everything but https addresses of the chat's own host and port is refused, so the view cannot be led
// elsewhere by the page.
class ChatHostOnly : public QWebEngineUrlRequestInterceptor {
public:
    ChatHostOnly(QUrl chat, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_chat(std::move(chat)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const bool allowed = url.scheme() == QLatin1String("https") &&
                             url.host().compare(m_chat.host(), Qt::CaseInsensitive) == 0 &&
                             url.port(443) == m_chat.port(443);
        if (!allowed)
            info.block(true);
    }

private:
    QUrl m_chat;
};

// Gives the page a "ReactNativeWebView" object whose postMessage reaches the application at once (the
// channel connects asynchronously, so early messages wait in a queue) and turns the application's
// messages into "message" events of the window.
QString bridgeScript() {
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelJs.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelJs.readAll());
    source += QStringLiteral(R"JS(
(function () {
    var queue = [];
    var target = null;
    window.ReactNativeWebView = {
        postMessage: function (data) {
            if (target) target.postMessage(String(data)); else queue.push(String(data));
        }
    };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        target = channel.objects.ReactNativeWebView;
        target.toPage.connect(function (data) {
            window.dispatchEvent(new MessageEvent('message', { data: data }));
        });
        while (queue.length) target.postMessage(queue.shift());
    });
})();
)JS");
    return source;
}

QCoro::Task<QString> readStoredToken(std::shared_ptr<SecureStorage> storage) {
    try {
        const std::optional<QString> token = co_await storage->read(kChatwootCookieKey);
        co_return token.value_or(QString());
    } catch (const std::exception& error) {
        // An unreachable store opens a new conversation rather than no chat.
        printV(QStringLiteral("Support chat: the conversation token could not be read: ") +
               QString::fromUtf8(error.what()));
    }
    co_return QString();
}

QCoro::Task<> storeToken(std::shared_ptr<SecureStorage> storage, QString token) {
    try {
        co_await storage->write(kChatwootCookieKey, token);
    } catch (const std::exception& error) {
        printV(QStringLiteral("Support chat: the conversation token could not be stored: ") +
               QString::fromUtf8(error.what()));
    }
}

} // namespace

std::optional<QString> chatLoadedToken(const QString& message) {
    if (!message.startsWith(kChatwootMessagePrefix))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(message.mid(kChatwootMessagePrefix.size()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("event")).toString() != QLatin1String("loaded"))
        return std::nullopt;
    const QJsonValue token =
        object.value(QStringLiteral("config")).toObject().value(QStringLiteral("authToken"));
    if (!token.isString())
        return std::nullopt;
    return token.toString();
}

QString chatAttributesMessage(const SupportChatAttributes& attributes) {
    // Written by hand so the keys keep their order (a JSON object of Qt sorts them).
    const auto text = [](const QString& value) {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    const std::pair<const char*, const QString*> fields[] = {
        {"app_version", &attributes.appVersion},       {"fiat_api_mode", &attributes.fiatApiMode},
        {"wallet_type", &attributes.walletType},       {"wallet_sync_state", &attributes.walletSyncState},
        {"built_in_tor", &attributes.builtInTorState},
    };
    QStringList custom;
    for (const auto& [key, value] : fields)
        custom.push_back(text(QString::fromLatin1(key)) + QLatin1Char(':') + text(*value));
    return kChatwootMessagePrefix +
           QStringLiteral(R"({"event":"set-custom-attributes","customAttributes":{)") +
           custom.join(QLatin1Char(',')) + QStringLiteral("}}");
}

// ---- the web view ----

void ChatwootWidget::trustCertificateForTests(const QSslCertificate& certificate) {
    testCertificate() = certificate;
}

ChatwootWidget::ChatwootWidget(std::shared_ptr<SecureStorage> storage, QUrl address,
                               SupportChatAttributes attributes, QWidget* parent)
    : QWidget(parent), m_storage(std::move(storage)), m_address(std::move(address)),
      m_attributes(std::move(attributes)) {
    setObjectName(QStringLiteral("support_chat_widget"));
    // No storage name: an off-the-record profile, nothing of the chat is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setUrlRequestInterceptor(new ChatHostOnly(m_address, m_profile));

    auto* page = new QWebEnginePage(m_profile, m_profile);
    page->setBackgroundColor(Qt::transparent);
    m_bridge = new ChatBridge(page);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("ReactNativeWebView"), m_bridge);
    page->setWebChannel(channel);

    QWebEngineScript script;
    script.setName(QStringLiteral("react-native-web-view"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(bridgeScript());
    page->scripts().insert(script);

    connect(page, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError copy = error;
        const QList<QSslCertificate> chain = copy.certificateChain();
        if (!testCertificate().isNull() && !chain.isEmpty() && chain.first() == testCertificate())
            copy.acceptCertificate();
        else
            copy.rejectCertificate();
    });
    connect(m_bridge, &ChatBridge::fromPage, this, &ChatwootWidget::onMessage);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("support_chat_web_view"));
    m_view->setPage(page);
    m_view->setAccessibleName(QStringLiteral("Live support chat"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->load(m_address);
}

ChatwootWidget::~ChatwootWidget() {
    *m_alive = false;
    // The page must go before its profile.
    if (m_view) {
        QWebEnginePage* page = m_view->page();
        m_view->setPage(nullptr);
        delete page;
    }
}

void ChatwootWidget::onMessage(const QString& data) {
    const std::optional<QString> token = chatLoadedToken(data);
    if (!token)
        return;
    QPointer<ChatwootWidget> self(this);
    const std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<> storing = storeToken(m_storage, *token);
    storing.then([self, alive] {
        if (!self || !alive.lock())
            return;
        emit self->m_bridge->toPage(chatAttributesMessage(self->m_attributes));
        emit self->attributesPosted();
    });
}

// ---- the page ----

namespace {
constexpr int kBackHitArea = 40;
} // namespace

SupportChatPage::SupportChatPage(std::shared_ptr<SupportViewModel> viewModel,
                                 std::shared_ptr<SecureStorage> storage, SupportChatAttributes attributes,
                                 QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_storage(std::move(storage)),
      m_attributes(std::move(attributes)) {
    setObjectName(QStringLiteral("support_chat_page"));
    // The back arrow as the bar draws it, on a hit area a finger finds (the bar's own slot is smaller).
    newui::ModernButtonOptions back;
    back.icon = newui::KitIcon::backIos();
    back.iconColor = newui::themeColor(kit::ColorRole::onSurfaceVariant);
    back.iconSize = newui::ModalTopBar::kSlot * 2.0 / 3.0;
    back.semanticLabel = S::current().seed_alert_back();
    back.onPressed = [this] {
        if (Navigator* navigator = nearestNavigator(this))
            navigator->maybePop();
    };
    newui::ModalTopBarOptions bar;
    bar.leadingWidget = new newui::ModernButton(kBackHitArea, std::move(back));
    auto* topBar = new newui::ModalTopBar(S::current().settings_support(), bar);
    followTexts(this, [topBar] { topBar->setTitle(S::current().settings_support()); });
    m_area = new QWidget;
    m_area->setObjectName(QStringLiteral("support_chat_area"));
    auto* areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(m_area, 1);

    // Keeps clear of an on-screen keyboard.
    QInputMethod* input = QGuiApplication::inputMethod();
    connect(input, &QInputMethod::keyboardRectangleChanged, this, [layout, input] {
        layout->setContentsMargins(0, 0, 0,
                                   input->isVisible() ? int(input->keyboardRectangle().height()) : 0);
    });

    QPointer<SupportChatPage> self(this);
    const std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<QString> reading = readStoredToken(m_storage);
    reading.then([self, alive](const QString& token) {
        if (self && alive.lock())
            self->showChat(token);
    });
}

SupportChatPage::~SupportChatPage() {
    *m_alive = false;
}

void SupportChatPage::showChat(const QString& token) {
    m_chat = new ChatwootWidget(m_storage, QUrl(m_viewModel->fetchUrl(token)), m_attributes, m_area);
    m_area->layout()->addWidget(m_chat);
    emit chatShown();
}

// ---- route ----

std::vector<RouteEntry> supportChatRoutes() {
    auto vm = std::make_shared<SupportViewModel>();
    if (vm->fetchUrl().isEmpty())
        return {};
    const RouteMaker chat = [vm](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        const std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        const std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
        const SupportChatAttributes attributes = vm->chatAttributes(*settings, wallet.get());
        std::shared_ptr<SecureStorage> storage = registry.get<SecureStorage>();
        return handleRouteWithPlatformAwareness([vm, storage, attributes](QWidget* parent) {
            return new SupportChatPage(vm, storage, attributes, parent);
        });
    };
    return {{QStringLiteral("/support/live_chat"), PageRouteKind::standard, route_flags::none, chat}};
}

} // namespace qv
