#include "wallets/evm/usdt0/usdt0_service.h"

#include "core/transaction_exceptions.h"
#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "wallets/evm/contract/erc20.h"
#include "wallets/evm/contract/oft.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/usdt0/usdt0_config.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace qv::evmchain {

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kGetReceipt = QStringLiteral("eth_getTransactionReceipt");
constexpr int kEthereum = 1;

struct Route {
    QString oft;
    quint32 endpointId;
};

Route routeOf(int sourceChainId, int destinationChainId) {
    const std::optional<QString> oft = USDT0Config::getOftContractAddress(sourceChainId);
    if (!oft)
        throw BadChainIdException(QStringLiteral("USDT0 not supported for chain %1").arg(sourceChainId));
    const std::optional<quint32> endpoint = USDT0Config::getEndpointId(destinationChainId);
    if (!endpoint)
        throw BadChainIdException(QStringLiteral("USDT0 not supported for chain %1").arg(destinationChainId));
    return {*oft, *endpoint};
}

BigInt coinBalance(EVMChainWallet& wallet) {
    const auto entry = wallet.balance.get(wallet.currency());
    return entry ? (*entry)->available().amount() : BigInt(0);
}

TransactionGenerationException shortOfCoin(EVMChainWallet& wallet) {
    return TransactionGenerationException(
        QStringLiteral("Not enough %1 to cover value and fees.").arg(wallet.currency()->title()));
}

// Until the approval is mined: its receipt, asked every interval up to the limit.
QCoro::Task<void> waitForReceipt(std::shared_ptr<JsonRpcClient> rpc, QString hash,
                                 USDT0Service::ApprovalWait wait) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        const QJsonArray params{hash};
        const QJsonValue receipt = co_await rpc->call(kGetReceipt, params);
        if (receipt.isObject()) {
            if (receipt.toObject().value(QStringLiteral("status")).toString() == QStringLiteral("0x1"))
                co_return;
            throw TransactionCommitFailed(
                QStringLiteral("The approval of the USDT0 transfer failed on chain; nothing more was sent."));
        }
        if (elapsed.elapsed() >= wait.limit.count())
            throw TransactionCommitFailed(
                QStringLiteral(
                    "The approval of the USDT0 transfer was not confirmed in %1 seconds; the transfer "
                    "was not sent. Try again once the approval is confirmed.")
                    .arg(wait.limit.count() / 1000));
        OneShot pause;
        co_await pause.wait(wait.interval);
    }
}

} // namespace

QCoro::Task<USDT0Quote> USDT0Service::quoteCrossChainTransfer(BigInt amount, JsonRpcClient& rpc,
                                                              int destinationChainId, QString recipient,
                                                              int sourceChainId) {
    const Route route = routeOf(sourceChainId, destinationChainId);
    OFT oft(route.oft, rpc);
    qvcommon::Bytes to = OFT::addressToBytes32(recipient);
    co_return co_await oft.quoteSend(std::move(amount), route.endpointId, BigInt(0), std::move(to));
}

QCoro::Task<bool> USDT0Service::isApprovalRequired(BigInt amount, std::shared_ptr<const Erc20Token> token,
                                                   EVMChainWallet& wallet) {
    JsonRpcClient* rpc = wallet.client() ? wallet.client()->getWeb3Client() : nullptr;
    if (!rpc)
        co_return true;
    const QString spender = *USDT0Config::getOftContractAddress(kEthereum);
    ERC20 contract(token->contractAddress(), *rpc, wallet.selectedChainId.get());
    const BigInt allowed = co_await contract.allowance(wallet.walletAddresses().address(), spender);
    co_return allowed < amount;
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
USDT0Service::executeCrossChainTransfer(BigInt amount, int destinationChainId, USDT0Quote quote,
                                        QString recipient, int sourceChainId,
                                        std::shared_ptr<const Erc20Token> token, bool useBlinkProtection,
                                        EVMChainWallet& wallet, ApprovalWait wait) {
    const Route route = routeOf(sourceChainId, destinationChainId);
    if (!token)
        throw ArgumentException(QStringLiteral("A USDT0 transfer needs its token"));
    const EVMChainTransactionPriority* medium = &EVMChainTransactionPriority::medium();
    // The fee travels as value: without the coin for it, no approval is worth paying for.
    if (coinBalance(wallet) < quote.nativeFee)
        throw shortOfCoin(wallet);
    if (sourceChainId == kEthereum) {
        const bool required = co_await isApprovalRequired(amount, token, wallet);
        if (required) {
            const QString spender = *USDT0Config::getOftContractAddress(kEthereum);
            std::shared_ptr<PendingEVMChainTransaction> approval = co_await wallet.createApprovalTransaction(
                Money((BigInt(1) << 256) - 1, token), spender, medium, useBlinkProtection);
            co_await approval->commit();
            // The send is estimated against the chain: before the approval is mined it cannot succeed.
            std::shared_ptr<JsonRpcClient> rpc =
                wallet.client() ? wallet.client()->sharedWeb3Client() : nullptr;
            if (!rpc)
                throw QovaException(QStringLiteral("Wallet not connected to node"));
            co_await waitForReceipt(rpc, approval->id(), wait);
            co_await wallet.updateBalance();
        }
    }
    if (!wallet.client() || !wallet.client()->getWeb3Client())
        throw QovaException(QStringLiteral("Wallet not connected to node"));
    const OFT::EncodedSend send =
        OFT::encodeSend(amount, route.endpointId, quote.lzTokenFee, BigInt(0), quote.nativeFee,
                        wallet.walletAddresses().address(), OFT::addressToBytes32(recipient));
    // Paid in the chain's coin, so that the balance check counts the fee sent as value with the network fee.
    Money value(send.value, wallet.currency());
    co_return co_await wallet.createCallDataTransaction(route.oft, send.callData, std::move(value), medium,
                                                        token->contractAddress(), amount, useBlinkProtection);
}

} // namespace qv::evmchain
