#pragma once
// The committed EVM fixtures the tests share: the runtime code of the fixture token.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace qv::test {

inline QString fixtureTokenCode() {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/contracts.json"));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "the contract fixtures are missing";
    return QJsonDocument::fromJson(file.readAll())
        .object()[QStringLiteral("contracts")][QStringLiteral("FixtureToken")][QStringLiteral("runtime")]
        .toString();
}

} // namespace qv::test
