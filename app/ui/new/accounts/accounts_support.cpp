#include "ui/new/accounts/accounts_support.h"

#include "core_services/one_shot.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

namespace qv::newui {

TapTarget::TapTarget(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {}

void TapTarget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void TapTarget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<std::any> pushPageForResult(QWidget* context, PageBuilder builder) {
    Navigator* navigator = navigatorOf(context);
    if (!navigator)
        co_return std::any();
    const auto gone = std::make_unique<OneShot>();
    const auto result = std::make_shared<std::any>();
    OneShot* shot = gone.get();
    QObject::connect(navigator, &QObject::destroyed, shot, [shot] { shot->fire(); });
    PageRoute route = handleRouteWithPlatformAwareness(std::move(builder));
    route.kind = PageRouteKind::sliding;
    route.surface = true;
    QPointer<OneShot> guard(shot);
    navigator->push(std::move(route), [guard, result](const std::any& r) {
        *result = r;
        if (guard)
            guard->fire();
    });
    (void)co_await shot->wait(std::chrono::milliseconds(-1));
    co_return *result;
}

QDialog* showTwoButtonAlert(QWidget* context, const QString& objectName, kit::AlertTextsProvider texts,
                            QWidget* content, bool rightIsPrimary) {
    const QString leftKey = objectName + QStringLiteral("_left_button_key");
    const QString rightKey = objectName + QStringLiteral("_right_button_key");
    QDialog* alert = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertBarrierDismissible = false;
            options.alertContentTextWidget = content;
            options.alertLeftActionButtonKey = leftKey;
            options.alertRightActionButtonKey = rightKey;
            options.leftAlertButtonStyle =
                rightIsPrimary ? kit::AlertButtonStyle::secondary() : kit::AlertButtonStyle::primary();
            options.rightAlertButtonStyle =
                rightIsPrimary ? kit::AlertButtonStyle::primary() : kit::AlertButtonStyle::secondary();
            // The content is a widget of its own: no content text.
            auto* made = new kit::AlertWithTwoActions(
                window,
                [texts] {
                    kit::AlertTexts shown = texts();
                    shown.content.clear();
                    return shown;
                },
                {}, {}, options);
            made->setObjectName(objectName);
            if (auto* left = made->findChild<QPushButton*>(leftKey))
                QObject::connect(left, &QPushButton::clicked, made, &QDialog::reject);
            if (auto* right = made->findChild<QPushButton*>(rightKey))
                QObject::connect(right, &QPushButton::clicked, made, &QDialog::accept);
            return made;
        },
        context, false);
    if (!alert)
        delete content;
    return alert;
}

QDialog* showOkAlert(QWidget* context, const QString& objectName, const QString& title, const QString& text) {
    return showOkAlert(context, objectName, [=] { return kit::AlertTexts{title, text}; });
}

QDialog* showOkAlert(QWidget* context, const QString& objectName, kit::AlertTextsProvider texts) {
    const QString key = objectName + QStringLiteral("_ok_button_key");
    return kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* made = new kit::AlertWithOneAction(
                window,
                [texts] {
                    kit::AlertTexts shown = texts();
                    shown.rightButton = S::current().ok();
                    return shown;
                },
                {}, false, key);
            made->setObjectName(objectName);
            if (auto* ok = made->findChild<QPushButton*>(key))
                QObject::connect(ok, &QPushButton::clicked, made, &QDialog::accept);
            return made;
        },
        context, false);
}

} // namespace qv::newui
