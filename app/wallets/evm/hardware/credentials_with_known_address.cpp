#include "wallets/evm/hardware/credentials_with_known_address.h"

#include "core/hardware_wallet_exceptions.h"
#include "wallets/evm/utils/evm_address.h"

namespace qv::evmchain {

CredentialsWithKnownAddress::CredentialsWithKnownAddress(const QString& address) {
    const std::optional<qvcommon::Bytes> parsed = parseAddress(address.trimmed().toStdString());
    if (!parsed)
        throw ArgumentException(QStringLiteral("Not an EVM address: %1").arg(address));
    m_address = *parsed;
}

BigInt bigEndianInteger(const qvcommon::Bytes& bytes, std::size_t from, std::size_t count) {
    BigInt out = 0;
    for (std::size_t i = from; i < from + count; ++i)
        out = (out << 8) | bytes[i];
    return out;
}

BigInt legacyVFromDeviceByte(std::uint8_t vd, std::uint64_t chainId) {
    std::uint64_t c = chainId;
    while (c > 0xFFFFFFFFull)
        c >>= 8;
    const std::uint64_t base = 2 * c + 35;
    int recovery = vd;
    if (base % 256 == vd)
        recovery = 0;
    else if ((base + 1) % 256 == vd)
        recovery = 1;
    return BigInt(recovery) + BigInt(chainId) * 2 + 35;
}

namespace {

qvcommon::Bytes word(const BigInt& value) {
    if (value < 0 || value >= (BigInt(1) << 256))
        throw HardwareWalletResponseException(
            QStringLiteral("The device answered a signature that is too long"));
    qvcommon::Bytes out(32, 0);
    BigInt rest = value;
    for (int i = 31; i >= 0 && rest > 0; --i) {
        out[std::size_t(i)] = static_cast<std::uint8_t>(static_cast<unsigned>(rest & 0xFF));
        rest >>= 8;
    }
    return out;
}

} // namespace

EvmSignature evmSignatureOf(const DeviceSignature& signature, const EvmTransaction& tx) {
    BigInt parity = signature.v;
    if (tx.isEip1559()) {
        if (parity >= 27)
            parity -= 27;
    } else {
        parity -= BigInt(tx.chainId) * 2 + 35;
    }
    if (parity != 0 && parity != 1)
        throw HardwareWalletResponseException(
            QStringLiteral("The device answered a signature for another chain"));
    return {word(signature.r), word(signature.s), parity.convert_to<int>()};
}

QCoro::Task<qvcommon::Bytes> signOnDevice(EvmTransaction tx, CredentialsWithKnownAddress& signer) {
    qvcommon::Bytes payload = signingPayload(tx);
    const bool eip1559 = tx.isEip1559();
    const DeviceSignature signature =
        co_await signer.signToSignature(std::move(payload), tx.chainId, eip1559);
    co_return encodeSigned(tx, evmSignatureOf(signature, tx));
}

} // namespace qv::evmchain
