#include "ui/classic/corvane/corvane_review.h"

#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"

#include <QDialog>
#include <QLabel>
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
            // The bodies hold contracts, spenders and recipients.
            drawAddressesAsTyped(alert);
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

void drawAddressesAsTyped(QWidget* dialog) {
    dialog->setFont(kit::addressFont(dialog->font()));
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setFont(kit::addressFont(label->font()));
}

} // namespace qv
