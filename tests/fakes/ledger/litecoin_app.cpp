#include "litecoin_app.h"

#include "psbt/buffer.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>

namespace qv::test {

using qvcommon::Bytes;
using qvcommon::ByteView;

namespace {

constexpr std::uint16_t kOk = 0x9000;
constexpr std::uint16_t kWrongLength = 0x6700;
constexpr std::uint16_t kConditionsNotSatisfied = 0x6985;
constexpr std::uint16_t kIncorrectData = 0x6A80;
constexpr std::uint16_t kWrongParameters = 0x6B00;
constexpr std::uint16_t kUnknownInstruction = 0x6D00;
constexpr std::uint16_t kUnknownClass = 0x6E00;

constexpr std::size_t kTrustedInputSize = 56;

Bytes withStatus(Bytes data, std::uint16_t sw) {
    const Bytes status = ledgerStatus(sw);
    data.insert(data.end(), status.begin(), status.end());
    return data;
}

void append(Bytes& out, ByteView b) {
    out.insert(out.end(), b.begin(), b.end());
}

Bytes dsha(ByteView data) {
    const auto h = qvcommon::doubleSha256(data);
    return Bytes(h.begin(), h.end());
}

std::string displayHex(Bytes hash) {
    std::reverse(hash.begin(), hash.end());
    return qvcommon::toHex(hash);
}

// A packed path that is exactly its count of 4-byte big-endian elements; nullopt otherwise.
std::optional<std::vector<std::uint32_t>> unpackPath(qvcommon::BufferReader& reader) {
    if (reader.remaining() < 1)
        return std::nullopt;
    const std::uint8_t count = reader.readUInt8();
    if (count > 10 || reader.remaining() < std::size_t(count) * 4)
        return std::nullopt;
    std::vector<std::uint32_t> path;
    for (int i = 0; i < count; ++i) {
        const ByteView e = reader.readView(4);
        path.push_back((std::uint32_t(e[0]) << 24) | (std::uint32_t(e[1]) << 16) |
                       (std::uint32_t(e[2]) << 8) | e[3]);
    }
    return path;
}

// A whole legacy-form transaction: its output amounts if the bytes are exactly one, nullopt while
// they are a prefix of one; `malformed` when bytes are left over.
std::optional<std::vector<std::uint64_t>> parsePrevious(ByteView bytes, bool& malformed) {
    malformed = false;
    try {
        qvcommon::BufferReader r(bytes);
        r.readView(4);
        const std::uint64_t inputs = r.readVarInt();
        for (std::uint64_t i = 0; i < inputs; ++i) {
            r.readView(36);
            r.readVarView();
            r.readView(4);
        }
        const std::uint64_t outputs = r.readVarInt();
        std::vector<std::uint64_t> amounts;
        for (std::uint64_t i = 0; i < outputs; ++i) {
            amounts.push_back(r.readUInt64());
            r.readVarView();
        }
        r.readView(4);
        if (r.remaining() != 0) {
            malformed = true;
            return std::nullopt;
        }
        return amounts;
    } catch (const qvcommon::PsbtError&) {
        return std::nullopt;
    }
}

} // namespace

FakeLitecoinLedgerApp::FakeLitecoinLedgerApp(const std::string& mnemonic, std::string hrp)
    : m_root(qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::bip39::toSeed(mnemonic))),
      m_hrp(std::move(hrp)) {
    const auto key = qvcommon::sha256(qvcommon::view("fake Ledger Litecoin trusted inputs"));
    m_secret.assign(key.begin(), key.end());
}

qvcommon::bip32::ExtendedKey FakeLitecoinLedgerApp::keyAt(const std::vector<std::uint32_t>& path) const {
    return m_root.derivePath(path);
}

Bytes FakeLitecoinLedgerApp::answer(ByteView apdu) {
    if (apdu.size() < 5)
        return ledgerStatus(kWrongLength);
    if (apdu[0] != 0xE0)
        return ledgerStatus(kUnknownClass);
    if (apdu[4] != apdu.size() - 5)
        return ledgerStatus(kWrongLength);
    const ByteView data = apdu.subspan(5);
    try {
        switch (apdu[1]) {
        case 0x40:
            if (apdu[2] != 0x00 || apdu[3] != 0x02)
                return ledgerStatus(kWrongParameters);
            return walletPublicKey(data);
        case 0xC4:
            return withStatus({0x01, 0x10, 0x02, 0x01, 0x00}, kOk);
        case 0x42:
            return trustedInput(apdu[2], data);
        case 0x44:
            return hashInputStart(apdu[2], apdu[3], data);
        case 0x4A:
            return hashInputFinalize(apdu[2], data);
        case 0x48:
            return hashSign(data);
        default:
            return ledgerStatus(kUnknownInstruction);
        }
    } catch (const std::exception&) {
        return ledgerStatus(kIncorrectData);
    }
}

