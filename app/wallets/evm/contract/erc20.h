#pragma once
// The standard token contract interface: the call data of its writes and the reads made through a node.

#include "core/big_int.h"
#include "qvcommon/bytes.h"
#include "wallets/evm/clients/json_rpc_client.h"

#include <QCoroTask>
#include <QString>

namespace qv::evmchain {

class ERC20 {
public:
    ERC20(QString contractAddress, JsonRpcClient& rpc, int chainId);

    static qvcommon::Bytes transferData(const QString& recipient, const BigInt& amount);
    static qvcommon::Bytes approveData(const QString& spender, const BigInt& amount);

    QCoro::Task<BigInt> allowance(QString owner, QString spender);
    QCoro::Task<BigInt> balanceOf(QString owner);
    // The contract's own texts, hostile: EvmAnswerException for anything but valid UTF-8 of at most
    // kMaxTextBytes bytes.
    QCoro::Task<QString> name();
    QCoro::Task<QString> symbol();
    // EvmAnswerException for a value above 255.
    QCoro::Task<int> decimals();

    static constexpr std::size_t kMaxTextBytes = 256;
    // The text of an ABI-encoded string answer, checked as `name` and `symbol` check it.
    static QString readText(const qvcommon::Bytes& answer);

    const QString& contractAddress() const { return m_contract; }
    int chainId() const { return m_chainId; }

private:
    // "eth_call" at "latest" of the data: its answer, and that answer decoded as one uint256.
    QCoro::Task<qvcommon::Bytes> call(qvcommon::Bytes data);
    QCoro::Task<BigInt> readUint(qvcommon::Bytes data);

    QString m_contract;
    JsonRpcClient& m_rpc;
    int m_chainId;
};

} // namespace qv::evmchain
