#include "ui/classic/corvane/corvane_review.h"

#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace qv {

QDialog* showCorvaneReview(QWidget* context, const QString& title, const QString& body, const QString& cancel,
                           const QString& accept, const QString& cancelKey, const QString& acceptKey,
                           const std::function<QWidget*()>& content) {
    return kit::showPopUp(
        [=](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            if (content)
                options.alertContentTextWidget = content();
            options.alertLeftActionButtonKey = cancelKey;
            options.alertRightActionButtonKey = acceptKey;
            auto* alert = new kit::AlertWithTwoActions(window, title, body, cancel, accept, {}, {}, options);
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            QPointer<QDialog> held = alert;
            for (QPushButton* b : alert->findChildren<QPushButton*>(options.alertRightActionButtonKey))
                QObject::connect(b, &QPushButton::clicked, alert, [held] {
                    if (held)
                        held->accept();
                });
            return alert;
        },
        context);
}

} // namespace qv