Bytes FakeLitecoinLedgerApp::walletPublicKey(ByteView data) {
    qvcommon::BufferReader reader(data);
    const auto path = unpackPath(reader);
    if (!path || reader.remaining() != 0)
        return ledgerStatus(kIncorrectData);
    const auto key = m_root.derivePath(*path);
    const Bytes uncompressed = qvcommon::secp256k1::serializePublicKey(key.publicKey(), false);
    const auto h = qvcommon::hash160(key.publicKey());
    const std::string address = qvcommon::segwitAddressEncode(m_hrp, 0, Bytes(h.begin(), h.end()));
    Bytes reply{static_cast<std::uint8_t>(uncompressed.size())};
    append(reply, uncompressed);
    reply.push_back(static_cast<std::uint8_t>(address.size()));
    append(reply, qvcommon::view(address));
    append(reply, key.chainCode());
    return withStatus(std::move(reply), kOk);
}

Bytes FakeLitecoinLedgerApp::trustedInput(std::uint8_t p1, ByteView data) {
    if (p1 == 0x00) {
        if (data.size() < 4)
            return ledgerStatus(kIncorrectData);
        m_trustedIndex = (std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16) |
                         (std::uint32_t(data[2]) << 8) | data[3];
        m_trustedStream.assign(data.begin() + 4, data.end());
    } else if (p1 == 0x80 && m_trustedIndex) {
        append(m_trustedStream, data);
    } else {
        return ledgerStatus(p1 == 0x80 ? kConditionsNotSatisfied : kWrongParameters);
    }
    bool malformed = false;
    const auto amounts = parsePrevious(m_trustedStream, malformed);
    if (malformed) {
        m_trustedIndex.reset();
        return ledgerStatus(kIncorrectData);
    }
    if (!amounts)
        return ledgerStatus(kOk);

    const std::uint32_t index = *m_trustedIndex;
    m_trustedIndex.reset();
    const Bytes txid = dsha(m_trustedStream);
    m_streamedTxids.push_back(displayHex(txid));
    if (index >= amounts->size())
        return ledgerStatus(kIncorrectData);
    if (!m_knownTxids.empty() && !m_knownTxids.count(displayHex(txid)))
        return ledgerStatus(kIncorrectData);

    Bytes value{0x32, 0x00, static_cast<std::uint8_t>(m_streamedTxids.size() >> 8),
                static_cast<std::uint8_t>(m_streamedTxids.size())};
    append(value, txid);
    append(value, qvcommon::toUint32LE(index));
    append(value, qvcommon::toUint64LE((*amounts)[index]));
    const auto mac = qvcommon::hmacSha256(m_secret, value);
    value.insert(value.end(), mac.begin(), mac.begin() + 8);
    return withStatus(std::move(value), kOk);
}

// Version ‖ count, then per input 01 ‖ length ‖ trusted input ‖ script length ‖ script ‖ sequence.
// Only trusted inputs whose MAC this app made are taken.
bool FakeLitecoinLedgerApp::parseHashStream(HashStream& stream, bool& malformed) const {
    malformed = false;
    try {
        qvcommon::BufferReader r(stream.bytes);
        Bytes version = r.readSlice(4);
        const std::uint64_t count = r.readVarInt();
        std::vector<Input> inputs;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (r.readUInt8() != 0x01 || r.readUInt8() != kTrustedInputSize) {
                malformed = true;
                return false;
            }
            const ByteView value = r.readView(kTrustedInputSize);
            const auto mac = qvcommon::hmacSha256(m_secret, value.first(48));
            if (!std::equal(mac.begin(), mac.begin() + 8, value.begin() + 48)) {
                malformed = true;
                return false;
            }
            Input in;
            in.outpoint.assign(value.begin() + 4, value.begin() + 40);
            in.amount = static_cast<std::uint64_t>(qvcommon::readUint64LE(value.subspan(40, 8)));
            in.script = r.readVarSlice();
            in.sequence = r.readSlice(4);
            inputs.push_back(std::move(in));
        }
        if (r.remaining() != 0) {
            malformed = true;
            return false;
        }
        stream.version = std::move(version);
        stream.inputs = std::move(inputs);
        return true;
    } catch (const qvcommon::PsbtError&) {
        return false;
    }
}

