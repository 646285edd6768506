#include "hardware/ledger_ethereum/ethereum_operations.h"

#include "hardware/ledger_litecoin/byte_utils.h"

#include "core/qova_exception.h"

#include <algorithm>

namespace qv::ledger_ethereum {

namespace {

constexpr std::size_t kChunk = 150;
constexpr std::uint8_t kFirst = 0x00;
constexpr std::uint8_t kNext = 0x80;

[[noreturn]] void fail(const char* what) {
    throw QovaException(QString::fromLatin1(what));
}

// The first APDU's data (head, then as much of the payload as `room` allows), then the rest in
// chunks of 150 bytes.
std::vector<Bytes> chunked(std::uint8_t ins, Bytes head, const Bytes& payload, std::size_t room) {
    const std::size_t first = std::min(payload.size(), room);
    head.insert(head.end(), payload.begin(), payload.begin() + std::ptrdiff_t(first));
    std::vector<Bytes> apdus{frameEthereumApdu(ins, kFirst, 0x00, head)};
    for (std::size_t offset = first; offset < payload.size(); offset += kChunk) {
        const std::size_t size = std::min(kChunk, payload.size() - offset);
        apdus.push_back(frameEthereumApdu(
            ins, kNext, 0x00, ByteView(payload.data() + offset, size)));
    }
    return apdus;
}

void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

Bytes frameEthereumApdu(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, ByteView data) {
    if (data.size() > 255)
        fail("An Ethereum app command's data is longer than 255 bytes");
    // Reserved first: g++ 12 misreads an insert after a list-initialised vector as out of bounds.
    Bytes apdu;
    apdu.reserve(5 + data.size());
    for (const std::uint8_t b : {std::uint8_t(0xE0), ins, p1, p2, static_cast<std::uint8_t>(data.size())})
        apdu.push_back(b);
    apdu.insert(apdu.end(), data.begin(), data.end());
    return apdu;
}

Bytes EthereumWalletAddressOperation::writeInputData() const {
    return ledger_litecoin::packDerivationPath(m_path);
}

EthereumAddress EthereumWalletAddressOperation::read(const Bytes& data) {
    std::size_t offset = 0;
    auto take = [&](std::size_t count) {
        if (count > data.size() - offset)
            fail("The Ledger's address reply is shorter than its lengths say");
        const ByteView part(data.data() + offset, count);
        offset += count;
        return part;
    };
    const std::size_t keyLength = take(1)[0];
    const ByteView key = take(keyLength);
    const std::size_t addressLength = take(1)[0];
    const ByteView address = take(addressLength);
    const ByteView chainCode(data.data() + offset, data.size() - offset);
    return {ledger_litecoin::toPaddedHexString(key), "0x" + ledger_litecoin::toAsciiString(address),
            ledger_litecoin::toPaddedHexString(chainCode)};
}

Bytes EthereumSignTxOperation::writeInputData() const {
    return ledger_litecoin::packDerivationPath(m_path);
}

// 149 − 4n bytes of the transaction fit beside a path of n levels, so the first APDU carries at
// most 150 data bytes.
std::vector<Bytes> EthereumSignTxOperation::write() {
    const std::size_t levels = m_path.size();
    if (4 * levels > 149)
        fail("A signing path is too long for the Ledger");
    return chunked(ins(), writeInputData(), m_transaction, 149 - 4 * levels);
}

Bytes EthereumSignMsgOperation::writeInputData() const {
    Bytes head = ledger_litecoin::packDerivationPath(m_path);
    appendBigEndian32(head, static_cast<std::uint32_t>(m_message.size()));
    return head;
}

// The app's room for the first part of a message is 133 less the number of levels (not four times it).
std::vector<Bytes> EthereumSignMsgOperation::write() {
    const std::size_t levels = m_path.size();
    if (m_message.size() > 0xFFFFFFFFu)
        fail("A message is too long for the Ledger");
    if (levels > 133)
        fail("A signing path is too long for the Ledger");
    return chunked(ins(), writeInputData(), m_message, 133 - levels);
}

} // namespace qv::ledger_ethereum
