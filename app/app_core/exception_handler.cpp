#include "app_core/exception_handler.h"

#include "core/app_directory.h"
#include "core/app_version.h"
#include "core_services/print_v.h"
#include "settings/preferences_key.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/bip39.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <QTimer>

#include <QCoroTimer>

#include <chrono>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace qv {
namespace {

struct HandlerState {
    ExceptionHandlerEnvironment env;
    bool popupOpen = false;
    // Counts installs: an offer that was waiting while another environment was installed is dropped.
    quint64 generation = 0;
};

HandlerState& state() {
    static HandlerState s;
    return s;
}

const QString kRedacted = QStringLiteral("[redacted]");
// A single field longer than this is cut, so that one huge error cannot push out every other record.
constexpr qsizetype kMaxFieldChars = 8000;

const QStringList& ignoreList() {
    static const QStringList list = {
        QStringLiteral("Bad file descriptor"),
        QStringLiteral("No space left on device"),
        QStringLiteral("OS Error: Broken pipe"),
        QStringLiteral("Can't assign requested address"),
        QStringLiteral("OS Error: Socket is not connected"),
        QStringLiteral("Operation timed out"),
        QStringLiteral("No route to host"),
        QStringLiteral("Software caused connection abort"),
        QStringLiteral("Connection reset by peer"),
        QStringLiteral("Connection timed out"),
        QStringLiteral("Connection closed before full header was received"),
        QStringLiteral("Connection closed while receiving data"),
        QStringLiteral("Connection terminated during handshake"),
        QStringLiteral("OS Error: Connection refused, errno = 61"),
        QStringLiteral("PERMISSION_NOT_GRANTED"),
        QStringLiteral("OS Error: Permission denied"),
        QStringLiteral("Failed host lookup:"),
        QStringLiteral("CERTIFICATE_VERIFY_FAILED"),
        QStringLiteral("Handshake error in client"),
        QStringLiteral("Error while launching http"),
        QStringLiteral("OS Error: Network is unreachable"),
        QStringLiteral("ClientException: Write failed, uri=http"),
        QStringLiteral("Corrupted wallets seeds"),
        QStringLiteral("bad_alloc"),
        QStringLiteral("does not correspond"),
        QStringLiteral("basic_string"),
        QStringLiteral("input_stream"),
        QStringLiteral("input stream error"),
        QStringLiteral("invalid signature"),
        QStringLiteral("invalid password"),
        QStringLiteral("Invalid image data"),
        QStringLiteral("SSLV3_ALERT_BAD_RECORD_MAC"),
        QStringLiteral("SVG parsing error"),
        QStringLiteral("Invalid SVG"),
        QStringLiteral("SVG format error"),
        QStringLiteral("Unable to load asset"),
        QStringLiteral("Wallet is null"),
        QStringLiteral("Wrong Device Status: 0x5515 (UNKNOWN)"),
        QStringLiteral("Command handling failed. With error: hostUnreachable"),
        QStringLiteral("invalid selection start"),
        QStringLiteral("Pending Request Canceled | RequestQueue disposed"),
        QStringLiteral("Image upload failed due to loss of GPU access"),
        QStringLiteral("transport error"),
        QStringLiteral("the timeout of the request was reached"),
        QStringLiteral("support for coin removed, your seedphrase:"),
        QStringLiteral("Exception: Invalid image data"),
        // Our own components' texts for the benign failures of image loading, the file picker, SVG
        // drawing, focus handling, message bars, the Bluetooth request queue and the relay socket.
        QStringLiteral("NetworkImageLoader::load"),
        QStringLiteral("already_active"),
        QStringLiteral("SvgParser"),
        QStringLiteral("SvgPicture"),
        QStringLiteral("FocusScope used after being disposed"),
        QStringLiteral("MessageBar::showDismissible"),
        QStringLiteral("BleRequestQueue::execute"),
        QStringLiteral("web3/wallet_connect_relay_socket.cpp"),
        QStringLiteral("OPERATOR_RPC_UNAVAILABLE: dns error"),
    };
    return list;
}

const QStringList& ledgerTexts() {
    static const QStringList list = {
        QStringLiteral("Wrong Device Status"),
        QStringLiteral("Make sure no other program is communicating with the Ledger"),
        QStringLiteral("Exception: 6e01"),
        QStringLiteral("Exception: 6d02"),
        QStringLiteral("Exception: 6511"),
        QStringLiteral("Exception: 6e00"),
        QStringLiteral("Exception: 6985"),
        QStringLiteral("Exception: 5515"),
        // The texts of our Ledger transports: a failed write, an unknown device id, a device without
        // the Ledger service.
        QStringLiteral("Failed to write: (Unknown Error: 133)"),
        QStringLiteral("IllegalArgument: Unknown deviceId"),
        QStringLiteral(
            "Required service not supported. Write characteristic: null, notify characteristic: null"),
    };
    return list;
}

bool containsAny(const QString& text, const QStringList& entries) {
    for (const QString& e : entries) {
        if (text.contains(e))
            return true;
    }
    return false;
}

bool toolkitRuleIgnores(const QString& text, const std::optional<QString>& trace) {
    if (text.contains(QStringLiteral("Null check operator used on a null value"))) {
        if (!trace || trace->contains(QStringLiteral("HighlightModeManager")) ||
            trace->contains(QStringLiteral("handleHighlightModeChange")))
            return true;
    }
    if (text.contains(QStringLiteral("Cannot add event after closing")) && trace &&
        trace->contains(QStringLiteral("StreamSink::add")) &&
        trace->contains(QStringLiteral("MappedStream::handleData")) &&
        trace->contains(QStringLiteral("HandleErrorStream::handleData")))
        return true;
    return false;
}

const std::unordered_set<QString>& bip39English() {
    static const std::unordered_set<QString> words = [] {
        std::unordered_set<QString> set;
        for (std::string_view w : qvcommon::wordlists::english)
            set.insert(QString::fromUtf8(w.data(), qsizetype(w.size())));
        return set;
    }();
    return words;
}

// Marks word runs that look like a mnemonic: five or more list words in a row, or twelve or more
// lower-case words in a row (other languages' and other schemes' phrases).
QString redactWordRuns(const QString& text) {
    static const QRegularExpression token(QStringLiteral("\\S+"));
    static const QRegularExpression lowerWord(QStringLiteral("^\\p{Ll}+$"));
    struct Token {
        qsizetype start;
        qsizetype end;
        bool lower;
        bool listed;
    };
    std::vector<Token> tokens;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QString core = m.captured();
        while (!core.isEmpty() && !core.front().isLetter())
            core.remove(0, 1);
        while (!core.isEmpty() && !core.back().isLetter())
            core.chop(1);
        const bool lower = !core.isEmpty() && lowerWord.match(core).hasMatch();
        tokens.push_back({m.capturedStart(), m.capturedEnd(), lower, lower && bip39English().contains(core)});
    }
    std::vector<bool> redact(tokens.size(), false);
    auto markRuns = [&](auto pred, size_t minRun) {
        size_t i = 0;
        while (i < tokens.size()) {
            if (!pred(tokens[i])) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < tokens.size() && pred(tokens[j]))
                ++j;
            if (j - i >= minRun) {
                for (size_t k = i; k < j; ++k)
                    redact[k] = true;
            }
            i = j;
        }
    };
    markRuns([](const Token& t) { return t.listed; }, 5);
    markRuns([](const Token& t) { return t.lower; }, 12);

    QString out;
    qsizetype pos = 0;
    size_t i = 0;
    while (i < tokens.size()) {
        if (!redact[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < tokens.size() && redact[j + 1])
            ++j;
        out += text.mid(pos, tokens[i].start - pos);
        out += kRedacted;
        pos = tokens[j].end;
        i = j + 1;
    }
    out += text.mid(pos);
    return out;
}

