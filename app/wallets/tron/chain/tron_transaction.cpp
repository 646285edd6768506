#include "wallets/tron/chain/tron_transaction.h"

#include "wallets/tron/chain/tron_address.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <set>

namespace qv::tronchain {

namespace {

enum WireType : std::uint32_t { kVarint = 0, kLengthDelimited = 2 };

class Writer {
public:
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            m_out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        m_out.push_back(static_cast<std::uint8_t>(v));
    }
    void tag(std::uint32_t field, WireType type) { varint((static_cast<std::uint64_t>(field) << 3) | type); }
    // Zero is the default and stays out of the encoding; negative numbers take ten bytes, as in protobuf.
    void integer(std::uint32_t field, std::int64_t v) {
        if (v == 0)
            return;
        tag(field, kVarint);
        varint(static_cast<std::uint64_t>(v));
    }
    void bytes(std::uint32_t field, ByteView v) {
        if (v.empty())
            return;
        tag(field, kLengthDelimited);
        varint(v.size());
        m_out.insert(m_out.end(), v.begin(), v.end());
    }
    // A nested message is written even when empty: a repeated contract must keep its place.
    void message(std::uint32_t field, ByteView v) {
        tag(field, kLengthDelimited);
        varint(v.size());
        m_out.insert(m_out.end(), v.begin(), v.end());
    }
    Bytes take() { return std::move(m_out); }

private:
    Bytes m_out;
};

class Reader {
public:
    Reader(ByteView in, const char* what) : m_in(in), m_what(what) {}
    bool atEnd() const { return m_offset == m_in.size(); }

    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int i = 0; i < 10; ++i) {
            if (m_offset == m_in.size())
                fail("ends inside a number");
            const std::uint8_t b = m_in[m_offset++];
            if (i == 9 && b > 1)
                fail("holds a number longer than 64 bits");
            v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80))
                return v;
        }
        fail("holds a number longer than 64 bits");
    }
    // Field number and wire type of the next field; each known field may come once unless repeated.
    std::pair<std::uint32_t, std::uint32_t> tag() {
        const std::uint64_t t = varint();
        const std::uint64_t field = t >> 3;
        if (field == 0 || field > 0x1fffffff)
            fail("holds an invalid field number");
        return {static_cast<std::uint32_t>(field), static_cast<std::uint32_t>(t & 7)};
    }
    ByteView lengthDelimited() {
        const std::uint64_t n = varint();
        if (n > m_in.size() - m_offset)
            fail("holds a length past its end");
        ByteView out = m_in.subspan(m_offset, static_cast<std::size_t>(n));
        m_offset += static_cast<std::size_t>(n);
        return out;
    }
    void expect(std::uint32_t wire, std::uint32_t wanted) const {
        if (wire != wanted)
            fail("holds a field of the wrong kind");
    }
    void once(std::uint32_t field) {
        if (!m_seen.insert(field).second)
            fail("repeats a field");
    }
    [[noreturn]] void fail(const char* why) const { throw ProtobufError(std::string(m_what) + " " + why); }

private:
    ByteView m_in;
    const char* m_what;
    std::size_t m_offset = 0;
    std::set<std::uint32_t> m_seen;
};

std::int64_t readInt64(Reader& r, std::uint32_t wire) {
    r.expect(wire, kVarint);
    return static_cast<std::int64_t>(r.varint());
}

std::int32_t readInt32(Reader& r, std::uint32_t wire) {
    // int32 values travel sign-extended to 64 bits; protobuf keeps the low 32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(readInt64(r, wire)));
}

Bytes readBytes(Reader& r, std::uint32_t wire) {
    r.expect(wire, kLengthDelimited);
    const ByteView v = r.lengthDelimited();
    return Bytes(v.begin(), v.end());
}

Bytes encodeContract(const Contract& c) {
    Writer any;
    any.bytes(1, qvcommon::view(c.typeUrl));
    any.bytes(2, c.value);
    Writer w;
    w.integer(1, c.type);
    const Bytes anyBytes = any.take();
    if (!anyBytes.empty())
        w.message(2, anyBytes);
    w.integer(5, c.permissionId);
    return w.take();
}

