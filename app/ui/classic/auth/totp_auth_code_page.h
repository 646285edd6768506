#pragma once
// The page that asks for a TOTP code: to confirm a secret that was just made, or whenever a guarded
// action or the login asks for one. It reports each outcome to the caller's callback and never closes
// itself (except that a confirmed set-up goes on to the control page).

#include "auth/auth_navigation.h"
#include "auth/setup_2fa_view_model.h"
#include "ui/classic/auth/auth_flow_support.h"
#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;

namespace qv {

namespace kit {
class BaseTextFormField;
class PrimaryButton;
} // namespace kit

// The code field with its explanation and the "Continue" button.
class TOTPEnterCode : public QWidget {
    Q_OBJECT
public:
    TOTPEnterCode(std::shared_ptr<Setup2FAViewModel> viewModel, bool isForSetup, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> onContinue();

    std::shared_ptr<Setup2FAViewModel> m_viewModel;
    bool m_isForSetup;
    kit::BaseTextFormField* m_field;
    kit::PrimaryButton* m_continue;
    QLabel* m_explanation = nullptr;
    bool m_checking = false;
    reactive::Disposer m_enable;
};

class TotpAuthCodePage : public kit::BasePage {
    Q_OBJECT
public:
    TotpAuthCodePage(std::shared_ptr<Setup2FAViewModel> viewModel, TotpAuthArgumentsModel arguments,
                     QWidget* parent = nullptr);
    ~TotpAuthCodePage() override;

    // The handle the callback receives (the page's state).
    AuthPageCloser& state() { return m_closer; }
    // Pops the page, or puts the route in its place; fails when the page is not shown any more.
    QCoro::Task<> close(std::optional<QString> route = std::nullopt, std::any arguments = {}) {
        return m_closer.close(std::move(route), std::move(arguments));
    }
    // Shows the text in the page's status bar, replacing the one shown before.
    void changeProcessText(const QString& text);

protected:
    QString title() const override;
    QWidget* leading() override;
    QWidget* body() override;

private:
    void report(const ExecutionState& state);

    std::shared_ptr<Setup2FAViewModel> m_viewModel;
    TotpAuthArgumentsModel m_arguments;
    AuthPageCloser m_closer;
    QPointer<QLabel> m_processBar;
    reactive::Disposer m_reaction;
};

} // namespace qv
