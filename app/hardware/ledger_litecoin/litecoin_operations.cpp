#include "hardware/ledger_litecoin/litecoin_operations.h"

#include "hardware/ledger_litecoin/byte_utils.h"
#include "hardware/ledger_litecoin/litecoin_transformer.h"

#include "core_services/print_v.h"
#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

#include <stdexcept>

namespace qv::ledger_litecoin {

namespace {

QString ledgerTag(const char* typeName) {
    return QStringLiteral("[Ledger][") + QString::fromUtf8(typeName) + QStringLiteral("] ");
}

void appendUint32BE(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

} // namespace

Bytes frameApdu(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, ByteView data) {
    if (data.size() > 255)
        throw std::length_error("A Ledger command carries at most 255 data bytes, not " +
                                std::to_string(data.size()));
    Bytes apdu;
    apdu.reserve(5 + data.size());
    for (std::uint8_t b : {std::uint8_t{0xE0}, ins, p1, p2, static_cast<std::uint8_t>(data.size())})
        apdu.push_back(b);
    for (std::uint8_t b : data)
        apdu.push_back(b);
    return apdu;
}

void logApdu(const char* typeName, ByteView apdu) {
    printV(ledgerTag(typeName) + QStringLiteral("=> ") + QString::fromStdString(toPaddedHexString(apdu)));
}

Bytes LitecoinWalletAddressOperation::writeInputData() const {
    return packDerivationPath(m_elements);
}

WalletAddress LitecoinWalletAddressOperation::read(const Bytes& transformed) {
    const Bytes data = withoutSuccessStatus(transformed);
    qvcommon::BufferReader reader(data);
    WalletAddress out;
    const std::uint8_t keyLength = reader.readUInt8();
    out.publicKey = toPaddedHexString(reader.readView(keyLength));
    const std::uint8_t addressLength = reader.readUInt8();
    out.address = toAsciiString(reader.readView(addressLength));
    out.remaining = reader.readSlice(reader.remaining());
    return out;
}

Bytes LitecoinGetTrustedInputOperation::writeInputData() const {
    Bytes data;
    if (m_inputIndex)
        appendUint32BE(data, *m_inputIndex);
    data.insert(data.end(), m_block.begin(), m_block.end());
    return data;
}

std::uint8_t LitecoinUntrustedHashTxInputStartOperation::p2() const {
    if (!m_isNewTransaction)
        return 0x80;
    if (m_isCashAddr)
        return 0x03;
    return m_isBip143 ? 0x02 : 0x00;
}

Bytes LitecoinUntrustedHashTxInputFinalizeOperation::writeInputData() const {
    return packDerivationPath(m_changePath);
}

RawOperation::RawOperation(Bytes apdu)
    : LitecoinBytesOperation(apdu.size() > 1 ? apdu[1] : 0), m_apdu(std::move(apdu)) {
    if (m_apdu.size() < 5 || m_apdu.size() - 5 != m_apdu[4])
        throw std::invalid_argument("A raw APDU is a five-byte header and as many data bytes as its Lc says");
}

std::vector<Bytes> RawOperation::write() {
    logApdu(typeName(), m_apdu);
    return {m_apdu};
}

Bytes LitecoinUntrustedHashSignOperation::writeInputData() const {
    Bytes data = packDerivationPath(m_elements);
    data.push_back(0x00);                              // no user validation code
    data.insert(data.end(), {0x00, 0x00, 0x00, 0x00}); // lock time 0, big-endian
    data.push_back(0x01);                              // SIGHASH_ALL
    return data;
}

std::vector<Bytes> LitecoinUntrustedHashSignOperation::write() {
    const Bytes data = writeInputData();
    const Bytes apdu = frameApdu(ins(), p1(), p2(), data);
    printV(ledgerTag(typeName()) + QString::fromStdString(m_path));
    printV(ledgerTag(typeName()) + QString::fromStdString(toPaddedHexString(data)));
    logApdu(typeName(), apdu);
    return {apdu};
}

Bytes LitecoinUntrustedHashSignOperation::read(const Bytes& transformed) {
    printV(ledgerTag(typeName()) + QStringLiteral("<= ") +
           QString::fromStdString(toPaddedHexString(transformed)));
    Bytes signature = withoutSuccessStatus(transformed);
    // A DER signature and its sighash byte take at most 73 bytes.
    if (signature.empty() || signature.size() > 73)
        throw LitecoinLedgerException(QStringLiteral("The Ledger's reply holds no signature"));
    // The app marks the signature's parity in the first byte; the DER sequence tag belongs there.
    signature[0] = 0x30;
    return signature;
}

} // namespace qv::ledger_litecoin
