#pragma once
// A ganache node of chain 56 with the chain client's fixture contracts deployed by their constructors.

#include "ganache_node.h"

#include "core/qova_exception.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv::test {

// Funded accounts: the maker (the wallet of a visit) and a helper that deploys and sets up.
inline const QString kMakerKey =
    QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
inline const QString kHelperKey =
    QStringLiteral("0x0000000000000000000000000000000000000000000000000000000000000007");

inline GanacheNode::Options corvaneChainOptions(int chainId = 56, bool estimateUntilEnough = false) {
    GanacheNode::Options options;
    options.chainId = chainId;
    options.estimateUntilEnough = estimateUntilEnough;
    options.accounts = {{kMakerKey, QStringLiteral("10000000000000000000")},
                        {kHelperKey, QStringLiteral("100000000000000000000")}};
    return options;
}

// The message of what `run` throws, "other: " before a failure that is not the wallet's own, or
// "(no failure)".
template <typename F> QString failureOf(F&& run) {
    try {
        run();
    } catch (const QovaException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no failure)");
}

// ABI-encoded values as hex without "0x", as a call's arguments follow its selector.
inline QString words(const std::vector<qvcommon::abi::Value>& values, std::string_view types) {
    return QString::fromStdString(
        qvcommon::toHex(qvcommon::abi::encode(qvcommon::abi::Type::parseList(types), values)));
}

inline qvcommon::abi::Value addressValue(const QString& a) {
    return qvcommon::abi::Value::address(a.toStdString());
}

// The creation code of a contract of the V2 exchange packages that tests/package.json installs.
inline QString artifactCode(const char* package, const char* name) {
    QFile file(QStringLiteral(QV_TESTS_DIR "/node_modules/@uniswap/") + QLatin1String(package) +
               QStringLiteral("/build/") + QLatin1String(name) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("no artifact ") + name + ": run npm ci in tests/");
    QString code = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("bytecode")].toString();
    return code.startsWith(QLatin1String("0x")) ? code : QStringLiteral("0x") + code;
}

inline QString abiCall(std::string_view signature, const std::vector<qvcommon::abi::Value>& args) {
    return QString::fromStdString("0x" + qvcommon::toHex(qvcommon::abi::encodeCall(signature, args)));
}

// While it lives the node mines nothing, so what is sent waits in its pool; mining runs again however the
// test ends.
class HeldMining {
public:
    explicit HeldMining(GanacheNode& node) : m_node(node) { m_node.rpc(QStringLiteral("miner_stop"), {}); }
    ~HeldMining() { m_node.rpc(QStringLiteral("miner_start"), {}); }
    HeldMining(const HeldMining&) = delete;
    HeldMining& operator=(const HeldMining&) = delete;

    // Turns `contract` into code that reverts on any call (PUSH 0, PUSH 0, REVERT), then mines the pool:
    // what waited there for that contract is mined and reverted. Mining runs again.
    void mineWithRevertingContract(const QString& contract) {
        m_node.rpc(QStringLiteral("evm_setAccountCode"), {contract, QStringLiteral("0x60006000fd")});
        m_node.rpc(QStringLiteral("evm_mine"), {});
        m_node.rpc(QStringLiteral("miner_start"), {});
    }

private:
    GanacheNode& m_node;
};

class CorvaneChain {
public:
    // `estimateUntilEnough` for tests whose wallet signs with the node's gas estimate as its limit.
    explicit CorvaneChain(int chainId = 56, bool estimateUntilEnough = false)
        : node(corvaneChainOptions(chainId, estimateUntilEnough)) {
        QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/corvane/contracts.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no corvane contract fixtures");
        code = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("contracts")].toObject();
        const QJsonArray accounts = node.rpc(QStringLiteral("eth_accounts")).toArray();
        maker = accounts.at(0).toString();
        helper = accounts.at(1).toString();
    }

    // The hash of a helper transaction; mined at once.
    QString helperSend(const QString& to, const QString& data, const QString& value = QStringLiteral("0x0")) {
        QJsonObject tx{{QStringLiteral("from"), helper},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("gas"), QStringLiteral("0x4c4b40")}};
        if (!to.isEmpty())
            tx.insert(QStringLiteral("to"), to);
        return node.rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString();
    }
    // Deploys a fixture contract with constructor arguments already ABI-encoded (hex, no "0x").
    QString deploy(const char* contract, const QString& encodedArguments = {}) {
        const QString creation =
            code[QLatin1String(contract)].toObject()[QStringLiteral("creation")].toString();
        const QJsonObject receipt = node.receipt(helperSend({}, creation + encodedArguments));
        if (receipt[QStringLiteral("status")].toString() != QStringLiteral("0x1"))
            throw std::runtime_error(std::string("deploying failed: ") + contract);
        return receipt[QStringLiteral("contractAddress")].toString();
    }
    QString latestNumber() {
        return node.rpc(QStringLiteral("eth_getBlockByNumber"), {QStringLiteral("latest"), false})
            .toObject()[QStringLiteral("number")]
            .toString();
    }
    qint64 latestTimestamp() {
        return node.rpc(QStringLiteral("eth_getBlockByNumber"), {QStringLiteral("latest"), false})
            .toObject()[QStringLiteral("timestamp")]
            .toString()
            .toLongLong(nullptr, 16);
    }
    qint64 nonce(const QString& address) {
        return node.rpc(QStringLiteral("eth_getTransactionCount"), {address, QStringLiteral("latest")})
            .toString()
            .toLongLong(nullptr, 16);
    }

    GanacheNode node;
    QJsonObject code;
    QString maker;
    QString helper;
};

} // namespace qv::test
