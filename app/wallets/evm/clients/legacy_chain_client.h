#pragma once

#include "wallets/evm/clients/evm_chain_client.h"

namespace qv::evmchain {

// The chains that sign the EIP-155 legacy form: a gas price and no EIP-1559 fields.
class LegacyChainClient : public EVMChainClient {
public:
    using EVMChainClient::EVMChainClient;

    EvmTransaction createTransaction(const BigInt& value, const qvcommon::Bytes& from, const BigInt& gasPrice,
                                     const BigInt& maxFeePerGas, const BigInt& gasLimit,
                                     std::optional<BigInt> maxPriorityFeePerGas, const BigInt& nonce,
                                     const qvcommon::Bytes& to, qvcommon::Bytes data) const override {
        EvmTransaction tx =
            EVMChainClient::createTransaction(value, from, gasPrice, maxFeePerGas, gasLimit,
                                              std::move(maxPriorityFeePerGas), nonce, to, std::move(data));
        tx.maxFeePerGas.reset();
        tx.maxPriorityFeePerGas.reset();
        return tx;
    }
};

} // namespace qv::evmchain
