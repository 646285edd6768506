#include "sdk_oracle.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace qvwc::test {

QJsonArray askSdk(const QJsonArray& requests) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        ADD_FAILURE() << "node is not installed (scripts/install-deps --test)";
        return {};
    }
    QProcess process;
    process.start(node, {QStringLiteral(QV_WALLETCONNECT_ORACLE_DIR) + QStringLiteral("/crypto_oracle.cjs")});
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "the SDK oracle did not start: " << process.errorString().toStdString();
        return {};
    }
    process.write(QJsonDocument(requests).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << "the SDK oracle failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    const QJsonArray answers = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    if (answers.size() != requests.size())
        ADD_FAILURE() << "the SDK oracle gave " << answers.size() << " answers to " << requests.size()
                      << " requests";
    return answers;
}

QString hexOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

} // namespace qvwc::test