Contract decodeContract(ByteView bytes) {
    Contract c;
    Reader r(bytes, "a contract");
    while (!r.atEnd()) {
        const auto [field, wire] = r.tag();
        r.once(field);
        switch (field) {
        case 1:
            c.type = readInt32(r, wire);
            break;
        case 2: {
            r.expect(wire, kLengthDelimited);
            Reader any(r.lengthDelimited(), "a contract parameter");
            while (!any.atEnd()) {
                const auto [f, w] = any.tag();
                any.once(f);
                if (f == 1) {
                    const Bytes url = readBytes(any, w);
                    c.typeUrl.assign(url.begin(), url.end());
                } else if (f == 2) {
                    c.value = readBytes(any, w);
                } else {
                    any.fail("holds an unknown field");
                }
            }
            break;
        }
        case 5:
            c.permissionId = readInt32(r, wire);
            break;
        default:
            r.fail("holds a field the wallet does not sign");
        }
    }
    return c;
}

} // namespace

Bytes encode(const TransferContract& c) {
    Writer w;
    w.bytes(1, c.ownerAddress);
    w.bytes(2, c.toAddress);
    w.integer(3, c.amount);
    return w.take();
}

Bytes encode(const TriggerSmartContract& c) {
    Writer w;
    w.bytes(1, c.ownerAddress);
    w.bytes(2, c.contractAddress);
    w.integer(3, c.callValue);
    w.bytes(4, c.data);
    w.integer(5, c.callTokenValue);
    w.integer(6, c.tokenId);
    return w.take();
}

Bytes encode(const RawData& raw) {
    Writer w;
    w.bytes(1, raw.refBlockBytes);
    w.integer(3, raw.refBlockNum);
    w.bytes(4, raw.refBlockHash);
    w.integer(8, raw.expiration);
    w.bytes(10, raw.data);
    for (const Contract& c : raw.contracts)
        w.message(11, encodeContract(c));
    w.integer(14, raw.timestamp);
    w.integer(18, raw.feeLimit);
    return w.take();
}

Bytes encode(const Transaction& tx) {
    Writer w;
    w.message(1, encode(tx.rawData));
    for (const Bytes& s : tx.signatures)
        w.message(2, s);
    return w.take();
}

TransferContract decodeTransferContract(ByteView bytes) {
    TransferContract c;
    Reader r(bytes, "a TRX transfer");
    while (!r.atEnd()) {
        const auto [field, wire] = r.tag();
        r.once(field);
        switch (field) {
        case 1:
            c.ownerAddress = readBytes(r, wire);
            break;
        case 2:
            c.toAddress = readBytes(r, wire);
            break;
        case 3:
            c.amount = readInt64(r, wire);
            break;
        default:
            r.fail("holds an unknown field");
        }
    }
    return c;
}

TriggerSmartContract decodeTriggerSmartContract(ByteView bytes) {
    TriggerSmartContract c;
    Reader r(bytes, "a contract call");
    while (!r.atEnd()) {
        const auto [field, wire] = r.tag();
        r.once(field);
        switch (field) {
        case 1:
            c.ownerAddress = readBytes(r, wire);
            break;
        case 2:
            c.contractAddress = readBytes(r, wire);
            break;
        case 3:
            c.callValue = readInt64(r, wire);
            break;
        case 4:
            c.data = readBytes(r, wire);
            break;
        case 5:
            c.callTokenValue = readInt64(r, wire);
            break;
        case 6:
            c.tokenId = readInt64(r, wire);
            break;
        default:
            r.fail("holds an unknown field");
        }
    }
    return c;
}

RawData decodeRawData(ByteView bytes) {
    RawData raw;
    Reader r(bytes, "the raw data");
    while (!r.atEnd()) {
        const auto [field, wire] = r.tag();
        if (field != 11)
            r.once(field);
        switch (field) {
        case 1:
            raw.refBlockBytes = readBytes(r, wire);
            break;
        case 3:
            raw.refBlockNum = readInt64(r, wire);
            break;
        case 4:
            raw.refBlockHash = readBytes(r, wire);
            break;
        case 8:
            raw.expiration = readInt64(r, wire);
            break;
        case 10:
            raw.data = readBytes(r, wire);
            break;
        case 11:
            r.expect(wire, kLengthDelimited);
            // A transaction carries one contract; a handful is already hostile.
            if (raw.contracts.size() >= 16)
                r.fail("holds too many contracts");
            raw.contracts.push_back(decodeContract(r.lengthDelimited()));
            break;
        case 14:
            raw.timestamp = readInt64(r, wire);
            break;
        case 18:
            raw.feeLimit = readInt64(r, wire);
            break;
        default:
            r.fail("holds a field the wallet does not sign");
        }
    }
    return raw;
}

