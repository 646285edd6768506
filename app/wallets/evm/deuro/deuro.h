#pragma once
// The dEURO savings module of an Ethereum wallet: its reads, and the five transactions it prepares
// (enable, deposit, withdraw, reinvest the interest, empty the version 1 savings), signed and unsent.

#include "core/big_int.h"
#include "core/money.h"
#include "core/transaction_priority.h"
#include "qvcommon/bytes.h"
#include "wallets/evm/contract/erc20.h"
#include "wallets/evm/contract/savings.h"
#include "wallets/evm/pending_evm_chain_transaction.h"

#include <QCoroTask>

#include <memory>

namespace qv::evmchain {

class EVMChainWallet;

class DEuro {
public:
    static constexpr const char* kTokenAddress = "0xbA3f535bbCcCcA2A154b573Ca6c5A49BAAE0a3ea";
    static constexpr const char* kSavingsAddress = "0x760233b90e45d186A9A98E911B115F7F4B90d3D9";
    static constexpr const char* kGatewayAddress = "0x073493d73258C4BEb6542e8dd3e1b2891C972303";

    // Bound to the wallet's node connection; NotConnectedException without one. The wallet outlives it.
    explicit DEuro(EVMChainWallet& wallet);

    // The 32 bytes the gateway credits the app's frontend with (a build setting).
    static qvcommon::Bytes frontendCode();

    QCoro::Task<Money> savingsBalance();
    QCoro::Task<Money> savingsBalanceV1();
    QCoro::Task<Money> accruedInterest();
    // Parts per million.
    QCoro::Task<BigInt> interestRate();
    QCoro::Task<BigInt> approvedBalance();

    // Each checks first that the coin balance pays the fee: InsufficientGasFeeException otherwise, and
    // for a node's "insufficient funds for gas".
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    enableSavings(const EVMChainTransactionPriority* priority);
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    depositSavings(BigInt amount, const EVMChainTransactionPriority* priority);
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    withdrawSavings(BigInt amount, const EVMChainTransactionPriority* priority);
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    reinvestInterest(const EVMChainTransactionPriority* priority);
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    withdrawSavingsV1(const EVMChainTransactionPriority* priority);

    QCoro::Task<void> checkEthBalanceForGasFees(const EVMChainTransactionPriority* priority);

private:
    QString owner() const;
    // A call of a savings contract signed with the wallet's signer, shown as `amount` of dEURO.
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    prepare(QString to, qvcommon::Bytes data, BigInt amount, const EVMChainTransactionPriority* priority);

    EVMChainWallet& m_wallet;
    std::shared_ptr<JsonRpcClient> m_rpc;
    Savings m_savings;
    ERC20 m_token;
};

} // namespace qv::evmchain
