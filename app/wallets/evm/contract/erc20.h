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

    const QString& contractAddress() const { return m_contract; }
    int chainId() const { return m_chainId; }

private:
    // "eth_call" at "latest" of the data; the answer decoded as one uint256.
    QCoro::Task<BigInt> readUint(qvcommon::Bytes data);

    QString m_contract;
    JsonRpcClient& m_rpc;
    int m_chainId;
};

} // namespace qv::evmchain
