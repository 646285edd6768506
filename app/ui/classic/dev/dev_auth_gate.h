#pragma once
// Stands before a developer page that shows secrets: the page (and its view model, which reads the
// secrets) is made only once the PIN, and the TOTP code when two-factor authentication is on, were
// given through the authentication service, as for the seed page.

#include "auth/auth_service.h"
#include "ui/classic/dev/dev_page_parts.h"

#include <QPointer>
#include <QStackedLayout>

#include <functional>
#include <memory>

namespace qv {

class DevAuthGate : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;
    DevAuthGate(QString title, QString key, std::shared_ptr<AuthService> authService, Builder build,
                QWidget* parent = nullptr);

    // The guarded page once unlocked; none before.
    QWidget* unlockedPage() const { return m_page; }
    // Asks for the PIN (and the TOTP code) again.
    void unlock();
    void routeCovered();
    void routePopped();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onAuthenticated(bool authenticated);

    std::shared_ptr<AuthService> m_authService;
    Builder m_build;
    QStackedLayout* m_stack;
    dev::DevPage* m_locked;
    QPointer<QWidget> m_page;
    bool m_asked = false;
};

} // namespace qv
