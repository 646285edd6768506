#include "ui/classic/auth/page_auth_navigator.h"

#include "ui/classic/auth/page_navigation.h"

namespace qv {

bool PageAuthNavigator::isMounted() const {
    return m_page && navigatorOf(m_page);
}

void PageAuthNavigator::push(const QString& route, std::any arguments) {
    if (m_page)
        pushFrom(m_page, route, std::move(arguments));
}

void PageAuthNavigator::replaceAll(const QString& route) {
    for (QWidget* w = m_page; w; w = w->parentWidget()) {
        if (auto* root = dynamic_cast<AuthNavigator*>(w)) {
            root->replaceAll(route);
            return;
        }
    }
    if (Navigator* navigator = m_page ? navigatorOf(m_page) : nullptr)
        navigator->pushNamedAndRemoveUntil(route, {}, [](const PageRoute&) { return false; });
}

} // namespace qv
