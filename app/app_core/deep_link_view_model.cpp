#include "app_core/deep_link_view_model.h"

namespace qv {

LinkViewModel::LinkViewModel(std::shared_ptr<AppStore> appStore,
                             std::shared_ptr<AuthenticationStore> authenticationStore,
                             QPointer<QObject> navigatorKey, PushRoute pushRoute)
    : m_appStore(std::move(appStore)), m_authenticationStore(std::move(authenticationStore)),
      m_navigatorKey(std::move(navigatorKey)), m_pushRoute(std::move(pushRoute)) {}

QCoro::Task<> LinkViewModel::markReadyToOpenPage() {
    m_isReady = true;
    co_await handleLink();
}

std::optional<QString> LinkViewModel::getRouteToGo() const {
    // Observed, so that an access gate deciding on it follows a later login or logout.
    (void)m_authenticationStore->state.get();
    return std::nullopt;
}

QCoro::Task<> LinkViewModel::handleLink() {
    if (!m_isReady)
        co_return;
    const std::optional<QString> route = getRouteToGo();
    const QVariant arguments = getRouteArgs();
    if (!route || !m_appStore->wallet.get())
        co_return;
    if (m_appStore->currentRouteName.get() == route) {
        m_currentLink.reset();
        co_return;
    }
    m_currentLink.reset();
    if (m_navigatorKey && m_pushRoute)
        m_pushRoute(*route, arguments);
}

} // namespace qv
