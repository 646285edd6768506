#pragma once
// A page's nearest route stack as the authentication flow's context: the PIN (and the TOTP code when
// asked) open on it, and it follows the page, so a page closed meanwhile is no longer mounted.

#include "auth/auth_navigation.h"

#include <QPointer>
#include <QWidget>

namespace qv {

class PageAuthNavigator : public AuthNavigator {
public:
    explicit PageAuthNavigator(QWidget* page) : m_page(page) {}

    bool isMounted() const override;
    void push(const QString& route, std::any arguments) override;
    // A wipe's return to the welcome page belongs to the window's own stack.
    void replaceAll(const QString& route) override;

private:
    QPointer<QWidget> m_page;
};

} // namespace qv
