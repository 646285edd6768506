#pragma once
// The two calls of a LayerZero omnichain token contract that a cross-chain send needs: the fee quote
// and the send itself.

#include "core/big_int.h"
#include "qvcommon/bytes.h"
#include "wallets/evm/clients/json_rpc_client.h"
#include "wallets/evm/usdt0/usdt0_quote.h"

#include <QCoroTask>
#include <QString>

#include <string_view>

namespace qv::evmchain {

class OFT {
public:
    // (dstEid, to, amountLD, minAmountLD, extraOptions, composeMsg, oftCmd)
    static constexpr std::string_view kSendParam = "(uint32,bytes32,uint256,uint256,bytes,bytes,bytes)";
    // (nativeFee, lzTokenFee)
    static constexpr std::string_view kMessagingFee = "(uint256,uint256)";
    static constexpr std::string_view kQuoteSend =
        "quoteSend((uint32,bytes32,uint256,uint256,bytes,bytes,bytes),bool)";
    static constexpr std::string_view kSend =
        "send((uint32,bytes32,uint256,uint256,bytes,bytes,bytes),(uint256,uint256),address)";

    struct EncodedSend {
        QString callData; // "0x" and hex
        BigInt value;     // the native fee, paid with the call
    };

    OFT(QString contractAddress, JsonRpcClient& rpc) : m_contract(std::move(contractAddress)), m_rpc(rpc) {}

    // Twelve zero bytes and the 20 address bytes; ArgumentException "Invalid address length" for anything
    // but 40 hex digits after an optional "0x".
    static qvcommon::Bytes addressToBytes32(const QString& address);

    // The answer is hostile: EvmAnswerException for one that is no fee pair.
    QCoro::Task<USDT0Quote> quoteSend(BigInt amount, quint32 dstEid, BigInt minAmount,
                                      qvcommon::Bytes recipient32);
    // No network call.
    static EncodedSend encodeSend(const BigInt& amount, quint32 dstEid, const BigInt& lzTokenFee,
                                  const BigInt& minAmount, const BigInt& nativeFee,
                                  const QString& refundAddress, const qvcommon::Bytes& recipient32);

    const QString& contractAddress() const { return m_contract; }

private:
    QString m_contract;
    JsonRpcClient& m_rpc;
};

} // namespace qv::evmchain
