#include "wallets/evm/utils/evm_transaction.h"

#include "wallets/evm/utils/evm_address.h"
#include "wallets/evm/utils/rlp.h"

#include <stdexcept>

namespace qv::evmchain {

namespace {

const Quantity& maxFee(const EvmTransaction& tx) {
    if (tx.maxFeePerGas)
        return *tx.maxFeePerGas;
    if (tx.gasPrice)
        return *tx.gasPrice;
    throw std::invalid_argument("a type 2 transaction needs a maximum fee per gas");
}

// The fields both forms share after their fee fields: gas, to, value, data.
std::vector<Bytes> commonFields(const EvmTransaction& tx) {
    if (tx.to && tx.to->size() != kAddressSize)
        throw std::invalid_argument("a recipient address is 20 bytes");
    return {rlp::encodeInteger(tx.gasLimit), rlp::encodeString(tx.to ? ByteView(*tx.to) : ByteView()),
            rlp::encodeInteger(tx.value), rlp::encodeString(tx.data)};
}

std::vector<Bytes> unsignedFields(const EvmTransaction& tx) {
    std::vector<Bytes> fields;
    if (tx.isEip1559()) {
        fields = {rlp::encodeInteger(tx.chainId), rlp::encodeInteger(tx.nonce),
                  rlp::encodeInteger(tx.maxPriorityFeePerGas.value_or(kDefaultPriorityFeePerGas)),
                  rlp::encodeInteger(maxFee(tx))};
    } else {
        if (!tx.gasPrice)
            throw std::invalid_argument("a legacy transaction needs a gas price");
        fields = {rlp::encodeInteger(tx.nonce), rlp::encodeInteger(*tx.gasPrice)};
    }
    for (auto& f : commonFields(tx))
        fields.push_back(std::move(f));
    if (tx.isEip1559())
        fields.push_back(rlp::encodeList({})); // no access list
    return fields;
}

Quantity word(const Bytes& bytes32) {
    Quantity v;
    boost::multiprecision::import_bits(v, bytes32.begin(), bytes32.end(), 8);
    return v;
}

} // namespace

Bytes signingPayload(const EvmTransaction& tx) {
    std::vector<Bytes> fields = unsignedFields(tx);
    if (tx.isEip1559()) {
        Bytes out{0x02};
        Bytes list = rlp::encodeList(fields);
        out.insert(out.end(), list.begin(), list.end());
        return out;
    }
    fields.push_back(rlp::encodeInteger(tx.chainId));
    fields.push_back(rlp::encodeInteger(0));
    fields.push_back(rlp::encodeInteger(0));
    return rlp::encodeList(fields);
}

Bytes encodeSigned(const EvmTransaction& tx, const EvmSignature& signature) {
    if (signature.r.size() != 32 || signature.s.size() != 32 || signature.recoveryId < 0 ||
        signature.recoveryId > 1)
        throw std::invalid_argument("a transaction signature is r and s of 32 bytes and a parity of 0 or 1");
    std::vector<Bytes> fields = unsignedFields(tx);
    Quantity v = tx.isEip1559() ? Quantity(signature.recoveryId)
                                : Quantity(tx.chainId) * 2 + 35 + signature.recoveryId;
    fields.push_back(rlp::encodeInteger(v));
    // r and s are integers in the list: their leading zero bytes go.
    fields.push_back(rlp::encodeInteger(word(signature.r)));
    fields.push_back(rlp::encodeInteger(word(signature.s)));
    return rlp::encodeList(fields);
}

Bytes signTransaction(const EvmTransaction& tx, EvmKeySigner& signer) {
    Bytes payload = signingPayload(tx);
    return encodeSigned(tx, signer.signPayload(payload, tx.chainId));
}

} // namespace qv::evmchain
