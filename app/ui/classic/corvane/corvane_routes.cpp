#include "ui/classic/corvane/corvane_routes.h"

#include "secrets/secure_storage.h"
#include "secrets/secure_storage_key.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/corvane/biometric_setup_page.h"

#include <biometrics/local_authentication.h>

#include <QPointer>

namespace qv {

std::vector<RouteEntry> corvaneRoutes() {
    const RouteMaker biometrics = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        // The page is made when the route is first shown; the back guard reaches it through this.
        auto page = std::make_shared<QPointer<BiometricSetupPage>>();
        PageRoute route = handleRouteWithPlatformAwareness([&registry, page](QWidget* parent) {
            std::shared_ptr<SecureStorage> secure = registry.get<SecureStorage>();
            std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
            auto enrollment = std::make_shared<BiometricEnrollment>(
                std::shared_ptr<qvbio::LocalAuthentication>(qvbio::systemLocalAuthentication()));
            auto onEnabled = [secure, settings]() -> QCoro::Task<> {
                QCoro::Task<> stored =
                    secure->write(SecureStorageKey::allowBiometricalAuthentication, QStringLiteral("true"));
                co_await std::move(stored);
                reactive::runInAction([&] { settings->allowBiometricalAuthentication.set(true); });
            };
            // Leaving puts the wallet set-up page in this page's place.
            auto onContinue = [page] {
                if (*page)
                    replacePageOf(*page, QStringLiteral("/welcome_page"));
            };
            auto* made = new BiometricSetupPage(std::move(enrollment), onEnabled, onContinue, parent);
            *page = made;
            return made;
        });
        route.onBackRequest = [page] {
            if (*page)
                (*page)->onBackRequest();
            return false;
        };
        return route;
    };
    return {{QStringLiteral("/welcome_biometrics"), PageRouteKind::standard, route_flags::none, biometrics}};
}

} // namespace qv