QString cut(const QString& text) {
    return text.size() > kMaxFieldChars ? text.left(kMaxFieldChars) + QStringLiteral("...") : text;
}

QString clean(const QString& text) {
    return cut(ExceptionHandler::redactIdentifiers(ExceptionHandler::redactSecrets(text)));
}

QString frameText(const std::optional<QString>& trace, const std::source_location& location) {
    CustomTrace frame;
    if (trace) {
        static const QRegularExpression line(
            QStringLiteral("^#\\d+\\s+(.+?)\\s+\\((.+?)(?::(\\d+))?(?::(\\d+))?\\)\\s*$"));
        const QStringList lines = trace->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The second frame is the caller of the code that failed.
        if (lines.size() > 1) {
            const auto m = line.match(lines[1].trimmed());
            if (m.hasMatch()) {
                frame.functionName = m.captured(1);
                frame.fileName = m.captured(2);
                if (m.capturedLength(3) > 0)
                    frame.lineNumber = m.captured(3).toInt();
                if (m.capturedLength(4) > 0)
                    frame.columnNumber = m.captured(4).toInt();
            }
        }
    } else {
        frame = CustomTrace::fromLocation(location);
    }
    const QString null = QStringLiteral("null");
    return frame.fileName.value_or(null) + QLatin1Char('#') +
           (frame.lineNumber ? QString::number(*frame.lineNumber) : null) + QLatin1Char(':') +
           (frame.columnNumber ? QString::number(*frame.columnNumber) : null) + QLatin1Char(' ') +
           frame.functionName.value_or(null);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void append(const QString& path, const QByteArray& bytes) {
    // A file an earlier version made readable by others is tightened before more goes into it.
    qvfile::makePrivate(path);
    QFile file(path);
    // The report can hold wallet names and addresses: owner-only from the start, and the buffered
    // bytes must have reached the file before this counts as written.
    if (!file.open(QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(QStringLiteral("Cannot append to %1").arg(path).toStdString());
}

void saveException(const QString& text, const std::optional<QString>& trace,
                   const std::optional<QString>& library, const std::source_location& location) {
    HandlerState& s = state();
    const QString path = ExceptionHandler::errorFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());

    QString walletType = QStringLiteral("null");
    QString verboseLog = QStringLiteral("null");
    try {
        const std::optional<QString> type =
            s.env.currentWalletType ? s.env.currentWalletType() : std::nullopt;
        const QString frame = frameText(trace, location);
        walletType = type.value_or(QStringLiteral("null"));
        verboseLog = frame;
    } catch (...) {
        // What cannot be read goes out as "null": the report itself must still be written.
    }

    const QString blank = QStringLiteral("\n\n");
    const QString inner =
        QStringLiteral("{Error: ") + clean(text) + blank + QStringLiteral(", WalletType: ") + walletType +
        blank + QStringLiteral(", VerboseLog: ") + clean(verboseLog) + blank + QStringLiteral(", Library: ") +
        (library ? clean(*library) : QStringLiteral("null")) + blank + QStringLiteral(", StackTrace: ") +
        (trace ? clean(*trace) : QString()) + QStringLiteral("}");
    const QByteArray existing = readAll(path);
    const QByteArray innerBytes = inner.toUtf8();
    if (existing.contains(innerBytes))
        return;

    const QByteArray record =
        (QStringLiteral("{") + ExceptionHandler::formatDate(s.env.now()) + QStringLiteral(": ") + inner +
         QStringLiteral("} ") + ExceptionHandler::recordSeparator)
            .toUtf8();
    if (existing.size() + record.size() <= s.env.maxFileBytes) {
        append(path, record);
        return;
    }
    // Drop whole records from the front until the new one fits.
    const QByteArray separator = ExceptionHandler::recordSeparator.toUtf8();
    qsizetype from = 0;
    while (from < existing.size() && existing.size() - from + record.size() > s.env.maxFileBytes) {
        const qsizetype end = existing.indexOf(separator, from);
        from = end < 0 ? existing.size() : end + separator.size();
    }
    qvfile::writeFileAtomically(path, existing.mid(from) + record);
}

void saveFailure(const std::exception_ptr& error, const std::source_location& location) {
    try {
        saveException(describeError(error), std::nullopt, std::nullopt, location);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Cannot record an error: %1").arg(QString::fromUtf8(e.what())), {},
               LogLevel::error);
    }
}

QCoro::Task<> yieldToLoop() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

QString deviceInfoBlock() {
    const PackageInfo info = PackageInfo::fromPlatform();
#ifdef Q_OS_MACOS
    const QString platform = QStringLiteral("MacOS");
#else
    const QString platform = QSysInfo::kernelType();
#endif
    return QStringLiteral("App Version: ") + info.appVersion + QStringLiteral("\nApp Name: ") + info.appName +
           QStringLiteral("\nPackage: ") + info.packageName + QStringLiteral("\n\nDevice Info {arch: ") +
           QSysInfo::currentCpuArchitecture() + QStringLiteral(", model: ") + QSysInfo::prettyProductName() +
           QStringLiteral(", kernelVersion: ") + QSysInfo::kernelVersion() + QStringLiteral(", osRelease: ") +
           QSysInfo::productVersion() + QStringLiteral(", Platform: ") + platform + QStringLiteral("}\n\n");
}

QCoro::Task<> sendExceptionFile() {
    HandlerState& s = state();
    try {
        const QString path = ExceptionHandler::errorFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        append(path, deviceInfoBlock().toUtf8());
        if (!s.env.mailComposer)
            throw std::runtime_error("No mail composer");
        MailMessage message;
        message.subject = QStringLiteral("Mobile App Issue");
        message.recipients = QStringList{s.env.supportMailbox};
        message.attachmentPaths = QStringList{path};
        const MailResult result = co_await s.env.mailComposer->send(std::move(message));
        if (result == MailResult::sent || result == MailResult::saved || result == MailResult::unknown)
            qvfile::writeFileAtomically(path, {});
    } catch (...) {
        saveFailure(std::current_exception(), std::source_location::current());
    }
}

} // namespace

