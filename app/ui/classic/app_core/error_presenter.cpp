#include "ui/classic/app_core/error_presenter.h"

#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"

#include <QDialog>
#include <QPushButton>

#include <chrono>
#include <memory>

namespace qv {

namespace {

// The two buttons of an alert answer no (left) and yes (right).
void answerWithButtons(QDialog* alert, const QString& leftKey, const QString& rightKey) {
    if (auto* left = alert->findChild<QPushButton*>(leftKey))
        QObject::connect(left, &QPushButton::clicked, alert, &QDialog::reject);
    if (auto* right = alert->findChild<QPushButton*>(rightKey))
        QObject::connect(right, &QPushButton::clicked, alert, &QDialog::accept);
}

// `texts` is asked again on every language change while the alert is open.
QDialog* twoActionAlert(QWidget* context, const QString& objectName, kit::AlertTextsProvider texts,
                        const QString& leftKey, const QString& rightKey, bool divider) {
    return kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = leftKey;
            options.alertRightActionButtonKey = rightKey;
            options.isDividerExist = divider;
            auto* alert = new kit::AlertWithTwoActions(window, texts, {}, {}, options);
            alert->setObjectName(objectName);
            answerWithButtons(alert, leftKey, rightKey);
            return alert;
        },
        context);
}

} // namespace

bool ClassicErrorPresenter::hasNavigatorContext() const {
    return m_navigator && m_navigator->window() && m_navigator->window()->isVisible();
}

QCoro::Task<bool> ClassicErrorPresenter::offerErrorReport() {
    QPointer<QDialog> alert = twoActionAlert(
        m_navigator, QStringLiteral("error_report_alert"),
        [] {
            const S& s = S::current();
            return kit::AlertTexts{s.error(), s.error_dialog_content(), s.do_not_send(), s.send()};
        },
        QStringLiteral("error_report_do_not_send_button"), QStringLiteral("error_report_send_button"), true);
    co_return co_await kit::dialogAccepted(alert);
}

QCoro::Task<> ClassicErrorPresenter::showLedgerError(QString messageKey) {
    const QString message = ledgerMessage(messageKey);
    QPointer<QDialog> alert = kit::showPopUp(
        [&message](QWidget* window) -> QDialog* {
            const QString buttonKey = QStringLiteral("ledger_error_close_button");
            // "Ledger Error" and the messages have no key.
            auto* dialog = new kit::AlertWithOneAction(
                window,
                [message] {
                    return kit::AlertTexts{QStringLiteral("Ledger Error"), message, {}, S::current().close()};
                },
                {}, true, buttonKey);
            dialog->setObjectName(QStringLiteral("ledger_error_alert"));
            if (auto* close = dialog->findChild<QPushButton*>(buttonKey))
                QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
            return dialog;
        },
        m_navigator, true);
    (void)co_await kit::dialogAccepted(alert);
}

QCoro::Task<bool> ClassicErrorPresenter::showCopyPopup(QString text) {
    QPointer<QDialog> alert = twoActionAlert(
        m_navigator, QStringLiteral("error_copy_alert"),
        [text] {
            const S& s = S::current();
            return kit::AlertTexts{s.error(), text, s.close(), s.copy()};
        },
        QStringLiteral("error_copy_close_button"), QStringLiteral("error_copy_button"), false);
    co_return co_await kit::dialogAccepted(alert);
}

void ClassicErrorPresenter::copyToClipboard(const QString& text) {
    kit::ClipboardUtil::copyToClipboard(m_navigator, text);
}

QCoro::Task<bool> ClassicCorruptedSeedsPresenter::showCorruptedSeedsNotice() {
    if (!m_navigator)
        co_return false;
    // "Corrupted seeds" has no key.
    QPointer<QDialog> alert = twoActionAlert(
        m_navigator, QStringLiteral("corrupted_seeds_alert"),
        [] {
            const S& s = S::current();
            return kit::AlertTexts{QStringLiteral("Corrupted seeds"), s.corrupted_seed_notice(), s.cancel(),
                                   s.show_seed()};
        },
        QStringLiteral("corrupted_seeds_cancel_button_key"),
        QStringLiteral("corrupted_seeds_show_seed_button_key"), false);
    co_return co_await kit::dialogAccepted(alert);
}

QCoro::Task<> ClassicCorruptedSeedsPresenter::showSeeds(QString text) {
    if (!m_navigator)
        co_return;
    QPointer<QDialog> alert = kit::showPopUp(
        [&text](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("corrupted_seeds_copy_button_key");
            options.alertRightActionButtonKey = QStringLiteral("corrupted_seeds_ok_button_key");
            // Copy leaves the dialog open; the seeds go to the clipboard as sensitive data only.
            auto* dialog = new kit::AlertWithTwoActions(
                window,
                [text] {
                    return kit::AlertTexts{QStringLiteral("Corrupted seeds"), text, S::current().copy(),
                                           S::current().ok()};
                },
                [text] { kit::ClipboardUtil::setSensitiveDataToClipboard(text); }, {}, options);
            dialog->setObjectName(QStringLiteral("corrupted_seeds_text_alert"));
            if (auto* ok = dialog->findChild<QPushButton*>(options.alertRightActionButtonKey))
                QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
            return dialog;
        },
        m_navigator);
    (void)co_await kit::dialogAccepted(alert);
}

QString ClassicErrorPresenter::ledgerMessage(const QString& messageKey) {
    struct Text {
        const char* key;
        const char* text;
    };
    static constexpr Text texts[] = {
        {"ledger_error_tx_rejected_by_user", "Transaction rejected on device"},
        {"ledger_error_device_locked", "The Ledger is locked"},
        {"ledger_error_wrong_app", "Please make sure you opened the right app on your ledger"},
        {"ledger_connection_error", "Failed to connect to your Ledger. Please try again."},
    };
    for (const Text& t : texts) {
        if (messageKey == QLatin1String(t.key))
            return QString::fromLatin1(t.text);
    }
    return messageKey;
}

} // namespace qv
