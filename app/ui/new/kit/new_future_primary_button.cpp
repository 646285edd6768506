#include "ui/new/kit/new_future_primary_button.h"

#include "app_core/exception_handler.h"

namespace qv::newui {

NewFuturePrimaryButton::NewFuturePrimaryButton(const QString& text, QColor backgroundColor, QColor textColor,
                                               Action onPressed, QWidget* parent)
    : NewPrimaryButton(text, backgroundColor, textColor, {}, parent), m_action(std::move(onPressed)) {
    setObjectName(QStringLiteral("new_future_primary_button"));
    setOnPressed([this] {
        [](QPointer<NewFuturePrimaryButton> self) -> QCoro::Task<> {
            std::function<void(std::exception_ptr)> onError = self->m_onError;
            try {
                QCoro::Task<> pressed = self->press();
                co_await std::move(pressed);
            } catch (...) {
                if (onError)
                    onError(std::current_exception());
                else
                    ExceptionHandler::report(std::current_exception());
            }
        }(QPointer<NewFuturePrimaryButton>(this));
    });
}

QCoro::Task<> NewFuturePrimaryButton::press() {
    if (m_running || !m_action)
        co_return;
    QPointer<NewFuturePrimaryButton> self(this);
    m_running = true;
    setLoading(true);
    // The action is copied: the button may be gone before it ends, and is then left alone.
    const Action action = m_action;
    std::exception_ptr failure;
    try {
        QCoro::Task<> running = action();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->m_running = false;
        self->setLoading(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qv::newui
