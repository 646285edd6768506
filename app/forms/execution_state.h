#pragma once
// The outcome of a check or an action that a page observes.

#include <QString>

#include <functional>
#include <memory>

namespace qv {

struct ExecutionState {
    enum class Kind {
        initial,              // InitialExecutionState
        isExecuting,          // IsExecutingState
        executedSuccessfully, // ExecutedSuccessfullyState
        failure,              // FailureState: an error text
        authenticationBanned, // AuthenticationBanned: the ban text (PIN and TOTP checks only)
        // The send's own kinds.
        isAwaitingDeviceResponse, // IsAwaitingDeviceResponseState: a kind of executing
        isDeviceSigningResponse,  // IsDeviceSigningResponseState: a kind of executing
        awaitingConfirmation,     // AwaitingConfirmationState: title, message (text) and two actions
        transactionCommitting,    // TransactionCommitting
        transactionCommitted      // TransactionCommitted
    };
    // What the user may answer to an AwaitingConfirmationState.
    struct ConfirmationActions {
        std::function<void()> confirm;
        std::function<void()> cancel;
    };

    ExecutionState() = default;
    ExecutionState(Kind kind, QString text) : kind(kind), text(std::move(text)) {}

    Kind kind = Kind::initial;
    QString text;  // the failure's, the ban's or the confirmation's message; the success's optional text
    QString title; // AwaitingConfirmationState only
    // AwaitingConfirmationState only; states are equal only with the same actions object.
    std::shared_ptr<const ConfirmationActions> actions;

    static ExecutionState initialState() { return {}; }
    static ExecutionState executing() { return {Kind::isExecuting, {}}; }
    static ExecutionState success(QString text = {}) { return {Kind::executedSuccessfully, std::move(text)}; }
    static ExecutionState failure(QString text) { return {Kind::failure, std::move(text)}; }
    static ExecutionState banned(QString text) { return {Kind::authenticationBanned, std::move(text)}; }
    static ExecutionState awaitingDeviceResponse() { return {Kind::isAwaitingDeviceResponse, {}}; }
    static ExecutionState deviceSigningResponse() { return {Kind::isDeviceSigningResponse, {}}; }
    static ExecutionState awaitingConfirmation(QString title, QString message, std::function<void()> confirm,
                                               std::function<void()> cancel) {
        ExecutionState state(Kind::awaitingConfirmation, std::move(message));
        state.title = std::move(title);
        state.actions = std::make_shared<const ConfirmationActions>(
            ConfirmationActions{std::move(confirm), std::move(cancel)});
        return state;
    }
    static ExecutionState committing() { return {Kind::transactionCommitting, {}}; }
    static ExecutionState committed() { return {Kind::transactionCommitted, {}}; }

    // IsExecutingState and its two device kinds.
    bool isExecuting() const {
        return kind == Kind::isExecuting || kind == Kind::isAwaitingDeviceResponse ||
               kind == Kind::isDeviceSigningResponse;
    }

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
        case Kind::isAwaitingDeviceResponse:
            return QStringLiteral("IsAwaitingDeviceResponseState");
        case Kind::isDeviceSigningResponse:
            return QStringLiteral("IsDeviceSigningResponseState");
        case Kind::awaitingConfirmation:
            return QStringLiteral("AwaitingConfirmationState(") + title + QLatin1Char(')');
        case Kind::transactionCommitting:
            return QStringLiteral("TransactionCommitting");
        case Kind::transactionCommitted:
            return QStringLiteral("TransactionCommitted");
        }
        return {};
    }
};

} // namespace qv
