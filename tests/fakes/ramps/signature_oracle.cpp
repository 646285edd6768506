#include "ramps/signature_oracle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace qv::test {

namespace {

const QString kOracleDir = QStringLiteral(QV_RAMP_SIGNATURE_ORACLE_DIR);

// The program and its arguments; an empty program when it is not installed.
std::pair<QString, QStringList> commandFor(SignedMessageFamily family) {
    if (family == SignedMessageFamily::evm)
        return {QStandardPaths::findExecutable(QStringLiteral("node")),
                {kOracleDir + QStringLiteral("/evm_personal_sign.mjs")}};
    // Debian's interpreter: python3-ecdsa is installed for it, not for another python3 on the PATH.
    return {QStringLiteral("/usr/bin/python3"), {kOracleDir + QStringLiteral("/bitcoin_signed_message.py")}};
}

QByteArray input(const SignatureCheck& check) {
    return QJsonDocument(QJsonObject{{QStringLiteral("message"), check.message},
                                     {QStringLiteral("signature"), check.signature},
                                     {QStringLiteral("address"), check.address}})
        .toJson(QJsonDocument::Compact);
}

QString verdictOf(QProcess& process) {
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("oracle failed: ") +
               QString::fromUtf8(process.readAllStandardError()).trimmed();
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? QStringLiteral("oracle said nothing") : out;
}

} // namespace

void checkSignature(const SignatureCheck& check, QObject* context,
                    std::function<void(QString verdict)> done) {
    const auto [program, arguments] = commandFor(check.family);
    if (program.isEmpty()) {
        done(QStringLiteral("oracle failed: node is not installed (scripts/install-deps --test)"));
        return;
    }
    auto* process = new QProcess(context);
    QPointer<QObject> alive(context);
    QObject::connect(process, &QProcess::finished, context,
                     [process, done, alive](int, QProcess::ExitStatus) {
                         const QString verdict = verdictOf(*process);
                         process->deleteLater();
                         if (alive)
                             done(verdict);
                     });
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [process, done](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         done(QStringLiteral("oracle failed to start: ") + process->errorString());
                     });
    process->start(program, arguments);
    process->write(input(check));
    process->closeWriteChannel();
}

QString checkSignatureNow(const SignatureCheck& check) {
    const auto [program, arguments] = commandFor(check.family);
    if (program.isEmpty())
        return QStringLiteral("oracle failed: node is not installed (scripts/install-deps --test)");
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return QStringLiteral("oracle failed to start: ") + process.errorString();
    process.write(input(check));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return QStringLiteral("oracle did not finish");
    return verdictOf(process);
}

} // namespace qv::test
