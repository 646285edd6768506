// The BNB ⇄ WBNB conversion call, sent by the maker to the public WETH9 contract (npm) on a ganache node of
// chain 56: wrapping and unwrapping move exactly the amount, and the amount errors come first.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_values.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_wrap.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

const BigInt kE18("1000000000000000000");

QString weth9Code() {
    QFile file(QStringLiteral(QV_TESTS_DIR "/node_modules/@uniswap/v2-periphery/build/WETH9.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no WETH9 artifact: run npm ci in tests/");
    const QString code =
        QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("bytecode")].toString();
    return code.startsWith(QLatin1String("0x")) ? code : QStringLiteral("0x") + code;
}

class DexWrapChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QJsonObject receipt = chain.node.receipt(chain.helperSend({}, weth9Code()));
        wbnb = receipt[QStringLiteral("contractAddress")].toString();
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.wbnbToken = wbnb;
        CorvaneConfig::replace(config);
        session = std::make_shared<test::NodeSession>(chain.node.hostPort(), chain.maker);
    }
    void TearDown() override { CorvaneConfig::replace(configBefore); }

    BigInt wrapped() {
        CorvaneClient client(session);
        return runTask(
                   client.read(QStringLiteral("balanceOf"), {chain.maker}, QStringLiteral("latest"), wbnb))
            .value<BigInt>();
    }
    QJsonObject sendFromMaker(const CorvaneCall& call) {
        QJsonObject tx = call.rpc();
        tx.insert(QStringLiteral("from"), chain.maker);
        tx.insert(QStringLiteral("gas"), QStringLiteral("0x100000"));
        return chain.node.receipt(chain.node.rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString());
    }

    test::CorvaneChain chain;
    QString wbnb;
    CorvaneConfig configBefore;
    std::shared_ptr<test::NodeSession> session;
};

TEST_F(DexWrapChainTest, WrappingAndUnwrappingMoveExactlyTheAmount) {
    CorvaneClient client(session);
    const CorvaneCall wrap = dexWrapCall(client, QStringLiteral("1.5"), false);
    EXPECT_EQ(wrap.to, wbnb);
    EXPECT_EQ(wrap.function, QStringLiteral("deposit"));
    EXPECT_EQ(wrap.value, 15 * kE18 / 10);
    EXPECT_EQ(wrap.description, QStringLiteral("Wrap 1.5 BNB → WBNB · 1:1"));
    EXPECT_EQ(sendFromMaker(wrap)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(wrapped(), 15 * kE18 / 10);

    const CorvaneCall unwrap = dexWrapCall(client, QStringLiteral("0.25"), true);
    EXPECT_EQ(unwrap.function, QStringLiteral("withdraw"));
    EXPECT_FALSE(unwrap.value && *unwrap.value != 0);
    EXPECT_EQ(unwrap.description, QStringLiteral("Unwrap 0.25 WBNB → BNB · 1:1"));
    EXPECT_EQ(sendFromMaker(unwrap)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(wrapped(), 125 * kE18 / 100);

    for (const auto& [text, message] :
         {std::pair{"0", "Amount is out of range."}, std::pair{"", "Enter a positive decimal amount."},
          std::pair{"0.1234567890123456789", "Use at most 18 decimal places."}}) {
        SCOPED_TRACE(text);
        try {
            dexWrapCall(client, QString::fromLatin1(text), false);
            ADD_FAILURE() << "accepted";
        } catch (const CorvaneException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(message));
        }
    }
}

} // namespace
} // namespace qv
