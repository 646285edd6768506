#pragma once
// Pieces shared by the authentication pages: their text labels, the handle through which a caller
// closes an authentication page, and the product guide in the browser.

#include "auth/auth_navigation.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

// A wrapped label; weight as QFont::Weight.
QLabel* makeAuthText(const QString& text, const QString& objectName, int pointSize, QFont::Weight weight,
                     Qt::Alignment alignment = Qt::AlignCenter, QWidget* parent = nullptr);

// Closes an authentication page for the caller that got its outcome: after a 50 ms pause per step
// (each step dismisses one of the page's bars), the page is popped, or replaced by a route.
class AuthPageCloser : public AuthPageHandle {
public:
    AuthPageCloser(QWidget* page, std::vector<std::function<void()>> steps = {});

    // Fails when the page is not on a navigator any more.
    QCoro::Task<> close(std::optional<QString> route = std::nullopt, std::any arguments = {});
    void replaceWith(const QString& route, std::any arguments) override;
    QCoro::Task<> pop() override { return close(); }
    // The page it closes; null once that is gone.
    QWidget* page() const { return m_page; }

private:
    QPointer<QWidget> m_page;
    std::vector<std::function<void()>> m_steps;
};

// Opens a page of the product's documentation site (a path, with an optional anchor) in the system
// browser; a failure to open is ignored.
void openProductGuide(const QString& pathAndAnchor);

} // namespace qv
