#include "wallets/evm/deuro/deuro.h"

#include "core/qova_exception.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/contract/contract_call.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_wallet.h"

namespace qv::evmchain {

namespace {

constexpr int kDeuroCurrency = 98; // the currency table's dEURO entry
// More than any balance: the gateway pays out what is saved.
const BigInt kWithdrawAllV1("1000000000000000000000000");

std::shared_ptr<JsonRpcClient> connectionOf(EVMChainWallet& wallet) {
    std::shared_ptr<JsonRpcClient> rpc = wallet.client() ? wallet.client()->sharedWeb3Client() : nullptr;
    if (!rpc)
        throw NotConnectedException();
    return rpc;
}

Money deuro(const BigInt& amount) {
    return Money(amount, CryptoCurrency::deserialize(kDeuroCurrency));
}

// A node that cannot take the fee from the balance says so in its own words.
[[noreturn]] void rethrowMapped(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const InsufficientGasFeeException&) {
        throw;
    } catch (const std::exception& e) {
        if (QString::fromUtf8(e.what()).contains(QLatin1String("insufficient funds for gas")))
            throw InsufficientGasFeeException(std::nullopt, 0);
        throw;
    }
}

} // namespace

DEuro::DEuro(EVMChainWallet& wallet)
    : m_wallet(wallet), m_rpc(connectionOf(wallet)), m_savings(QString::fromLatin1(kSavingsAddress), *m_rpc),
      m_token(QString::fromLatin1(kTokenAddress), *m_rpc, 1) {}

qvcommon::Bytes DEuro::frontendCode() {
    const qvcommon::Bytes code =
        qvcommon::fromHex(QStringLiteral(QV_EVM_DEURO_FRONTEND_CODE).mid(2).toStdString());
    if (code.size() != 32)
        throw ArgumentException(QStringLiteral("The dEURO frontend code is not 32 bytes"));
    return code;
}

QString DEuro::owner() const {
    return m_wallet.walletAddresses().address();
}

QCoro::Task<Money> DEuro::savingsBalance() {
    const SavingsData data = co_await m_savings.savings(owner());
    co_return deuro(data.saved);
}

QCoro::Task<Money> DEuro::savingsBalanceV1() {
    SavingsGateway gateway(QString::fromLatin1(kGatewayAddress), *m_rpc);
    const SavingsData data = co_await gateway.savings(owner());
    co_return deuro(data.saved);
}

QCoro::Task<Money> DEuro::accruedInterest() {
    const BigInt interest = co_await m_savings.accruedInterest(owner());
    co_return deuro(interest);
}

QCoro::Task<BigInt> DEuro::interestRate() {
    co_return co_await m_savings.currentRatePPM();
}

QCoro::Task<BigInt> DEuro::approvedBalance() {
    co_return co_await m_token.allowance(owner(), QString::fromLatin1(kSavingsAddress));
}

QCoro::Task<void> DEuro::checkEthBalanceForGasFees(const EVMChainTransactionPriority* priority) {
    const BigInt available = co_await m_wallet.client()->getBalance(owner().toLower());
    const GasParamsHandler gas = co_await m_wallet.calculateActualEstimatedFeeForCreateTransaction(
        Money::zero(m_wallet.currency()), std::nullopt, priority, QString::fromLatin1(kGatewayAddress),
        SavingsGateway::saveData(0, frontendCode()));
    if (available < gas.estimatedFeeInWei)
        throw InsufficientGasFeeException(gas.estimatedFeeInWei, available);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
DEuro::prepare(QString to, qvcommon::Bytes data, BigInt amount, const EVMChainTransactionPriority* priority) {
    std::shared_ptr<PendingEVMChainTransaction> signedCall = co_await m_wallet.createCallDataTransaction(
        to, hexText(data), Money::zero(m_wallet.currency()), priority, std::nullopt, std::nullopt, false);
    // The signed call, shown as what it moves in dEURO.
    auto send = [signedCall]() -> QCoro::Task<QString> {
        co_await signedCall->commit();
        co_return signedCall->id();
    };
    co_return std::make_shared<PendingEVMChainTransaction>(std::move(send), signedCall->signedBytes(),
                                                           deuro(amount), signedCall->fee(), false);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
DEuro::enableSavings(const EVMChainTransactionPriority* priority) {
    std::exception_ptr failure;
    try {
        co_await checkEthBalanceForGasFees(priority);
        // The approval is of the wallet's own dEURO token, which must be enabled.
        CryptoCurrency::Ptr token;
        for (const auto& key : m_wallet.balance.keys()) {
            auto candidate = std::dynamic_pointer_cast<const Erc20Token>(key);
            if (candidate && candidate->symbol().toUpper() == QLatin1String("DEURO"))
                token = candidate;
        }
        if (!token)
            throw BadCurrencyException(QStringLiteral("Enable the DEURO token to use savings."));
        std::shared_ptr<PendingEVMChainTransaction> approval = co_await m_wallet.createApprovalTransaction(
            Money((BigInt(1) << 256) - 1, token), QString::fromLatin1(kSavingsAddress), priority, false);
        co_return approval;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
DEuro::depositSavings(BigInt amount, const EVMChainTransactionPriority* priority) {
    std::exception_ptr failure;
    try {
        co_await checkEthBalanceForGasFees(priority);
        qvcommon::Bytes data = Savings::saveData(amount, true);
        co_return co_await prepare(QString::fromLatin1(kSavingsAddress), std::move(data), amount, priority);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
DEuro::withdrawSavings(BigInt amount, const EVMChainTransactionPriority* priority) {
    std::exception_ptr failure;
    try {
        co_await checkEthBalanceForGasFees(priority);
        qvcommon::Bytes data = Savings::withdrawData(owner(), amount);
        co_return co_await prepare(QString::fromLatin1(kSavingsAddress), std::move(data), amount, priority);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
DEuro::reinvestInterest(const EVMChainTransactionPriority* priority) {
    std::exception_ptr failure;
    try {
        co_await checkEthBalanceForGasFees(priority);
        qvcommon::Bytes data = Savings::refreshBalanceData(owner());
        co_return co_await prepare(QString::fromLatin1(kSavingsAddress), std::move(data), BigInt(0),
                                   priority);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
DEuro::withdrawSavingsV1(const EVMChainTransactionPriority* priority) {
    std::exception_ptr failure;
    try {
        co_await checkEthBalanceForGasFees(priority);
        const Money saved = co_await savingsBalanceV1();
        qvcommon::Bytes data = SavingsGateway::withdrawData(owner(), kWithdrawAllV1, frontendCode());
        co_return co_await prepare(QString::fromLatin1(kGatewayAddress), std::move(data), saved.amount(),
                                   priority);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

} // namespace qv::evmchain
