#pragma once
// The signers of wallets kept on a device: the address is the one the wallet stores, and every
// signature comes from the device, asynchronously.

#include "core/big_int.h"
#include "qvcommon/bytes.h"
#include "wallets/evm/utils/evm_signer.h"
#include "wallets/evm/utils/evm_transaction.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>

namespace qv::evmchain {

// r and s as integers, v as the device's answer turned into the transaction's v.
struct DeviceSignature {
    BigInt r;
    BigInt s;
    BigInt v;
};

class CredentialsWithKnownAddress : public EvmSigner {
public:
    // ArgumentException for text that is no EVM address.
    explicit CredentialsWithKnownAddress(const QString& address);

    qvcommon::Bytes address() const override { return m_address; }

    // The payload is the transaction's signing payload: 0x02 and the list for a type 2 transaction,
    // the EIP-155 list otherwise. DeviceNotConnectedException before anything is sent without a device.
    virtual QCoro::Task<DeviceSignature> signToSignature(qvcommon::Bytes payload, std::uint64_t chainId,
                                                         bool isEip1559) = 0;
    // An EIP-191 personal message signed by the device: r, s and v, 65 bytes.
    virtual QCoro::Task<qvcommon::Bytes> signPersonalMessage(qvcommon::Bytes message) = 0;

private:
    qvcommon::Bytes m_address;
};

// The unsigned big-endian integer of `count` bytes from `from`; the caller checks the length.
BigInt bigEndianInteger(const qvcommon::Bytes& bytes, std::size_t from, std::size_t count);

// The v of a legacy transaction from the one byte a device answers: devices keep only the low byte of
// 2 × chain id + 35 + parity (of the chain id cut to 32 bits), so the parity is found from it and v
// rebuilt with the whole chain id. A byte matching neither parity is taken as the parity itself.
BigInt legacyVFromDeviceByte(std::uint8_t vd, std::uint64_t chainId);

// The device's signature as the encoder takes it. HardwareWalletResponseException for r or s that
// do not fit 32 bytes, or a v that belongs to no parity of this transaction.
EvmSignature evmSignatureOf(const DeviceSignature& signature, const EvmTransaction& tx);

// The signed list of the transaction (as `encodeSigned` gives it), signed on the device.
QCoro::Task<qvcommon::Bytes> signOnDevice(EvmTransaction tx, CredentialsWithKnownAddress& signer);

} // namespace qv::evmchain
