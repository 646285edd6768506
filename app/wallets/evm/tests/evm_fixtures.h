#pragma once
// The committed EVM fixtures the tests share: the runtime code of the fixture contracts.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace qv::test {

// The runtime code of a committed fixture contract (FixtureToken, MockOft, MockSavings,
// MockSavingsGateway).
inline QString fixtureContractCode(const QString& name) {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/contracts.json"));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "the contract fixtures are missing";
    const QString code = QJsonDocument::fromJson(file.readAll())
                             .object()[QStringLiteral("contracts")][name][QStringLiteral("runtime")]
                             .toString();
    if (code.isEmpty())
        ADD_FAILURE() << "no fixture contract " << name.toStdString();
    return code;
}

inline QString fixtureTokenCode() {
    return fixtureContractCode(QStringLiteral("FixtureToken"));
}

} // namespace qv::test
