#include "wallets/evm/contract/savings.h"

#include "core/qova_exception.h"
#include "qvcommon/abi.h"
#include "wallets/evm/contract/contract_call.h"

namespace qv::evmchain {

namespace abi = qvcommon::abi;

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
constexpr std::string_view kSavingsOf = "savings(address)";
constexpr std::string_view kAccrued = "accruedInterest(address)";
constexpr std::string_view kRate = "currentRatePPM()";

QCoro::Task<SavingsData> readSavings(JsonRpcClient& rpc, QString contract, QString owner) {
    qvcommon::Bytes data = abi::encodeCall(kSavingsOf, {addressArgument(owner)});
    const qvcommon::Bytes answer = co_await ethCall(rpc, std::move(contract), std::move(data));
    const std::vector<abi::Value> values =
        decodeAnswer(abi::Type::parseList(Savings::kSavingsAnswer), answer);
    co_return SavingsData{values.at(0).asInteger(), values.at(1).asInteger()};
}

abi::Value uint192(const BigInt& amount) {
    if (amount < 0 || amount >= (BigInt(1) << 192))
        throw ArgumentException(QStringLiteral("A savings amount outside 192 bits"));
    return abi::Value::integer(amount);
}

} // namespace

QCoro::Task<SavingsData> Savings::savings(QString owner) {
    co_return co_await readSavings(m_rpc, m_contract, std::move(owner));
}

QCoro::Task<BigInt> Savings::accruedInterest(QString owner) {
    qvcommon::Bytes data = abi::encodeCall(kAccrued, {addressArgument(owner)});
    const qvcommon::Bytes answer = co_await ethCall(m_rpc, m_contract, std::move(data));
    co_return decodeAnswer({abi::Type::parse("uint192")}, answer).at(0).asInteger();
}

QCoro::Task<BigInt> Savings::currentRatePPM() {
    qvcommon::Bytes data = abi::encodeCall(kRate, {});
    const qvcommon::Bytes answer = co_await ethCall(m_rpc, m_contract, std::move(data));
    co_return decodeAnswer({abi::Type::parse("uint24")}, answer).at(0).asInteger();
}

qvcommon::Bytes Savings::saveData(const BigInt& amount, bool compound) {
    return abi::encodeCall("save(uint192,bool)", {uint192(amount), abi::Value::boolean(compound)});
}

qvcommon::Bytes Savings::withdrawData(const QString& target, const BigInt& amount) {
    return abi::encodeCall("withdraw(address,uint192)", {addressArgument(target), uint192(amount)});
}

qvcommon::Bytes Savings::refreshBalanceData(const QString& owner) {
    return abi::encodeCall("refreshBalance(address)", {addressArgument(owner)});
}

QCoro::Task<SavingsData> SavingsGateway::savings(QString owner) {
    co_return co_await readSavings(m_rpc, m_contract, std::move(owner));
}

qvcommon::Bytes SavingsGateway::saveData(const BigInt& amount, const qvcommon::Bytes& frontendCode) {
    return abi::encodeCall("save(uint192,bytes32)", {uint192(amount), abi::Value::bytes(frontendCode)});
}

qvcommon::Bytes SavingsGateway::withdrawData(const QString& target, const BigInt& amount,
                                             const qvcommon::Bytes& frontendCode) {
    return abi::encodeCall("withdraw(address,uint192,bytes32)",
                           {addressArgument(target), uint192(amount), abi::Value::bytes(frontendCode)});
}

} // namespace qv::evmchain
