#pragma once
// The one sink of errors that nobody else handled: explains Ledger errors at once, drops known benign
// errors, appends every other error once to "<appDir>/error.txt" (secrets, addresses and transaction
// ids redacted, size capped) and,
// at most once a week, offers to mail that file to support. State is process-wide.

#include "core/qova_exception.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>

namespace qv {

// One error as a hook received it.
struct ErrorDetails {
    QString exception;                 // the error's text
    std::optional<QString> stackTrace; // lines "#<n> <function> (<file>:<line>:<column>)"
    std::optional<QString> library;
    bool silent = false;
};

// The outcome a mail composer reports; `unknown` is what a composer answers when it cannot tell.
// `handedOver`: the message went to the user's mail client without its attachment (only the file's
// path is in the body), so the file must stay until the user has sent it.
enum class MailResult { sent, saved, cancelled, failed, unknown, handedOver };

struct MailMessage {
    QString subject;
    QStringList recipients;
    QStringList cc;
    QString body;
    bool isHtml = false;
    QStringList attachmentPaths;
};

// The platform's mail composer (the UI layer opens the user's mail client).
class MailComposer {
public:
    virtual ~MailComposer() = default;
    virtual QCoro::Task<MailResult> send(MailMessage message) = 0;
};

// Composes through a "mailto:" link opened in the user's mail client. Such a link cannot carry an
// attachment, so the attachments' paths are written into the body; whether the user then sends the
// message is not known here.
class MailtoComposer : public MailComposer {
public:
    // Opens a URL with the platform (the UI layer passes its desktop-services call); false when no
    // application took it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    explicit MailtoComposer(UrlOpener openUrl) : m_openUrl(std::move(openUrl)) {}
    QCoro::Task<MailResult> send(MailMessage message) override;

    static QUrl mailtoUrl(const MailMessage& message);

private:
    UrlOpener m_openUrl;
};

// The handler's pop-ups; the UI layer draws them. Each one resolves when it has closed.
class ErrorPresenter {
public:
    virtual ~ErrorPresenter() = default;
    // False before the root view is shown: no pop-up can appear then.
    virtual bool hasNavigatorContext() const = 0;
    // The error-report offer; true when the user chose to send.
    virtual QCoro::Task<bool> offerErrorReport() = 0;
    // The one-action "Ledger Error" alert; `messageKey` is a localization key.
    virtual QCoro::Task<> showLedgerError(QString messageKey) = 0;
    // The copy pop-up; true when the user chose to copy.
    virtual QCoro::Task<bool> showCopyPopup(QString text) = 0;
    // Puts the text on the clipboard and shows the "copied" bar.
    virtual void copyToClipboard(const QString& text) = 0;
};

struct PackageInfo {
    QString appName;
    QString packageName;
    QString appVersion;
    static PackageInfo fromPlatform();
};

// What the handler works with; installed once at start-up (tests install their own).
struct ExceptionHandlerEnvironment {
    qvprefs::Preferences* preferences = nullptr;
    std::shared_ptr<MailComposer> mailComposer;
    std::shared_ptr<ErrorPresenter> presenter;
    // The current wallet's type name; none when no wallet is current. May throw.
    std::function<std::optional<QString>()> currentWalletType;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Empty: "<appDir>/error.txt".
    QString errorFilePath;
    QString supportMailbox = QStringLiteral("support@corvanewallet.net");
    // Oldest records are dropped to keep the file below this size.
    qint64 maxFileBytes = 512 * 1024;
};

class ExceptionHandler {
public:
    static void install(ExceptionHandlerEnvironment environment);

    // `location` stands for the caller's frame when no stack trace came with the error.
    static QCoro::Task<> onError(ErrorDetails details,
                                 std::source_location location = std::source_location::current());
    // For callbacks that hand over a caught exception: starts onError with its text, not waited for.
    static void report(std::exception_ptr error);
    static QCoro::Task<> showError(QString text, std::optional<int> delayInSeconds = std::nullopt);
    static QCoro::Task<> resetLastPopupDate();
    static bool isLedgerError(const QString& errorText);
    static QCoro::Task<bool> onLedgerError(ErrorDetails details);

    static QString errorFilePath();
    // Where error reports and users' questions go: the installed environment's mailbox.
    static QString supportMailbox();

    // Records Qt's fatal messages before the process ends (the previous handler still runs).
    static void installQtMessageHook();

    // Runs a task nobody awaits; an exception escaping it reaches onError instead of being lost.
    template <class T> static void runGuarded(QCoro::Task<T> task) {
        [[maybe_unused]] auto detached = [](QCoro::Task<T> inner) -> QCoro::Task<> {
            try {
                co_await inner;
            } catch (...) {
                report(std::current_exception());
            }
        }(std::move(task));
    }

    // ---- the pieces, exposed for their own tests ----

    // True when the text or the trace contains an entry of the benign list or meets the toolkit rule.
    static bool isIgnored(const QString& errorText, const std::optional<QString>& stackTrace);
    // Replaces seed phrases, hex and base58 key material and "password=..."-like values.
    static QString redactSecrets(const QString& text);
    // Replaces the addresses of every coin family (bech32 and bech32m, CashAddr, base58): a report must
    // not tie the user to their coins. Transaction ids and keys go as hex with redactSecrets.
    static QString redactIdentifiers(const QString& text);
    // "2026-12-16 11:29:44.123456"
    static QString formatDate(const QDateTime& time);
    static std::optional<QDateTime> parseDate(const QString& text);
    // The localization key of a Ledger error code found in the text, or none.
    static std::optional<QString> ledgerMessageKey(const QString& errorText);

    static const QString recordSeparator;
};

// The entry point of the guarded scope (the event dispatch, the fatal-message hook, exceptions
// escaping coroutines): hands an uncaught error with its stack trace (may be empty) to
// ExceptionHandler::onError. The record is written before it returns.
void reportUncaughtError(const QString& error, const QString& stack);

} // namespace qv
