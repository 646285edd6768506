#include "ui/new/settings/page_authentication.h"

#include "app_core/exception_handler.h"
#include "auth/auth_navigation.h"
#include "auth/auth_service.h"
#include "ui/classic/auth/page_navigation.h"

#include <QPointer>
#include <QWidget>

namespace qv {

namespace {

// The page's nearest route stack as the authentication flow's context; it follows the page, so a page
// closed meanwhile is no longer mounted.
class PageAuthNavigator : public AuthNavigator {
public:
    explicit PageAuthNavigator(QWidget* page) : m_page(page) {}

    bool isMounted() const override { return m_page && navigatorOf(m_page); }
    void push(const QString& route, std::any arguments) override {
        if (m_page)
            pushFrom(m_page, route, std::move(arguments));
    }
    void replaceAll(const QString& route) override {
        // The wipe's return to the welcome page belongs to the window's own stack.
        for (QWidget* w = m_page; w; w = w->parentWidget()) {
            if (auto* root = dynamic_cast<AuthNavigator*>(w)) {
                root->replaceAll(route);
                return;
            }
        }
        if (Navigator* navigator = m_page ? navigatorOf(m_page) : nullptr)
            navigator->pushNamedAndRemoveUntil(route, {}, [](const PageRoute&) { return false; });
    }

private:
    QPointer<QWidget> m_page;
};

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
