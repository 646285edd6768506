#pragma once
// What the tests of these pages share: the PIN page's stand-in, which keeps the completion it was
// given, and the test's own error file with animations shortened to nothing.

#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/kit_style.h"

#include <QCoroTask>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <optional>
#include <vector>

namespace qv::test {

// Where the PIN (or TOTP) page closed into, answered by the test in the page's place.
class AnsweredAuthPage : public AuthPageHandle {
public:
    QStringList replacedWith;
    std::vector<std::any> arguments;
    void replaceWith(const QString& route, std::any args) override {
        replacedWith.append(route);
        arguments.push_back(std::move(args));
    }
    QCoro::Task<> pop() override { co_return; }
};

// "/auth" as a blank page named "pin_page" that hands its completion to `completion`.
inline RouteEntry pinPageStandIn(std::optional<AuthPageCompletion>& completion) {
    return {QStringLiteral("/auth"), PageRouteKind::standard, route_flags::none,
            [&completion](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                completion = std::any_cast<AuthPageCompletion>(s.arguments);
                return handleRouteWithPlatformAwareness([](QWidget* parent) {
                    auto* page = new QWidget(parent);
                    page->setObjectName(QStringLiteral("pin_page"));
                    return page;
                });
            }};
}

// For the test's lifetime: errors go to a file in its own folder, and animations take no time.
class QuietPages {
public:
    QuietPages() {
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = m_dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
        m_scale = newui::setAnimationScale(0);
    }
    ~QuietPages() {
        newui::setAnimationScale(m_scale);
        ExceptionHandler::install({});
    }
    QuietPages(const QuietPages&) = delete;
    QuietPages& operator=(const QuietPages&) = delete;

private:
    QTemporaryDir m_dir;
    double m_scale = 1;
};

} // namespace qv::test