Bytes FakeLitecoinLedgerApp::hashInputStart(std::uint8_t p1, std::uint8_t p2, ByteView data) {
    if (p1 == 0x00) {
        if (p2 != 0x02 && p2 != 0x80)
            return ledgerStatus(kWrongParameters); // only BIP-143 hashing is served here
        if (p2 == 0x80 && !m_hashOutputs)
            return ledgerStatus(kConditionsNotSatisfied);
        m_newTransaction = p2 == 0x02;
        m_stream = HashStream{};
        if (m_newTransaction) {
            m_hashOutputs.reset();
            m_outputStream.clear();
            m_changePath.reset();
        }
    } else if (p1 != 0x80 || m_stream.complete) {
        return ledgerStatus(kConditionsNotSatisfied);
    }
    append(m_stream.bytes, data);
    bool malformed = false;
    if (parseHashStream(m_stream, malformed)) {
        m_stream.complete = true;
        if (m_newTransaction) {
            Bytes prevouts, sequences;
            for (const Input& in : m_stream.inputs) {
                append(prevouts, in.outpoint);
                append(sequences, in.sequence);
            }
            m_hashPrevouts = dsha(prevouts);
            m_hashSequence = dsha(sequences);
        } else if (m_stream.inputs.size() != 1) {
            m_stream = HashStream{};
            return ledgerStatus(kIncorrectData);
        }
    } else if (malformed) {
        m_stream = HashStream{};
        return ledgerStatus(kIncorrectData);
    }
    return ledgerStatus(kOk);
}

Bytes FakeLitecoinLedgerApp::hashInputFinalize(std::uint8_t p1, ByteView data) {
    if (!m_newTransaction || !m_stream.complete || m_hashOutputs)
        return ledgerStatus(kConditionsNotSatisfied);
    if (p1 == 0xFF) {
        qvcommon::BufferReader reader(data);
        const auto path = unpackPath(reader);
        if (!path || reader.remaining() != 0 || !m_outputStream.empty())
            return ledgerStatus(kIncorrectData);
        m_changePath = path;
        return ledgerStatus(kOk);
    }
    if (p1 != 0x00 && p1 != 0x80)
        return ledgerStatus(kWrongParameters);
    if (data.size() > 50)
        return ledgerStatus(kWrongLength);
    append(m_outputStream, data);
    if (p1 == 0x00)
        return ledgerStatus(kOk);
    qvcommon::BufferReader r(m_outputStream);
    const std::uint64_t count = r.readVarInt();
    const std::size_t start = r.offset();
    if (count == 0)
        return ledgerStatus(kIncorrectData);
    for (std::uint64_t i = 0; i < count; ++i) {
        r.readView(8);
        r.readVarView();
    }
    if (r.remaining() != 0)
        return ledgerStatus(kIncorrectData);
    m_hashOutputs = dsha(ByteView(m_outputStream).subspan(start));
    return withStatus({0x00, 0x00}, kOk);
}

Bytes FakeLitecoinLedgerApp::hashSign(ByteView data) {
    if (m_newTransaction || !m_stream.complete || !m_hashOutputs)
        return ledgerStatus(kConditionsNotSatisfied);
    qvcommon::BufferReader reader(data);
    const auto path = unpackPath(reader);
    if (!path || reader.remaining() != 6 || reader.readUInt8() != 0x00)
        return ledgerStatus(kIncorrectData);
    const ByteView lockTime = reader.readView(4);
    const std::uint8_t sighashType = reader.readUInt8();
    if (sighashType != 0x01)
        return ledgerStatus(kIncorrectData);

    // BIP-143 over what was streamed: the new transaction's prevouts, sequences and outputs, and the
    // single input of this pass with its script code and the amount its trusted input vouches for.
    const Input& in = m_stream.inputs.front();
    Bytes preimage = m_stream.version;
    append(preimage, m_hashPrevouts);
    append(preimage, m_hashSequence);
    append(preimage, in.outpoint);
    append(preimage, qvcommon::toVarint(in.script.size()));
    append(preimage, in.script);
    append(preimage, qvcommon::toUint64LE(in.amount));
    append(preimage, in.sequence);
    append(preimage, *m_hashOutputs);
    const Bytes lockTimeLE{lockTime[3], lockTime[2], lockTime[1], lockTime[0]};
    append(preimage, lockTimeLE);
    append(preimage, qvcommon::toUint32LE(sighashType));
    const Bytes digest = dsha(preimage);

    const auto key = m_root.derivePath(*path);
    Bytes signature = qvcommon::secp256k1::signDer(key.privateKey(), digest);
    signature[0] = 0x31; // the app's parity mark in place of the sequence tag
    signature.push_back(sighashType);
    m_stream = HashStream{};
    return withStatus(std::move(signature), kOk);
}

} // namespace qv::test
