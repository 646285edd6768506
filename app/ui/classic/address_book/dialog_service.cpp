#include "ui/classic/address_book/dialog_service.h"

#include "core/crypto_currency.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace qv {

namespace {

// Answers once: the confirming button's true, or false when the dialog closes any other way. The
// builder's `finish` answers and closes the dialog.
QDialog* showAnswering(QWidget* context, std::function<QDialog*(QWidget*, std::function<void(bool)>)> build,
                       std::function<void(bool)> answer) {
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, answer = std::move(answer)](bool value) {
        if (*answered)
            return;
        *answered = true;
        if (answer)
            answer(value);
    };
    auto holder = std::make_shared<QPointer<QDialog>>();
    auto finish = [once, holder](bool value) {
        once(value);
        if (*holder)
            (*holder)->done(value ? QDialog::Accepted : QDialog::Rejected);
    };
    QDialog* dialog = kit::showPopUp(
        [&](QWidget* window) {
            QDialog* made = build(window, finish);
            *holder = made;
            QObject::connect(made, &QDialog::finished, made, [once] { once(false); });
            return made;
        },
        context);
    if (!dialog)
        once(false);
    return dialog;
}

// Resumes its waiter once, when the dialog finishes or is destroyed.
struct ClosedAwaiter {
    QDialog* dialog; // alive when the wait begins
    bool await_ready() const noexcept { return !dialog->isVisible(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            handle.resume();
        };
        // Queued: the waiter goes on after the dialog's own handlers, never inside its close.
        QObject::connect(dialog, &QDialog::finished, qApp, resume, Qt::QueuedConnection);
        QObject::connect(dialog, &QObject::destroyed, qApp, resume, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// Only heap-held state lives across the wait.
QCoro::Task<bool> awaitAnswer(std::function<QDialog*(std::function<void(bool)>)> open) {
    auto result = std::make_shared<std::optional<bool>>();
    auto dialog = std::make_shared<QPointer<QDialog>>(open([result](bool value) { *result = value; }));
    if (*dialog && !*result)
        co_await dialogClosed(*dialog);
    co_return result->value_or(false);
}

} // namespace

QCoro::Task<> dialogClosed(QDialog* dialog) {
    if (dialog)
        co_await ClosedAwaiter{dialog};
}

QDialog* DialogService::openNameAndAddressDialog(QWidget* context, const ContactBase& contact,
                                                 std::function<void(bool)> answer) {
    const QString name = contact.name();
    const QString address = contact.address();
    const CryptoCurrency::Ptr currency = contact.type();
    WalletType walletType = WalletType::none;
    if (currency) {
        if (const std::optional<WalletType> type = cryptoCurrencyOrTokenToWalletType(*currency))
            walletType = *type;
    }
    return showAnswering(
        context,
        [name, address, walletType](QWidget* window, std::function<void(bool)> reply) -> QDialog* {
            QLabel* content = kit::buildSegmentedAddress(address, walletType);
            content->setObjectName(QStringLiteral("contact_dialog_address"));
            content->setAlignment(Qt::AlignCenter);
            content->setWordWrap(true);
            content->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont font = content->font();
            font.setPixelSize(16);
            content->setFont(font);
            kit::TwoActionsOptions options;
            options.alertContentTextWidget = content;
            options.alertLeftActionButtonKey = QStringLiteral("contact_dialog_cancel_button_key");
            options.alertRightActionButtonKey = QStringLiteral("contact_dialog_copy_button_key");
            return new kit::AlertWithTwoActions(
                window,
                [name] {
                    return kit::AlertTexts{name, {}, S::current().cancel(), S::current().copy()};
                },
                [reply] { reply(false); }, [reply] { reply(true); }, options);
        },
        std::move(answer));
}

QDialog* DialogService::openRemoveDialog(QWidget* context, std::function<void(bool)> answer) {
    return showAnswering(
        context,
        [](QWidget* window, std::function<void(bool)> reply) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("contact_remove_cancel_button_key");
            options.alertRightActionButtonKey = QStringLiteral("contact_remove_confirm_button_key");
            return new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.address_remove_contact(), s.address_remove_content(), s.cancel(),
                                           s.remove()};
                },
                [reply] { reply(false); }, [reply] { reply(true); }, options);
        },
        std::move(answer));
}

QCoro::Task<bool> DialogService::showNameAndAddressDialog(QWidget* context, const ContactBase& contact) {
    return awaitAnswer([context, &contact](std::function<void(bool)> answer) {
        return openNameAndAddressDialog(context, contact, std::move(answer));
    });
}

QCoro::Task<bool> DialogService::showAlertDialog(QWidget* context) {
    return awaitAnswer(
        [context](std::function<void(bool)> answer) { return openRemoveDialog(context, std::move(answer)); });
}

} // namespace qv