Transaction decodeTransaction(ByteView bytes) {
    Transaction tx;
    Reader r(bytes, "the transaction");
    bool haveRaw = false;
    while (!r.atEnd()) {
        const auto [field, wire] = r.tag();
        if (field == 1) {
            r.once(field);
            r.expect(wire, kLengthDelimited);
            tx.rawData = decodeRawData(r.lengthDelimited());
            haveRaw = true;
        } else if (field == 2) {
            if (tx.signatures.size() >= 16)
                r.fail("holds too many signatures");
            tx.signatures.push_back(readBytes(r, wire));
        } else {
            r.fail("holds an unknown field");
        }
    }
    if (!haveRaw)
        r.fail("has no raw data");
    return tx;
}

Contract packTransfer(const TransferContract& c) {
    return {kTransferContract, kTransferTypeUrl, encode(c), 0};
}

Contract packTrigger(const TriggerSmartContract& c) {
    return {kTriggerSmartContract, kTriggerTypeUrl, encode(c), 0};
}

std::optional<TransferContract> soleTransfer(const RawData& raw) {
    if (raw.contracts.size() != 1 || raw.contracts[0].type != kTransferContract ||
        raw.contracts[0].typeUrl != kTransferTypeUrl || raw.contracts[0].permissionId != 0)
        return std::nullopt;
    try {
        return decodeTransferContract(raw.contracts[0].value);
    } catch (const ProtobufError&) {
        return std::nullopt;
    }
}

std::optional<TriggerSmartContract> soleTrigger(const RawData& raw) {
    if (raw.contracts.size() != 1 || raw.contracts[0].type != kTriggerSmartContract ||
        raw.contracts[0].typeUrl != kTriggerTypeUrl || raw.contracts[0].permissionId != 0)
        return std::nullopt;
    try {
        return decodeTriggerSmartContract(raw.contracts[0].value);
    } catch (const ProtobufError&) {
        return std::nullopt;
    }
}

std::string transactionId(const RawData& raw) {
    return qvcommon::toHex(qvcommon::sha256(encode(raw)));
}

void setReferenceBlock(RawData& raw, ByteView blockId32) {
    if (blockId32.size() != 32)
        throw qvcommon::CryptoError("a block id is 32 bytes");
    raw.refBlockBytes.assign(blockId32.begin() + 6, blockId32.begin() + 8);
    raw.refBlockHash.assign(blockId32.begin() + 8, blockId32.begin() + 16);
}

std::int64_t bandwidthOf(const RawData& raw) {
    Transaction tx{raw, {Bytes(65, 0)}};
    return static_cast<std::int64_t>(encode(tx).size()) + 64;
}

namespace {

qvcommon::abi::Value abiAddress(ByteView address21) {
    if (address21.size() != kAddressSize || address21[0] != kAddressPrefix)
        throw qvcommon::CryptoError("a Tron address is 21 bytes starting with 0x41");
    return qvcommon::abi::Value::bytes(Bytes(address21.begin() + 1, address21.end()));
}

} // namespace

Bytes trc20TransferData(ByteView toAddress21, std::uint64_t amount) {
    return qvcommon::abi::encodeCall("transfer(address,uint256)",
                                     {abiAddress(toAddress21), qvcommon::abi::Value::integer(amount)});
}

Bytes trc20BalanceOfData(ByteView ownerAddress21) {
    return qvcommon::abi::encodeCall("balanceOf(address)", {abiAddress(ownerAddress21)});
}

std::string sunToTrxText(std::int64_t sun) {
    const bool negative = sun < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(sun + 1)) + 1 : static_cast<std::uint64_t>(sun);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000000);
    std::uint64_t fraction = magnitude % 1000000;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 6 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return text;
}

} // namespace qv::tronchain
