#pragma once
// The root navigation as the access guard drives it, for page tests: the PIN page is not shown, the test
// answers in its place through the completion it was given, and the pages it answers for record where
// they were sent.

#include "auth/auth_navigation.h"
#include "ui/classic/routing/navigator.h"

#include <QString>

#include <any>
#include <optional>
#include <vector>

namespace qv::test {

// What the PIN and TOTP pages would report: the test answers in their place.
class ScriptedAuthPage : public AuthPageHandle {
public:
    std::vector<QString> replacedWith;
    std::optional<TotpAuthArgumentsModel> totp;
    int pops = 0;
    void replaceWith(const QString& route, std::any arguments) override {
        replacedWith.push_back(route);
        if (auto* model = std::any_cast<TotpAuthArgumentsModel>(&arguments))
            totp = *model;
    }
    QCoro::Task<> pop() override {
        ++pops;
        co_return;
    }
};

class GuardedNavigator : public Navigator, public AuthNavigator {
public:
    using Navigator::Navigator;
    using Navigator::push;
    std::optional<AuthPageCompletion> pinPage;
    int pinPages = 0;
    bool isMounted() const override { return true; }
    void push(const QString& route, std::any arguments) override {
        if (route == QStringLiteral("/auth")) {
            ++pinPages;
            pinPage = std::any_cast<AuthPageCompletion>(arguments);
            return;
        }
        pushNamed(route, std::move(arguments));
    }
    void replaceAll(const QString& route) override {
        pushNamedAndRemoveUntil(route, {}, [](const PageRoute&) { return false; });
    }
};

} // namespace qv::test
