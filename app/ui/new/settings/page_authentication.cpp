#include "ui/new/settings/page_authentication.h"

#include "app_core/exception_handler.h"
#include "auth/auth_navigation.h"
#include "auth/auth_service.h"
#include "ui/classic/auth/page_auth_navigator.h"
#include "ui/classic/auth/page_navigation.h"

#include <QPointer>
#include <QWidget>

namespace qv {

namespace {

QCoro::Task<> authenticate(std::shared_ptr<PageAuthNavigator> context, std::shared_ptr<AuthService> auth,
                           bool twoFactor, QString route, std::any arguments) {
    co_await auth->authenticateAction(*context, twoFactor, route, std::move(arguments));
}

} // namespace

void authenticateFromPage(QWidget* page, const std::shared_ptr<AuthService>& authService, bool twoFactor,
                          const QString& route, std::any arguments) {
    if (!page || !authService || !navigatorOf(page))
        return;
    ExceptionHandler::runGuarded(authenticate(std::make_shared<PageAuthNavigator>(page), authService,
                                              twoFactor, route, std::move(arguments)));
}

} // namespace qv
