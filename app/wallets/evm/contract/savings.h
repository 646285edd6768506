#pragma once
// The dEURO savings contract and its version 1 gateway: the reads of an account and the call data of
// its writes.

#include "core/big_int.h"
#include "qvcommon/bytes.h"
#include "wallets/evm/clients/json_rpc_client.h"

#include <QCoroTask>
#include <QString>

#include <string_view>

namespace qv::evmchain {

// An account's savings: what is saved (base units) and the contract's tick count of it.
struct SavingsData {
    BigInt saved;
    BigInt ticks;
};

class Savings {
public:
    // (saved uint192, ticks uint64), the answer of `savings`.
    static constexpr std::string_view kSavingsAnswer = "(uint192,uint64)";

    Savings(QString contractAddress, JsonRpcClient& rpc) : m_contract(std::move(contractAddress)), m_rpc(rpc) {}

    // Answers are hostile: EvmAnswerException for one outside its type.
    QCoro::Task<SavingsData> savings(QString owner);
    QCoro::Task<BigInt> accruedInterest(QString owner);
    QCoro::Task<BigInt> currentRatePPM();

    static qvcommon::Bytes saveData(const BigInt& amount, bool compound);
    static qvcommon::Bytes withdrawData(const QString& target, const BigInt& amount);
    static qvcommon::Bytes refreshBalanceData(const QString& owner);

    const QString& contractAddress() const { return m_contract; }

private:
    QString m_contract;
    JsonRpcClient& m_rpc;
};

class SavingsGateway {
public:
    SavingsGateway(QString contractAddress, JsonRpcClient& rpc)
        : m_contract(std::move(contractAddress)), m_rpc(rpc) {}

    QCoro::Task<SavingsData> savings(QString owner);
    static qvcommon::Bytes saveData(const BigInt& amount, const qvcommon::Bytes& frontendCode);
    static qvcommon::Bytes withdrawData(const QString& target, const BigInt& amount,
                                        const qvcommon::Bytes& frontendCode);

    const QString& contractAddress() const { return m_contract; }

private:
    QString m_contract;
    JsonRpcClient& m_rpc;
};

} // namespace qv::evmchain
