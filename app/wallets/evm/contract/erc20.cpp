#include "wallets/evm/contract/erc20.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/evm_chain_exceptions.h"

#include <QJsonObject>

namespace qv::evmchain {

namespace abi = qvcommon::abi;

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
constexpr std::string_view kAllowance = "allowance(address,address)";
constexpr std::string_view kBalanceOf = "balanceOf(address)";
const QString kEthCall = QStringLiteral("eth_call");
const QString kLatest = QStringLiteral("latest");

abi::Value address(const QString& text) {
    try {
        return abi::Value::address(text.toStdString());
    } catch (const abi::AbiError&) {
        throw ArgumentException(QString::fromLatin1("Not an EVM address: %1").arg(text));
    }
}

QString hexText(const qvcommon::Bytes& bytes) {
    return QString::fromLatin1("0x") + QString::fromStdString(qvcommon::toHex(bytes));
}

} // namespace

ERC20::ERC20(QString contractAddress, JsonRpcClient& rpc, int chainId)
    : m_contract(contractAddress.toLower()), m_rpc(rpc), m_chainId(chainId) {}

qvcommon::Bytes ERC20::transferData(const QString& recipient, const BigInt& amount) {
    return abi::encodeCall("transfer(address,uint256)", {address(recipient), abi::Value::integer(amount)});
}

qvcommon::Bytes ERC20::approveData(const QString& spender, const BigInt& amount) {
    return abi::encodeCall("approve(address,uint256)", {address(spender), abi::Value::integer(amount)});
}

QCoro::Task<BigInt> ERC20::allowance(QString owner, QString spender) {
    qvcommon::Bytes data = abi::encodeCall(kAllowance, {address(owner), address(spender)});
    co_return co_await readUint(std::move(data));
}

QCoro::Task<BigInt> ERC20::balanceOf(QString owner) {
    qvcommon::Bytes data = abi::encodeCall(kBalanceOf, {address(owner)});
    co_return co_await readUint(std::move(data));
}

QCoro::Task<BigInt> ERC20::readUint(qvcommon::Bytes data) {
    QJsonObject call{{QString::fromLatin1("to"), m_contract}, {QString::fromLatin1("data"), hexText(data)}};
    const QJsonArray params{call, kLatest};
    QJsonValue result = co_await m_rpc.call(kEthCall, params);
    try {
        qvcommon::Bytes answer = qvcommon::fromHex(result.toString().toStdString());
        auto values = abi::decode({abi::Type::parse("uint256")}, answer);
        co_return values.at(0).asInteger();
    } catch (const std::exception& e) {
        throw EvmAnswerException(
            QString::fromLatin1("The contract's answer is no uint256: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace qv::evmchain