const QString ExceptionHandler::recordSeparator = QStringLiteral("\n\n") + QString(58, QLatin1Char('=')) +
                                                  QStringLiteral("\n      ") + QString(58, QLatin1Char('=')) +
                                                  QStringLiteral("\n\n");

PackageInfo PackageInfo::fromPlatform() {
    return {QCoreApplication::applicationName(), QCoreApplication::organizationDomain(), qv::appVersion()};
}

QString ExceptionHandler::supportMailbox() {
    return state().env.supportMailbox;
}

void ExceptionHandler::install(ExceptionHandlerEnvironment environment) {
    state().env = std::move(environment);
    state().popupOpen = false;
    ++state().generation;
}

QString ExceptionHandler::errorFilePath() {
    const QString& path = state().env.errorFilePath;
    return path.isEmpty() ? getAppDir().filePath(QStringLiteral("error.txt")) : path;
}

QString ExceptionHandler::formatDate(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000");
}

std::optional<QDateTime> ExceptionHandler::parseDate(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int ms = m.capturedLength(7) > 0 ? (m.captured(7) + QStringLiteral("00000")).left(3).toInt() : 0;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

bool ExceptionHandler::isIgnored(const QString& errorText, const std::optional<QString>& stackTrace) {
    if (containsAny(errorText, ignoreList()) || (stackTrace && containsAny(*stackTrace, ignoreList())))
        return true;
    return toolkitRuleIgnores(errorText, stackTrace);
}

QString ExceptionHandler::redactSecrets(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("\\b(?:0x)?[0-9a-fA-F]{32,}\\b"));
    static const QRegularExpression base58(QStringLiteral("\\b[1-9A-HJ-NP-Za-km-z]{50,}\\b"));
    static const QRegularExpression named(
        QStringLiteral("\\b(password|passphrase|passcode|pin|seed|seed_?phrase|mnemonic|private_?key|"
                       "privkey|secret|spend_?key|view_?key|wif|xprv|token|auth)(\\s*[:=]\\s*)"
                       "(\"[^\"]*\"|'[^']*'|\\S+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = redactWordRuns(text);
    out.replace(hex, kRedacted);
    out.replace(base58, kRedacted);
    out.replace(named, QStringLiteral("\\1\\2") + kRedacted);
    return out;
}

QString ExceptionHandler::redactIdentifiers(const QString& text) {
    // Bech32 data never holds "1", "b", "i" or "o"; twenty of its characters after a prefix and the
    // separator are no word of a message.
    static const QRegularExpression bech32(QStringLiteral("\\b[a-z]{1,20}1[ac-hj-np-z02-9]{20,}\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cashAddr(
        QStringLiteral("\\b(?:(?:bitcoincash|bchtest|bchreg):)?[qp][ac-hj-np-z02-9]{40,}\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Base58 addresses (legacy Bitcoin-family, Tron, Solana, Zcash transparent): a run of its alphabet
    // that mixes digits with both cases, as identifiers of the code never do.
    static const QRegularExpression base58(
        QStringLiteral("\\b(?=[1-9A-HJ-NP-Za-km-z]*[1-9])(?=[1-9A-HJ-NP-Za-km-z]*[A-HJ-NP-Z])"
                       "(?=[1-9A-HJ-NP-Za-km-z]*[a-km-z])[1-9A-HJ-NP-Za-km-z]{25,}\\b"));
    QString out = text;
    out.replace(bech32, kRedacted);
    out.replace(cashAddr, kRedacted);
    out.replace(base58, kRedacted);
    return out;
}

std::optional<QString> ExceptionHandler::ledgerMessageKey(const QString& text) {
    if (text.contains(QStringLiteral("6985")))
        return QStringLiteral("ledger_error_tx_rejected_by_user");
    if (text.contains(QStringLiteral("5515")))
        return QStringLiteral("ledger_error_device_locked");
    for (const char* code : {"6e01", "6d02", "6511", "6e00"}) {
        if (text.contains(QLatin1String(code)))
            return QStringLiteral("ledger_error_wrong_app");
    }
    return std::nullopt;
}

bool ExceptionHandler::isLedgerError(const QString& errorText) {
    return containsAny(errorText, ledgerTexts());
}

QCoro::Task<bool> ExceptionHandler::onLedgerError(ErrorDetails details) {
    if (!isLedgerError(details.exception))
        co_return false;
    // Device errors carry status words, never secrets, but the text goes through the same filter.
    printV(QStringLiteral("Ledger error: %1").arg(redactSecrets(details.exception)), {}, LogLevel::error);
    std::shared_ptr<ErrorPresenter> presenter = state().env.presenter;
    if (presenter && presenter->hasNavigatorContext()) {
        const QString key =
            ledgerMessageKey(details.exception).value_or(QStringLiteral("ledger_connection_error"));
        co_await presenter->showLedgerError(key);
    }
    state().popupOpen = false;
    co_return true;
}

QCoro::Task<> ExceptionHandler::onError(ErrorDetails details, std::source_location location) {
    const bool handledAsLedgerError = co_await onLedgerError(details);
    if (handledAsLedgerError)
        co_return;
    if (isIgnored(details.exception, details.stackTrace))
        co_return;
    // The log says what went wrong even when the record cannot be written and the offer only says "Oops".
    printV(QStringLiteral("Unhandled error: ") + redactSecrets(details.exception) +
               (details.library ? QStringLiteral(" (") + redactSecrets(*details.library) + QLatin1Char(')')
                                : QString()),
           {}, LogLevel::error, location);
    try {
        saveException(details.exception, details.stackTrace, details.library, location);
    } catch (...) {
        printV(QStringLiteral("Cannot record an error"), {}, LogLevel::error);
    }
    if (details.silent)
        co_return;

    HandlerState& s = state();
    const QDateTime now = s.env.now();
    std::optional<QDateTime> last;
    if (s.env.preferences) {
        try {
            if (auto text = s.env.preferences->getString(PreferencesKey::lastPopupDate))
                last = parseDate(*text);
        } catch (const std::exception&) {
            // An unreadable date counts as none: at worst the popup shows once more.
        }
    }
    const QDateTime since = last.value_or(now.addDays(-8));
    const qint64 wholeDays = since.msecsTo(now) / (24LL * 60 * 60 * 1000);
    if (s.popupOpen || wholeDays < 7)
        co_return;

    s.popupOpen = true;
    const quint64 generation = s.generation;
    try {
        if (s.env.preferences)
            s.env.preferences->setString(PreferencesKey::lastPopupDate, formatDate(now));
        co_await yieldToLoop();
        if (s.generation != generation)
            co_return;
        std::shared_ptr<ErrorPresenter> presenter = s.env.presenter;
        if (presenter && presenter->hasNavigatorContext()) {
            const bool accepted = co_await presenter->offerErrorReport();
            if (accepted)
                co_await sendExceptionFile();
        }
    } catch (...) {
        saveFailure(std::current_exception(), std::source_location::current());
    }
    s.popupOpen = false;
}

namespace {
QtMessageHandler g_previousMessageHandler = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        try {
            // Synchronous: the process ends as soon as the handlers return.
            saveException(message, std::nullopt, QStringLiteral("Qt"), std::source_location::current());
        } catch (...) {
            // The process is ending: the handler below still prints the fatal message itself.
        }
    }
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
} // namespace

void ExceptionHandler::installQtMessageHook() {
    const QtMessageHandler previous = qInstallMessageHandler(onQtMessage);
    if (previous != onQtMessage)
        g_previousMessageHandler = previous;
}

void ExceptionHandler::report(std::exception_ptr error) {
    ErrorDetails details;
    details.exception = describeError(error);
    [[maybe_unused]] auto detached = onError(std::move(details));
}

QUrl MailtoComposer::mailtoUrl(const MailMessage& message) {
    auto encode = [](const QString& text) { return QUrl::toPercentEncoding(text); };
    QByteArray to;
    for (const QString& recipient : message.recipients)
        to += (to.isEmpty() ? QByteArray() : QByteArray(",")) + encode(recipient);
    QString body = message.body;
    for (const QString& path : message.attachmentPaths) {
        if (!body.isEmpty())
            body += QStringLiteral("\n\n");
        body += QStringLiteral("Please attach this file: ") + path;
    }
    QList<QByteArray> fields;
    if (!message.subject.isEmpty())
        fields << "subject=" + encode(message.subject);
    if (!message.cc.isEmpty())
        fields << "cc=" + encode(message.cc.join(QLatin1Char(',')));
    if (!body.isEmpty())
        fields << "body=" + encode(body);
    QByteArray url = "mailto:" + to;
    if (!fields.isEmpty())
        url += '?' + fields.join('&');
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

QCoro::Task<MailResult> MailtoComposer::send(MailMessage message) {
    if (!m_openUrl)
        co_return MailResult::failed;
    const QUrl url = mailtoUrl(message);
    if (!url.isValid() || !m_openUrl(url))
        co_return MailResult::failed;
    co_return message.attachmentPaths.isEmpty() ? MailResult::unknown : MailResult::handedOver;
}

void reportUncaughtError(const QString& error, const QString& stack) {
    ErrorDetails details;
    details.exception = error.isEmpty() ? QStringLiteral("unknown error") : error;
    if (!stack.trimmed().isEmpty())
        details.stackTrace = stack;
    [[maybe_unused]] auto detached = ExceptionHandler::onError(std::move(details));
}

QCoro::Task<> ExceptionHandler::resetLastPopupDate() {
    HandlerState& s = state();
    if (s.env.preferences)
        s.env.preferences->setString(PreferencesKey::lastPopupDate,
                                     formatDate(QDateTime(QDate(1971, 1, 1), QTime(0, 0))));
    co_return;
}

QCoro::Task<> ExceptionHandler::showError(QString text, std::optional<int> delayInSeconds) {
    HandlerState& s = state();
    if (s.popupOpen)
        co_return;
    s.popupOpen = true;
    auto showCopy = [](QString shown) -> QCoro::Task<> {
        HandlerState& st = state();
        std::shared_ptr<ErrorPresenter> presenter = st.env.presenter;
        try {
            if (presenter && presenter->hasNavigatorContext()) {
                const bool copy = co_await presenter->showCopyPopup(shown);
                if (copy)
                    presenter->copyToClipboard(shown);
            }
        } catch (...) {
            saveFailure(std::current_exception(), std::source_location::current());
        }
        st.popupOpen = false;
    };
    if (!delayInSeconds) {
        co_await yieldToLoop();
        co_await showCopy(text);
        co_return;
    }
    QTimer::singleShot(std::chrono::seconds(*delayInSeconds), qApp,
                       [showCopy, text] { [[maybe_unused]] auto detached = showCopy(text); });
}

} // namespace qv
