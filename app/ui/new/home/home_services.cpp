#include "ui/new/home/home_services.h"

#include "core/qt_timer_scheduler.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"

#include <QPushButton>

namespace qv::newui {

OneShotDelay::OneShotDelay(reactive::Scheduler* scheduler)
    : m_scheduler(scheduler ? scheduler : reactive::defaultScheduler()) {
    if (!m_scheduler) {
        m_own = std::make_unique<QtTimerScheduler>();
        m_scheduler = m_own.get();
    }
}

OneShotDelay::~OneShotDelay() {
    cancel();
}

void OneShotDelay::start(std::chrono::milliseconds delay, std::function<void()> task) {
    cancel();
    m_pending = true;
    const int generation = *m_generation;
    std::weak_ptr<int> alive = m_generation;
    m_scheduler->schedule(delay, [this, alive, generation, task = std::move(task)] {
        const std::shared_ptr<int> current = alive.lock();
        if (!current || *current != generation)
            return;
        m_pending = false;
        task();
    });
}

void OneShotDelay::cancel() {
    ++*m_generation;
    m_pending = false;
}

bool openPageInSheet(QWidget* context, const HomeServices& services, const QString& typeName,
                     std::any arguments, const std::optional<QString>& route, std::function<void()> onClosed,
                     const QColor& barrier) {
    if (!services.registry || !services.routes)
        return false;
    ServiceRegistry* registry = services.registry;
    const RouteTable* routes = services.routes;
    ModalSheet* sheet = showModalSheet(context, [&](ModalSheet& s) {
        QPointer<ModalSheet> self(&s);
        return new ModalNavigator(
            [registry, typeName, arguments, route](QWidget* parent) {
                return buildRegisteredPage(*registry, typeName, arguments, route, parent);
            },
            *routes, ModalHeightModes::fullScreen,
            [self] {
                if (self)
                    self->close();
            });
    });
    if (!sheet)
        return false;
    if (barrier.isValid())
        sheet->setScrim(barrier);
    if (onClosed)
        QObject::connect(sheet, &QDialog::finished, sheet, [onClosed] { onClosed(); });
    return true;
}

bool pushRegisteredPage(QWidget* context, const HomeServices& services, const QString& typeName,
                        std::any arguments, const std::optional<QString>& route,
                        std::function<void()> onPopped) {
    Navigator* navigator = navigatorOf(context);
    if (!navigator || !services.registry)
        return false;
    ServiceRegistry* registry = services.registry;
    PageRoute page =
        handleRouteWithPlatformAwareness([registry, typeName, arguments, route](QWidget* parent) {
            return buildRegisteredPage(*registry, typeName, arguments, route, parent);
        });
    page.name = route;
    navigator->push(std::move(page), [onPopped](const std::any&) {
        if (onPopped)
            onPopped();
    });
    return true;
}

void showHomeAlert(QWidget* context, kit::AlertTextsProvider texts) {
    const QString key = QStringLiteral("home_alert_ok_button_key");
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [texts] {
                    kit::AlertTexts shown = texts();
                    shown.rightButton = S::current().ok();
                    return shown;
                },
                {}, false, key);
            alert->setObjectName(QStringLiteral("home_alert"));
            if (auto* ok = alert->findChild<QPushButton*>(key))
                QObject::connect(ok, &QPushButton::clicked, alert, &QDialog::accept);
            return alert;
        },
        context, false);
}

} // namespace qv::newui
