#pragma once
// A NewPrimaryButton over an asynchronous action: busy and deaf to presses until the action ends.

#include "ui/new/kit/new_primary_button.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

namespace qv::newui {

class NewFuturePrimaryButton : public NewPrimaryButton {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;
    // A failing action reaches the application's error handler, unless setErrorHandler names another.
    NewFuturePrimaryButton(const QString& text, QColor backgroundColor, QColor textColor, Action onPressed,
                           QWidget* parent = nullptr);

    void setErrorHandler(std::function<void(std::exception_ptr)> handler) { m_onError = std::move(handler); }
    bool isRunning() const { return m_running; }
    // One press: nothing while running; otherwise busy until the action ends, and the action's error
    // raised again once the button is idle.
    QCoro::Task<> press();

private:
    Action m_action;
    std::function<void(std::exception_ptr)> m_onError;
    bool m_running = false;
};

} // namespace qv::newui
