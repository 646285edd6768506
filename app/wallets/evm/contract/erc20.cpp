#include "wallets/evm/contract/erc20.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/evm_chain_exceptions.h"

#include <QJsonObject>
#include <QStringDecoder>

namespace qv::evmchain {

namespace abi = qvcommon::abi;

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
constexpr std::string_view kAllowance = "allowance(address,address)";
constexpr std::string_view kBalanceOf = "balanceOf(address)";
constexpr std::string_view kName = "name()";
constexpr std::string_view kSymbol = "symbol()";
constexpr std::string_view kDecimals = "decimals()";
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

QCoro::Task<QString> ERC20::name() {
    qvcommon::Bytes data = abi::encodeCall(kName, {});
    co_return readText(co_await call(std::move(data)));
}

QCoro::Task<QString> ERC20::symbol() {
    qvcommon::Bytes data = abi::encodeCall(kSymbol, {});
    co_return readText(co_await call(std::move(data)));
}

QCoro::Task<int> ERC20::decimals() {
    qvcommon::Bytes data = abi::encodeCall(kDecimals, {});
    const BigInt value = co_await readUint(std::move(data));
    if (value > 255)
        throw EvmAnswerException(QString::fromLatin1("A token's decimals above 255"));
    co_return value.convert_to<int>();
}

QString ERC20::readText(const qvcommon::Bytes& answer) {
    std::string text;
    try {
        text = abi::decode({abi::Type::parse("string")}, answer).at(0).asText();
    } catch (const std::exception& e) {
        throw EvmAnswerException(
            QString::fromLatin1("The contract's answer is no text: %1").arg(QString::fromUtf8(e.what())));
    }
    if (text.size() > kMaxTextBytes)
        throw EvmAnswerException(QString::fromLatin1("The contract's text is too long"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(text.data(), qsizetype(text.size())));
    if (utf8.hasError() || decoded.contains(QChar(0)))
        throw EvmAnswerException(QString::fromLatin1("The contract's text is no UTF-8 text"));
    return decoded;
}

QCoro::Task<qvcommon::Bytes> ERC20::call(qvcommon::Bytes data) {
    QJsonObject call{{QString::fromLatin1("to"), m_contract}, {QString::fromLatin1("data"), hexText(data)}};
    const QJsonArray params{call, kLatest};
    QJsonValue result = co_await m_rpc.call(kEthCall, params);
    try {
        co_return qvcommon::fromHex(result.toString().toStdString());
    } catch (const std::exception& e) {
        throw EvmAnswerException(
            QString::fromLatin1("The contract's answer is no hex: %1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<BigInt> ERC20::readUint(qvcommon::Bytes data) {
    const qvcommon::Bytes answer = co_await call(std::move(data));
    try {
        auto values = abi::decode({abi::Type::parse("uint256")}, answer);
        co_return values.at(0).asInteger();
    } catch (const std::exception& e) {
        throw EvmAnswerException(
            QString::fromLatin1("The contract's answer is no uint256: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace qv::evmchain
