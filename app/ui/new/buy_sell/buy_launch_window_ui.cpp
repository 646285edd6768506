#include "ui/new/buy_sell/buy_launch_window_ui.h"

#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace qv::newui {

namespace {

quint32 argb(kit::ColorRole role) {
    return themeColor(role).rgba();
}

QCoro::Task<> showAlert(QWidget* context, QString title, QString message) {
    const QString okKey = QStringLiteral("buy_sell_launch_alert_ok");
    QPointer<QDialog> dialog = kit::showPopUp(
        [title, message, okKey](QWidget* window) -> QDialog* {
            // The provider's title and message stay as it gave them; OK follows a language change.
            auto* alert = new kit::AlertWithOneAction(
                window, [title, message] { return kit::AlertTexts{title, message, {}, S::current().ok()}; },
                {}, true, okKey);
            QPointer<kit::AlertWithOneAction> guard(alert);
            if (auto* ok = alert->findChild<QAbstractButton*>(okKey))
                QObject::connect(ok, &QAbstractButton::clicked, alert, [guard] {
                    if (guard)
                        guard->accept();
                });
            return alert;
        },
        context);
    co_await kit::dialogAccepted(dialog);
}

QCoro::Task<> connectDevice(QWidget* context, ConnectDevicePageParams params) {
    Navigator* navigator = context ? navigatorOf(context) : nullptr;
    if (!navigator)
        co_return;
    QCoro::Task<std::any> closing = pushForResult(navigator, QStringLiteral("/device/connect"), std::move(params));
    co_await std::move(closing);
}

} // namespace

std::shared_ptr<BuyLaunchUi> makeWindowBuyLaunchUi() {
    auto ui = std::make_shared<BuyLaunchUi>();
    ui->isDarkTheme = [](QWidget*) { return kit::ThemeX::currentTheme().isDark(); };
    ui->showAlert = showAlert;
    ui->connectDevice = connectDevice;
    ui->pageColors = [](QWidget*) {
        BuyPageColors colors;
        colors.primary = argb(kit::ColorRole::primary);
        colors.surface = argb(kit::ColorRole::surface);
        colors.onSurface = argb(kit::ColorRole::onSurface);
        colors.onSurfaceVariant = argb(kit::ColorRole::onSurfaceVariant);
        colors.surfaceContainer = argb(kit::ColorRole::surfaceContainer);
        return colors;
    };
    ui->closePage = [](QObject* devicePage) {
        auto* page = qobject_cast<QWidget*>(devicePage);
        if (Navigator* navigator = page ? navigatorOf(page) : nullptr)
            navigator->maybePop();
    };
    return ui;
}

} // namespace qv::newui
