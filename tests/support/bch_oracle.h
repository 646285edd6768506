#pragma once
// Bitcoin Cash transactions judged by an independent BCH virtual machine under node
// (tests/oracles/bch_verify.mjs): a regtest litecoind cannot check fork-id signatures.

#include "child_process.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace qv::test {

// Cases {name, tx (hex), spent: [{value, script (hex)}]}; name -> "ok" or the machine's reason.
inline std::map<std::string, std::string> verifyWithBchOracle(const nlohmann::json& cases) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        ADD_FAILURE() << "node is not installed (scripts/install-deps)";
        return {};
    }
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(childEnvironment(home.path()));
    process.start(node, {QStringLiteral(QV_TESTS_DIR "/oracles/bch_verify.mjs")});
    process.write(QByteArray::fromStdString(cases.dump()));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "BCH oracle failed (npm ci in tests/?): "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    std::map<std::string, std::string> verdicts;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const auto tab = line.indexOf('\t');
        if (tab > 0)
            verdicts[line.left(tab).toStdString()] = line.mid(tab + 1).toStdString();
    }
    return verdicts;
}

} // namespace qv::test
