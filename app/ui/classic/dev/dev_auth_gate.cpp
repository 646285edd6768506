#include "ui/classic/dev/dev_auth_gate.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_auth_navigator.h"
#include "ui/classic/auth/page_navigation.h"

#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

class LockedPage : public dev::DevPage {
public:
    LockedPage(QString title, QString key, std::function<void()> unlock)
        : dev::DevPage(std::move(title), key + QStringLiteral("_locked"), std::nullopt),
          m_unlock(std::move(unlock)) {}

protected:
    QWidget* body() override {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->addStretch();
        QLabel* text = dev::devLabel(QStringLiteral("Enter your PIN to show this page"));
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        layout->addWidget(
            dev::devButton(QStringLiteral("Unlock"), objectName() + QStringLiteral("_unlock"), m_unlock), 0,
            Qt::AlignHCenter);
        layout->addStretch();
        return box;
    }

private:
    std::function<void()> m_unlock;
};

QCoro::Task<> guarded(std::shared_ptr<PageAuthNavigator> context, std::shared_ptr<AuthService> auth,
                      std::function<void(bool)> onResult) {
    co_await auth->authenticateAction(*context, true, std::nullopt, {}, std::move(onResult));
}

} // namespace

DevAuthGate::DevAuthGate(QString title, QString key, std::shared_ptr<AuthService> authService, Builder build,
                         QWidget* parent)
    : QWidget(parent), m_authService(std::move(authService)), m_build(std::move(build)),
      m_stack(new QStackedLayout(this)) {
    setObjectName(key + QStringLiteral("_gate"));
    m_locked = new LockedPage(std::move(title), key, [this] { unlock(); });
    // The pages inside are not the navigator's own: their back button pops this gate.
    m_locked->setOnClose([this] { popPageOf(this); });
    m_stack->addWidget(m_locked);
}

void DevAuthGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_asked)
        return;
    m_asked = true;
    // After the push has finished, so that the PIN page goes above this one.
    QTimer::singleShot(0, this, [this] { unlock(); });
}

void DevAuthGate::unlock() {
    if (m_page)
        return;
    const QPointer<DevAuthGate> self(this);
    ExceptionHandler::runGuarded(
        guarded(std::make_shared<PageAuthNavigator>(this), m_authService, [self](bool authenticated) {
            if (self)
                self->onAuthenticated(authenticated);
        }));
}

void DevAuthGate::onAuthenticated(bool authenticated) {
    if (!authenticated) {
        popPageOf(this);
        return;
    }
    if (m_page)
        return;
    try {
        m_page = m_build(this);
    } catch (...) {
        ExceptionHandler::report(std::current_exception());
        return;
    }
    if (auto* page = qobject_cast<kit::BasePage*>(m_page.data()))
        page->setOnClose([this] { popPageOf(this); });
    m_stack->addWidget(m_page);
    m_stack->setCurrentWidget(m_page);
}

void DevAuthGate::routeCovered() {
    if (auto* page = qobject_cast<kit::BasePage*>(m_page.data()))
        page->routeCovered();
}

void DevAuthGate::routePopped() {
    if (auto* page = qobject_cast<kit::BasePage*>(m_page.data()))
        page->routePopped();
}

} // namespace qv
