#include "ui/new/wallet_connect/wallet_connect_pages_module.h"

#include "app_core/app_store.h"
#include "core/wallet_info.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/new/wallet_connect/wallet_connect_pairing_details_page.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"
#include "web3/wallet_connect/wallet_kit_service.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#include <stdexcept>

namespace qv {

namespace newui {

namespace {

QStringList textsOf(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray())
        if (item.isString())
            out << item.toString();
    return out;
}

std::optional<WCPeerMetadata> peerOf(const QJsonObject& metadata) {
    if (metadata.isEmpty())
        return std::nullopt;
    return WCPeerMetadata{metadata.value(QLatin1String("name")).toString(),
                          metadata.value(QLatin1String("url")).toString(),
                          textsOf(metadata.value(QLatin1String("icons")))};
}

WCNamespaces namespacesOf(const QJsonObject& wire) {
    WCNamespaces out;
    for (auto it = wire.begin(); it != wire.end(); ++it) {
        const QJsonObject space = it.value().toObject();
        out.insert(it.key(), WCNamespace{textsOf(space.value(QLatin1String("chains"))),
                                         textsOf(space.value(QLatin1String("accounts"))),
                                         textsOf(space.value(QLatin1String("methods"))),
                                         textsOf(space.value(QLatin1String("events")))});
    }
    return out;
}

class WalletKitConnections final : public WCConnectionsService {
public:
    explicit WalletKitConnections(std::shared_ptr<WalletKitServiceBase> service)
        : m_service(std::move(service)) {
        using State = std::pair<QList<WCPairingInfo>, bool>;
        reactive::ReactionOptions options;
        options.fireImmediately = true;
        m_follow = reactive::reaction(
            [this]() -> State {
                QList<WCPairingInfo> list;
                for (const qv::WCPairingInfo& pairing : m_service->pairings.get())
                    list << WCPairingInfo{pairing.topic, pairing.expiry, peerOf(pairing.peerMetadata)};
                return {list, m_service->isLoadingConnections.get()};
            },
            [this](const State& state) {
                pairings.set(state.first);
                isLoadingConnections.set(state.second);
            },
            options);
    }

    QCoro::Task<> pairWithUri(QUrl uri) override {
        const std::shared_ptr<WalletKitServiceBase> service = m_service;
        QCoro::Task<> pairing = service->pairWithUri(uri.toString(QUrl::FullyEncoded));
        co_await std::move(pairing);
    }

    QList<WCSessionInfo> getSessionsForPairingInfo(const WCPairingInfo& pairing) override {
        qv::WCPairingInfo own;
        own.topic = pairing.topic;
        own.expiry = pairing.expiry;
        QList<WCSessionInfo> out;
        for (const qvwc::Session& session : m_service->getSessionsForPairingInfo(own))
            out << WCSessionInfo{session.topic, session.pairingTopic, namespacesOf(session.namespaces)};
        return out;
    }

    QCoro::Task<> deletePairing(QString topic) override {
        const std::shared_ptr<WalletKitServiceBase> service = m_service;
        QCoro::Task<> deleting = service->deletePairing(topic);
        co_await std::move(deleting);
    }

    QString currentWalletName() const override {
        const std::shared_ptr<AppStore> store = serviceRegistry().get<AppStore>();
        const std::shared_ptr<WalletBase> wallet = store ? store->wallet.get() : nullptr;
        return wallet ? wallet->walletInfo()->name : QString();
    }

private:
    std::shared_ptr<WalletKitServiceBase> m_service;
    reactive::Disposer m_follow;
};

// The store's hold on the service, which the registry makes on the first wallet change that asks for
// it, for the wallet current then.
class RegistryWalletKit final : public WalletKitService {
public:
    explicit RegistryWalletKit(ServiceRegistry* registry) : m_registry(registry) {}
    void resetConnectionState() override { kit()->resetConnectionState(); }
    QCoro::Task<> onDispose() override {
        const std::shared_ptr<WalletKitServiceBase> service = kit();
        QCoro::Task<> disposing = service->onDispose();
        co_await std::move(disposing);
    }
    void create() override { kit()->create(); }
    QCoro::Task<> init() override {
        const std::shared_ptr<WalletKitServiceBase> service = kit();
        QCoro::Task<> starting = service->init();
        co_await std::move(starting);
    }

private:
    std::shared_ptr<WalletKitServiceBase> kit() { return m_registry->get<WalletKitServiceBase>(); }
    ServiceRegistry* m_registry;
};

} // namespace

std::shared_ptr<WCConnectionsService> connectionsOf(std::shared_ptr<WalletKitServiceBase> service) {
    return std::make_shared<WalletKitConnections>(std::move(service));
}

} // namespace newui

AppModule newWalletConnectPagesModule() {
    AppModule module;
    module.name = "ui/new/wallet_connect/pages";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        ServiceRegistry* lookUp = &registry;
        const std::shared_ptr<SecureStorage> secure = setup.firstArgs().secureStorage;
        registry.registerLazySingleton<WalletKitServiceBase>([lookUp, secure] {
            if (!secure)
                throw std::runtime_error("WalletConnect needs the secure store");
            auto service = keepingAlive(
                new WalletKitServiceBase(lookUp->get<BottomSheetService>(), lookUp->get<WalletConnectKeyService>(),
                                         lookUp->get<AppStore>(), lookUp->get<qvprefs::Preferences>(), *secure),
                secure);
            service->create();
            return service;
        });
        registry.get<AppStore>()->setWalletKitService(std::make_shared<newui::RegistryWalletKit>(lookUp));
        registry.registerLazySingleton<newui::WCConnectionsService>(
            [lookUp] { return newui::connectionsOf(lookUp->get<WalletKitServiceBase>()); });
    };
    return module;
}

std::vector<RouteEntry> newWalletConnectRoutes() {
    const RouteMaker listing = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const std::optional<QUrl> uri = route_args::optional<QUrl>(settings.arguments);
        ServiceRegistry* held = &registry;
        return handleRouteWithPlatformAwareness([uri, held](QWidget* parent) -> QWidget* {
            const auto service = held->get<newui::WCConnectionsService>();
            const auto images = [held]() -> kit::WebImageLoaderPtr {
                return held->isRegistered<kit::WebImageLoader>() ? held->get<kit::WebImageLoader>() : nullptr;
            };
            newui::WalletConnectConnectionsView::Options options;
            options.images = images();
            // The page pushes a pairing's page on the navigator it is shown in.
            auto shown = std::make_shared<QPointer<QWidget>>();
            options.openPairing = [service, images, shown](const newui::WCPairingInfo& pairing) {
                Navigator* navigator = *shown ? navigatorOf(shown->data()) : nullptr;
                if (!navigator)
                    return;
                navigator->push(handleRouteWithPlatformAwareness([pairing, service, images](QWidget* host) {
                    newui::WalletConnectPairingDetailsPage::Options page;
                    page.images = images();
                    return new newui::WalletConnectPairingDetailsPage(pairing, service, page, host);
                }));
            };
            auto* page = new newui::WalletConnectConnectionsView(service, uri, options, parent);
            *shown = page;
            return page;
        });
    };
    return {RouteEntry{QStringLiteral("/wallet-connect-connections-listing"), PageRouteKind::standard,
                       route_flags::none, listing}};
}

} // namespace qv
