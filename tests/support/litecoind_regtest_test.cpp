// The regtest fixture itself: what every consensus check relies on.

#include "litecoind_regtest.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(LitecoindRegtest, MinesAndPaysAnyScriptWithoutPeers) {
    LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    EXPECT_EQ(node.mine(101).size(), 101);
    EXPECT_GT(node.rpc(QStringLiteral("getbalance"), {}, QStringLiteral("fixture")).toDouble(), 0.0);

    EXPECT_EQ(node.rpc(QStringLiteral("getconnectioncount")).toInt(), 0);

    // A witness v1 program (any 32 bytes) is standard: the node's wallet pays it through raw().
    const QString taproot = QStringLiteral("5120") + QString(64, QLatin1Char('a'));
    const QString txid = node.fundScript(taproot, 0.5);
    EXPECT_EQ(txid.size(), 64);
    EXPECT_GE(node.outputIndex(txid, taproot), 0);
    EXPECT_TRUE(node.rpc(QStringLiteral("getmempoolentry"), QJsonArray{txid}).isObject());
    EXPECT_EQ(node.outputIndex(txid, QStringLiteral("0014") + QString(40, QLatin1Char('b'))), -1);
}

TEST(LitecoindRegtest, RpcErrorsCarryTheNodeCode) {
    LitecoindOptions options;
    options.wallet.clear();
    LitecoindRegtest node(options);
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    try {
        node.rpc(QStringLiteral("nosuchmethod"));
        FAIL() << "an unknown method must fail";
    } catch (const LitecoindRpcError& e) {
        EXPECT_EQ(e.code, -32601);
    }
}

// A node that cannot start ends the wait at once, with its exit status and what it said, instead of
// letting the start-up run into its time-out.
TEST(LitecoindRegtest, ANodeThatExitsAtStartIsReportedWithWhatItSaid) {
    LitecoindOptions options;
    options.wallet.clear();
    options.extraArgs = {QStringLiteral("-nosuchoption")};
    LitecoindRegtest node(options);
    EXPECT_FALSE(node.started());
    EXPECT_TRUE(node.error().contains(QStringLiteral("litecoind exited with status 1")))
        << node.error().toStdString();
    EXPECT_TRUE(node.error().contains(QStringLiteral("Invalid parameter -nosuchoption")))
        << node.error().toStdString();
}

// Nothing of a running node reaches the invoking user's home: the distribution's wrapper, which writes a
// configuration there first, is not what the fixture starts.
TEST(LitecoindRegtest, LeavesTheInvokingHomeAlone) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    {
        LitecoindOptions options;
        options.wallet.clear();
        LitecoindRegtest node(options);
        EXPECT_TRUE(node.started()) << node.error().toStdString();
    }
    if (hadHome)
        qputenv("HOME", saved);
    else
        qunsetenv("HOME");
    EXPECT_TRUE(QDir(home.path()).isEmpty())
        << QDir(home.path())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(QLatin1Char(' '))
               .toStdString();
}

} // namespace
} // namespace qv::test
