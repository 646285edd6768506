#pragma once
// What the authentication flows ask of the navigation and of the PIN and TOTP pages. The pages report
// each outcome to a completion callback and never close themselves; the caller closes them through the
// handle it is given.

#include <QCoroTask>
#include <QString>

#include <any>
#include <functional>

namespace qv {

// The page that reported an outcome.
class AuthPageHandle {
public:
    virtual ~AuthPageHandle() = default;
    // Closes the page by putting `route` with `arguments` in its place.
    virtual void replaceWith(const QString& route, std::any arguments) = 0;
    // Closes the page; done once it is off the stack.
    virtual QCoro::Task<> pop() = 0;
};

using AuthPageCompletion = std::function<void(bool accepted, AuthPageHandle& page)>;

// A page's place in the navigation (its context).
class AuthNavigator {
public:
    virtual ~AuthNavigator() = default;
    // Whether the page that asks is still shown.
    virtual bool isMounted() const = 0;
    virtual void push(const QString& route, std::any arguments) = 0;
    // Removes every route and shows `route` alone.
    virtual void replaceAll(const QString& route) = 0;
};

// The argument of "/totp_auth_code_page".
struct TotpAuthArgumentsModel {
    // The code confirms a secret that was just made.
    bool isForSetup = false;
    AuthPageCompletion onTotpAuthenticationFinished;
};

} // namespace qv
