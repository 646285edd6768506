#pragma once
// The page that asks for the PIN: the login page at start, the closable guard of routes and actions,
// and the non-closable lock after a resume. It reports every outcome to its host's completion callback
// and is closed by the host through its AuthPageHandle.

#include "auth/auth_navigation.h"
#include "auth/auth_view_model.h"
#include "ui/classic/auth/auth_flow_support.h"
#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QLabel>
#include <QPointer>

#include <any>
#include <memory>
#include <optional>

namespace qv {

class PinCodeWidget;

class AuthPage : public kit::BasePage, public AuthPageHandle {
    Q_OBJECT
public:
    static QString failureText(const QString& reason) {
        return S::current().failed_authentication(reason);
    }
    static QString progressText() { return S::current().authentication(); }

    // keychainCheck: whether the page looks for secrets lost with the key store when first shown (only
    // the login page does).
    AuthPage(std::shared_ptr<AuthViewModel> viewModel, AuthPageCompletion onAuthenticationFinished,
             bool closable, bool keychainCheck = false, QWidget* parent = nullptr);
    ~AuthPage() override;

    AuthViewModel& viewModel() const { return *m_viewModel; }
    PinCodeWidget* pinCode() const { return m_pinCode; }
    bool closable() const { return m_closable; }

    // The host's message bar, shown over the page until the page closes or the host replaces it.
    void showHostBar(const QString& text);
    QLabel* hostBar() const { return m_hostBar; }
    QLabel* progressBar() const { return m_progressBar; }
    QLabel* failureBar() const { return m_failureBar; }

    // Takes the message bars away, then pops the page, or puts `route` in its place.
    QCoro::Task<> close(std::optional<QString> route = std::nullopt, std::any arguments = {});
    void replaceWith(const QString& route, std::any arguments) override;
    QCoro::Task<> pop() override;

protected:
    QWidget* leading() override;
    QWidget* body() override;
    void showEvent(QShowEvent* event) override;

private:
    void handle(const ExecutionState& state);
    void fail(const QString& reason, bool onlyWhenMounted);
    void dismissProgress();
    QCoro::Task<> runAuth(QString pin);
    QCoro::Task<> firstFrame();
    void showKeychainLossAlert();

    std::shared_ptr<AuthViewModel> m_viewModel;
    AuthPageCompletion m_onAuthenticationFinished;
    const bool m_closable;
    const bool m_keychainCheck;
    PinCodeWidget* m_pinCode = nullptr;
    QPointer<QLabel> m_progressBar;
    QPointer<QLabel> m_hostBar;
    QPointer<QLabel> m_failureBar;
    // Declared after the bars it takes away.
    AuthPageCloser m_closer;
    bool m_firstFrameScheduled = false;
    reactive::Disposer m_stateReaction;
};

} // namespace qv
