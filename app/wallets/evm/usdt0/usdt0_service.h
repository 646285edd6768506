#pragma once
// USDT0 across chains: the LayerZero fee of a transfer, and the transfer itself as a call of the
// source chain's OFT contract (after an approval where the source chain needs one).

#include "core/big_int.h"
#include "core/erc20_token.h"
#include "wallets/evm/clients/json_rpc_client.h"
#include "wallets/evm/pending_evm_chain_transaction.h"
#include "wallets/evm/usdt0/usdt0_quote.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace qv::evmchain {

class EVMChainWallet;

class USDT0Service {
public:
    // How long a transfer waits for its approval to be mined, and how often it asks.
    struct ApprovalWait {
        std::chrono::milliseconds interval{1000};
        std::chrono::milliseconds limit{180000};
    };

    // BadChainIdException "USDT0 not supported for chain <id>" for a source or destination without USDT0.
    static QCoro::Task<USDT0Quote> quoteCrossChainTransfer(BigInt amount, JsonRpcClient& rpc,
                                                           int destinationChainId, QString recipient,
                                                           int sourceChainId);

    // The signed, unsent OFT send, paying the quote's native fee as value. From Ethereum a missing
    // allowance is first approved, and the send is built only once that approval is mined; the coin
    // balance must cover the native fee and the network fee. The wallet outlives the call.
    static QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    executeCrossChainTransfer(BigInt amount, int destinationChainId, USDT0Quote quote, QString recipient,
                              int sourceChainId, std::shared_ptr<const Erc20Token> token,
                              bool useBlinkProtection, EVMChainWallet& wallet, ApprovalWait wait);
    static QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    executeCrossChainTransfer(BigInt amount, int destinationChainId, USDT0Quote quote, QString recipient,
                              int sourceChainId, std::shared_ptr<const Erc20Token> token,
                              bool useBlinkProtection, EVMChainWallet& wallet) {
        return executeCrossChainTransfer(std::move(amount), destinationChainId, std::move(quote),
                                         std::move(recipient), sourceChainId, std::move(token),
                                         useBlinkProtection, wallet, ApprovalWait{});
    }

    // True without a node connection; else whether the allowance for the Ethereum OFT is below the amount.
    // Errors of the read pass on.
    static QCoro::Task<bool> isApprovalRequired(BigInt amount, std::shared_ptr<const Erc20Token> token,
                                                EVMChainWallet& wallet);
};

} // namespace qv::evmchain
