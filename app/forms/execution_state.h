#pragma once
// The outcome of a check that a page observes.

#include <QString>

namespace qv {

struct ExecutionState {
    enum class Kind {
        initial,              // InitialExecutionState
        isExecuting,          // IsExecutingState
        executedSuccessfully, // ExecutedSuccessfullyState
        failure,              // FailureState: an error text
        authenticationBanned  // AuthenticationBanned: the ban text (PIN and TOTP checks only)
    };
    Kind kind = Kind::initial;
    QString text;

    static ExecutionState initialState() { return {}; }
    static ExecutionState success() { return {Kind::executedSuccessfully, {}}; }
    static ExecutionState failure(QString text) { return {Kind::failure, std::move(text)}; }
    static ExecutionState banned(QString text) { return {Kind::authenticationBanned, std::move(text)}; }

    bool operator==(const ExecutionState&) const = default;

    // As the view models' diagnostics write it: "IsExecutingState", "FailureState(<text>)", ...
    QString toString() const {
        switch (kind) {
        case Kind::initial:
            return QStringLiteral("InitialExecutionState");
        case Kind::isExecuting:
            return QStringLiteral("IsExecutingState");
        case Kind::executedSuccessfully:
            return QStringLiteral("ExecutedSuccessfullyState");
        case Kind::failure:
            return QStringLiteral("FailureState(") + text + QLatin1Char(')');
        case Kind::authenticationBanned:
            return QStringLiteral("AuthenticationBanned(") + text + QLatin1Char(')');
        }
        return {};
    }
};

} // namespace qv
