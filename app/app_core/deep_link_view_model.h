#pragma once
// Holds a link that should open a page once the user is let in, and is the source of incoming payment
// links for the send page. Nothing on this platform feeds it a link (no launch links, no quick
// actions), so no route is ever derived; the interface is what the access gate, the login reaction and
// the send page rely on.

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"

#include <qvreactive/listeners.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class LinkViewModel {
public:
    // Pushes a route with its argument object on the root navigator.
    using PushRoute = std::function<void(const QString& routeName, const QVariant& arguments)>;

    LinkViewModel(std::shared_ptr<AppStore> appStore,
                  std::shared_ptr<AuthenticationStore> authenticationStore, QPointer<QObject> navigatorKey,
                  PushRoute pushRoute = {});

    // Called after each login: from now on a pending link may open its page.
    QCoro::Task<> markReadyToOpenPage();
    QCoro::Task<> handleLink();

    // The page for the pending link; reads the authentication state so that callers re-evaluate on
    // every change of it. No link maps to a page on this platform.
    std::optional<QString> getRouteToGo() const;
    QVariant getRouteArgs() const { return {}; }

    const std::optional<QUrl>& currentLink() const { return m_currentLink; }
    void clearLink() { m_currentLink.reset(); }
    bool isReadyToOpenPage() const { return m_isReady; }

    // Subscribes to incoming payment links; the disposer ends the subscription.
    reactive::Disposer listenToIncomingPaymentLinks(std::function<void(const QUrl&)> listener) {
        return m_incomingPaymentLinks.add(std::move(listener));
    }

private:
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<AuthenticationStore> m_authenticationStore;
    QPointer<QObject> m_navigatorKey;
    PushRoute m_pushRoute;
    std::optional<QUrl> m_currentLink;
    bool m_isReady = false;
    reactive::Listeners<QUrl> m_incomingPaymentLinks;
};

} // namespace qv
