#pragma once
// Asks for a wallet's own password instead of the application PIN and reports each outcome to the
// caller's callback; the caller closes the page through the handle it gets.

#include "auth/auth_navigation.h"
#include "auth/wallet_unlock_view_model.h"
#include "ui/classic/auth/auth_flow_support.h"
#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QPointer>

#include <memory>

class QLabel;

namespace qv {

namespace kit {
class BaseTextFormField;
class PrimaryButton;
}

// The argument of "/wallet_unlock_loadable" and of the registry's wallet-unlock pages.
struct WalletUnlockArguments {
    AuthPageCompletion callback;
};

class WalletUnlockPage : public kit::BasePage {
    Q_OBJECT
public:
    WalletUnlockPage(std::shared_ptr<WalletUnlockViewModel> viewModel, AuthPageCompletion callback,
                     bool closable, QWidget* parent = nullptr);
    ~WalletUnlockPage() override;

    bool closable() const { return m_closable; }
    // The handle the callback receives (the page's state).
    AuthPageCloser& state() { return m_closer; }
    QCoro::Task<> close(std::optional<QString> route = std::nullopt, std::any arguments = {}) {
        return m_closer.close(std::move(route), std::move(arguments));
    }
    // The slot a host fills with its own message bar; dismissed when the page closes.
    void setHostBar(QLabel* bar);

protected:
    QWidget* leading() override;
    QWidget* body() override;
    void retranslate() override;

private:
    void onState(const ExecutionState& state);
    QCoro::Task<> unlock();

    std::shared_ptr<WalletUnlockViewModel> m_viewModel;
    AuthPageCompletion m_callback;
    bool m_closable;
    AuthPageCloser m_closer;
    kit::BaseTextFormField* m_field = nullptr;
    kit::PrimaryButton* m_unlockButton = nullptr;
    QPointer<QLabel> m_progressBar;
    QPointer<QLabel> m_hostBar;
    reactive::Disposer m_reaction;
};

} // namespace qv
