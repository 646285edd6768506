#pragma once
// The legacy range positions' stand-in contracts (tests/fixtures/corvane/range) deployed on a chain-56
// ganache node of the chain client's tests, with the configuration that points at them and the helper
// transactions that set them up.

#include "corvane_test_chain.h"

#include "corvane/corvane_call.h"
#include "corvane/corvane_config.h"
#include "corvane/range_math.h"

namespace qv::test {

inline const QString kRangeParameters = QStringLiteral("0x") + QString(58, u'0') + QStringLiteral("320cc1");
inline const BigInt kRangeE18("1000000000000000000");
constexpr std::string_view kRangeKeyType = "(address,address,address,address,uint24,bytes32)";

struct RangeKey {
    QString currency0, currency1, hooks, poolManager;
    int fee = 2500;
    QString parameters = kRangeParameters;

    qvcommon::abi::Value value() const {
        namespace abi = qvcommon::abi;
        return abi::Value::list({addressValue(currency0), addressValue(currency1), addressValue(hooks),
                                 addressValue(poolManager), abi::Value::integer(fee),
                                 abi::Value::bytes(qvcommon::fromHex(parameters.mid(2).toStdString()))});
    }
};

class RangeContracts {
public:
    explicit RangeContracts(CorvaneChain& chain) : chain(chain) {
        QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/corvane/range/contracts.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no range contract fixtures");
        code = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("contracts")].toObject();
        kvn = deploy("RangeToken");
        wbnb = deploy("RangeToken");
        poolManager = deploy("RangePoolManager");
        hooks = deploy("RangeHooks");
        positionManager = deploy("RangePositionManager", words({addressValue(poolManager)}, "(address)"));
        key = RangeKey{kvn, wbnb, hooks, poolManager};
        exit = deploy("RangeExit", words({addressValue(positionManager), key.value()},
                                         std::string("(address,") + std::string(kRangeKeyType) + ")"));
        setPoolKey(key);
        poolId = chain.node
                     .rpc(QStringLiteral("eth_call"), {QJsonObject{{QStringLiteral("to"), exit},
                                                                   {QStringLiteral("data"), abiCall("poolId()", {})}},
                                                       QStringLiteral("latest")})
                     .toString();
        setPrice(rangeSqrtAtTick(0));
    }

    CorvaneConfig config() const {
        CorvaneConfig config;
        config.kvnToken = kvn;
        config.wbnbToken = wbnb;
        config.poolKeyContract = hooks;
        config.poolManager = poolManager;
        config.positionManager = positionManager;
        config.rangeExit = exit;
        config.rangePoolId = poolId;
        config.rangePoolParameters = kRangeParameters;
        return config;
    }

    QString deploy(const char* name, const QString& arguments = {}) {
        const QString creation = code[QLatin1String(name)].toObject()[QStringLiteral("creation")].toString();
        const QJsonObject receipt = chain.node.receipt(chain.helperSend({}, creation + arguments));
        if (receipt[QStringLiteral("status")].toString() != QStringLiteral("0x1"))
            throw std::runtime_error(std::string("deploying failed: ") + name);
        return receipt[QStringLiteral("contractAddress")].toString();
    }
    QJsonObject helper(const QString& to, const QString& data, const QString& value = QStringLiteral("0x0")) {
        const QJsonObject receipt = chain.node.receipt(chain.helperSend(to, data, value));
        EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1")) << data.left(10).toStdString();
        return receipt;
    }
    QJsonObject fromMaker(const QString& to, const QString& data) {
        QJsonObject tx{{QStringLiteral("from"), chain.maker},
                       {QStringLiteral("to"), to},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("gas"), QStringLiteral("0x200000")}};
        return chain.node.receipt(chain.node.rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString());
    }
    void setPoolKey(const RangeKey& k) {
        helper(hooks, abiCall(std::string("setPoolKey(") + std::string(kRangeKeyType) + ")", {k.value()}));
    }
    void setPrice(const BigInt& price) {
        helper(poolManager, abiCall("setPrice(bytes32,uint160)",
                                    {qvcommon::abi::Value::bytes(qvcommon::fromHex(poolId.mid(2).toStdString())),
                                     qvcommon::abi::Value::integer(price)}));
    }
    QString mintCall(const QString& to, int lower, int upper, const BigInt& liquidity,
                     const std::optional<RangeKey>& withKey = std::nullopt) const {
        namespace abi = qvcommon::abi;
        return abiCall(std::string("mint(address,") + std::string(kRangeKeyType) + ",int24,int24,uint128)",
                       {addressValue(to), withKey.value_or(key).value(), abi::Value::integer(lower),
                        abi::Value::integer(upper), abi::Value::integer(liquidity)});
    }
    // Mints an NFT as the helper; answers its id.
    BigInt mint(const QString& to, int lower, int upper, const BigInt& liquidity = kRangeE18,
                const std::optional<RangeKey>& withKey = std::nullopt) {
        const QJsonObject receipt = helper(positionManager, mintCall(to, lower, upper, liquidity, withKey));
        return BigInt(receipt[QStringLiteral("logs")].toArray().at(0)[QStringLiteral("topics")].toArray().at(3)
                          .toString()
                          .toStdString());
    }
    BigInt number(const QString& to, const QString& data) {
        return parseHexQuantity(chain.node.rpc(
            QStringLiteral("eth_call"),
            {QJsonObject{{QStringLiteral("to"), to}, {QStringLiteral("data"), data}}, QStringLiteral("latest")}));
    }
    BigInt balance(const QString& token, const QString& owner) {
        return number(token, abiCall("balanceOf(address)", {addressValue(owner)}));
    }
    void registerFrom(const QString& sender, const BigInt& id, qint64 expiry) {
        namespace abi = qvcommon::abi;
        const QString data = abiCall("register(uint256,uint128,uint128,uint64)",
                                     {abi::Value::integer(id), abi::Value::integer(1), abi::Value::integer(2),
                                      abi::Value::integer(expiry)});
        if (sender == chain.maker)
            EXPECT_EQ(fromMaker(exit, data)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        else
            helper(exit, data);
    }
    // The exit holds and pays exactly these amounts on the next withdrawal.
    void fundPayout(const BigInt& kvnAmount, const BigInt& bnbAmount) {
        namespace abi = qvcommon::abi;
        helper(kvn, abiCall("mint(address,uint256)", {addressValue(exit), abi::Value::integer(kvnAmount)}));
        helper(exit, QStringLiteral("0x"), hexQuantity(bnbAmount));
        helper(exit, abiCall("setPayout(uint256,uint256)",
                             {abi::Value::integer(kvnAmount), abi::Value::integer(bnbAmount)}));
    }

    CorvaneChain& chain;
    QJsonObject code;
    QString kvn, wbnb, poolManager, hooks, positionManager, exit, poolId;
    RangeKey key;
};

} // namespace qv::test
