#pragma once

#include "wallets/evm/clients/evm_chain_client.h"

namespace qv::evmchain {

// Ethereum signs EIP-1559 transactions and sends them in the type 2 envelope.
class EthereumClient final : public EVMChainClient {
public:
    explicit EthereumClient(int chainId = 1) : EVMChainClient(chainId) {}

    qvcommon::Bytes prepareSignedTransactionForSending(qvcommon::Bytes signedBytes) const override {
        signedBytes.insert(signedBytes.begin(), 0x02);
        return signedBytes;
    }
};

} // namespace qv::evmchain
