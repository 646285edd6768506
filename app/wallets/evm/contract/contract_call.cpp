#include "wallets/evm/contract/contract_call.h"

#include "core/qova_exception.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/evm_chain_exceptions.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qv::evmchain {

namespace abi = qvcommon::abi;

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kEthCall = QStringLiteral("eth_call");
const QString kLatest = QStringLiteral("latest");

} // namespace

QString hexText(const qvcommon::Bytes& bytes) {
    return QString::fromLatin1("0x") + QString::fromStdString(qvcommon::toHex(bytes));
}

abi::Value addressArgument(const QString& text) {
    try {
        return abi::Value::address(text.trimmed().toStdString());
    } catch (const abi::AbiError&) {
        throw ArgumentException(QString::fromLatin1("Not an EVM address: %1").arg(text));
    }
}

QCoro::Task<qvcommon::Bytes> ethCall(JsonRpcClient& rpc, QString contract, qvcommon::Bytes data,
                                     std::optional<QString> from) {
    QJsonObject call{{QString::fromLatin1("to"), contract}, {QString::fromLatin1("data"), hexText(data)}};
    if (from)
        call.insert(QString::fromLatin1("from"), *from);
    const QJsonArray params{call, kLatest};
    QJsonValue result = co_await rpc.call(kEthCall, params);
    try {
        co_return qvcommon::fromHex(result.toString().toStdString());
    } catch (const std::exception& e) {
        throw EvmAnswerException(
            QString::fromLatin1("The contract's answer is no hex: %1").arg(QString::fromUtf8(e.what())));
    }
}

std::vector<abi::Value> decodeAnswer(const std::vector<abi::Type>& types, const qvcommon::Bytes& answer) {
    try {
        return abi::decode(types, answer);
    } catch (const std::exception& e) {
        throw EvmAnswerException(QString::fromLatin1("The contract's answer does not decode: %1")
                                     .arg(QString::fromUtf8(e.what())));
    }
}

} // namespace qv::evmchain
