#include "wallets/solana/chain/solana_message.h"

#include "qvcommon/ed25519.h"
#include "wallets/solana/chain/byte_reader.h"
#include "wallets/solana/chain/solana_keys.h"

#include <algorithm>
#include <limits>

namespace qv::solanachain {

using qvcommon::CryptoError;

namespace {

// Account and program indexes are one byte.
constexpr std::size_t kMaxAccounts = 256;

void requireKey(ByteView key, const char* what) {
    if (key.size() != kPublicKeySize)
        throw CryptoError(std::string(what) + " is not a 32-byte key");
}

void appendBytes(Bytes& out, ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void appendCompactBytes(Bytes& out, ByteView bytes) {
    appendCompactU16(out, bytes.size());
    appendBytes(out, bytes);
}

// The message's own reads on top of the checked cursor.
class Reader : public ByteReader {
public:
    explicit Reader(ByteView in) : ByteReader(in, "the Solana message ends early") {}
    std::uint8_t byte() { return u8(); }
    std::uint16_t compact() { return readCompactU16(input(), offset()); }
    Bytes compactBytes() { return take(compact()); }
};

Message readMessage(Reader& reader) {
    Message message;
    std::uint8_t first = reader.byte();
    if (first & kVersionPrefix) {
        if ((first & ~kVersionPrefix) != 0)
            throw CryptoError("unknown Solana message version " + std::to_string(first & ~kVersionPrefix));
        message.version = MessageVersion::v0;
        first = reader.byte();
    }
    message.header.numRequiredSignatures = first;
    message.header.numReadonlySignedAccounts = reader.byte();
    message.header.numReadonlyUnsignedAccounts = reader.byte();

    const std::size_t keyCount = reader.compact();
    // Each key takes 32 bytes, so a count the input cannot hold fails before any allocation.
    for (std::size_t i = 0; i < keyCount; ++i)
        message.accountKeys.push_back(reader.take(kPublicKeySize));
    const auto& h = message.header;
    if (h.numRequiredSignatures == 0 || h.numRequiredSignatures > keyCount ||
        h.numReadonlySignedAccounts >= h.numRequiredSignatures ||
        h.numReadonlyUnsignedAccounts > keyCount - h.numRequiredSignatures)
        throw CryptoError("the Solana message header does not fit its account keys");
    message.recentBlockhash = reader.take(kBlockhashSize);

    const std::size_t instructionCount = reader.compact();
    for (std::size_t i = 0; i < instructionCount; ++i) {
        CompiledInstruction instruction;
        instruction.programIdIndex = reader.byte();
        instruction.accountIndexes = reader.compactBytes();
        instruction.data = reader.compactBytes();
        message.instructions.push_back(std::move(instruction));
    }
    if (message.version == MessageVersion::v0) {
        const std::size_t lookupCount = reader.compact();
        for (std::size_t i = 0; i < lookupCount; ++i) {
            AddressTableLookup lookup;
            lookup.accountKey = reader.take(kPublicKeySize);
            lookup.writableIndexes = reader.compactBytes();
            lookup.readonlyIndexes = reader.compactBytes();
            message.addressTableLookups.push_back(std::move(lookup));
        }
    }
    const std::size_t total = message.accountCount();
    if (total > kMaxAccounts)
        throw CryptoError("the Solana message names more than 256 accounts");
    for (const auto& instruction : message.instructions) {
        if (instruction.programIdIndex >= total ||
            std::any_of(instruction.accountIndexes.begin(), instruction.accountIndexes.end(),
                        [&](std::uint8_t index) { return index >= total; }))
            throw CryptoError("a Solana instruction names an account the message does not have");
    }
    return message;
}

} // namespace

void appendCompactU16(Bytes& out, std::size_t value) {
    if (value > std::numeric_limits<std::uint16_t>::max())
        throw CryptoError("a Solana length above 65535");
    do {
        std::uint8_t byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.push_back(byte);
    } while (value);
}

std::uint16_t readCompactU16(ByteView in, std::size_t& offset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        if (offset >= in.size())
            throw CryptoError("the Solana message ends inside a length");
        const std::uint8_t byte = in[offset++];
        // The third byte carries the last two bits only.
        if (i == 2 && byte > 0x03)
            throw CryptoError("a Solana length above 65535");
        value |= static_cast<std::uint32_t>(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80)) {
            if (i > 0 && byte == 0)
                throw CryptoError("a Solana length in a longer form than it needs");
            return static_cast<std::uint16_t>(value);
        }
    }
    throw CryptoError("a Solana length above 65535");
}

std::size_t Message::accountCount() const {
    std::size_t count = accountKeys.size();
    for (const auto& lookup : addressTableLookups)
        count += lookup.writableIndexes.size() + lookup.readonlyIndexes.size();
    return count;
}

bool Message::isSigner(std::size_t index) const {
    return index < header.numRequiredSignatures;
}

bool Message::isWritable(std::size_t index) const {
    const std::size_t keys = accountKeys.size();
    if (index < header.numRequiredSignatures)
        return index < std::size_t(header.numRequiredSignatures - header.numReadonlySignedAccounts);
    if (index < keys)
        return index < keys - header.numReadonlyUnsignedAccounts;
    std::size_t writableLoaded = 0;
    for (const auto& lookup : addressTableLookups)
        writableLoaded += lookup.writableIndexes.size();
    return index < keys + writableLoaded;
}

Message compileMessage(ByteView feePayer, std::span<const Instruction> instructions, ByteView recentBlockhash,
                       MessageVersion version) {
    requireKey(feePayer, "the fee payer");
    if (recentBlockhash.size() != kBlockhashSize)
        throw CryptoError("a Solana blockhash has 32 bytes");

    std::vector<AccountMeta> metas;
    auto note = [&](ByteView key, bool isSigner, bool isWritable) {
        auto it = std::find_if(metas.begin(), metas.end(), [&](const AccountMeta& meta) {
            return std::equal(meta.publicKey.begin(), meta.publicKey.end(), key.begin(), key.end());
        });
        if (it == metas.end()) {
            metas.push_back({Bytes(key.begin(), key.end()), isSigner, isWritable});
            return;
        }
        it->isSigner = it->isSigner || isSigner;
        it->isWritable = it->isWritable || isWritable;
    };
    note(feePayer, true, true);
    for (const auto& instruction : instructions) {
        // The program before its accounts: the order other encoders give, so that our bytes are theirs.
        requireKey(instruction.programId, "a program id");
        note(instruction.programId, false, false);
        for (const auto& account : instruction.accounts) {
            requireKey(account.publicKey, "an instruction account");
            note(account.publicKey, account.isSigner, account.isWritable);
        }
    }
    if (metas.size() > kMaxAccounts)
        throw CryptoError("a Solana message holds at most 256 accounts");
    std::stable_partition(metas.begin(), metas.end(), [](const AccountMeta& m) { return m.isSigner; });
    const auto signers = static_cast<std::size_t>(
        std::count_if(metas.begin(), metas.end(), [](const AccountMeta& m) { return m.isSigner; }));
    const auto firstUnsigned = metas.begin() + static_cast<std::ptrdiff_t>(signers);
    std::stable_partition(metas.begin(), firstUnsigned, [](const AccountMeta& m) { return m.isWritable; });
    std::stable_partition(firstUnsigned, metas.end(), [](const AccountMeta& m) { return m.isWritable; });

    Message message;
    message.version = version;
    message.recentBlockhash.assign(recentBlockhash.begin(), recentBlockhash.end());
    for (const auto& meta : metas) {
        if (meta.isSigner) {
            ++message.header.numRequiredSignatures;
            message.header.numReadonlySignedAccounts += meta.isWritable ? 0 : 1;
        } else if (!meta.isWritable) {
            ++message.header.numReadonlyUnsignedAccounts;
        }
        message.accountKeys.push_back(meta.publicKey);
    }
    auto indexOf = [&](const Bytes& key) {
        return static_cast<std::uint8_t>(
            std::find(message.accountKeys.begin(), message.accountKeys.end(), key) -
            message.accountKeys.begin());
    };
    for (const auto& instruction : instructions) {
        CompiledInstruction compiled;
        compiled.programIdIndex = indexOf(instruction.programId);
        for (const auto& account : instruction.accounts)
            compiled.accountIndexes.push_back(indexOf(account.publicKey));
        compiled.data = instruction.data;
        message.instructions.push_back(std::move(compiled));
    }
    return message;
}

Bytes serializeMessage(const Message& message) {
    if (message.recentBlockhash.size() != kBlockhashSize)
        throw CryptoError("a Solana blockhash has 32 bytes");
    if (message.version == MessageVersion::legacy && !message.addressTableLookups.empty())
        throw CryptoError("a legacy Solana message has no lookup tables");
    Bytes out;
    if (message.version == MessageVersion::v0)
        out.push_back(kVersionPrefix);
    out.push_back(message.header.numRequiredSignatures);
    out.push_back(message.header.numReadonlySignedAccounts);
    out.push_back(message.header.numReadonlyUnsignedAccounts);
    appendCompactU16(out, message.accountKeys.size());
    for (const auto& key : message.accountKeys) {
        requireKey(key, "an account key");
        appendBytes(out, key);
    }
    appendBytes(out, message.recentBlockhash);
    appendCompactU16(out, message.instructions.size());
    for (const auto& instruction : message.instructions) {
        out.push_back(instruction.programIdIndex);
        appendCompactBytes(out, instruction.accountIndexes);
        appendCompactBytes(out, instruction.data);
    }
    if (message.version == MessageVersion::v0) {
        appendCompactU16(out, message.addressTableLookups.size());
        for (const auto& lookup : message.addressTableLookups) {
            requireKey(lookup.accountKey, "a lookup table");
            appendBytes(out, lookup.accountKey);
            appendCompactBytes(out, lookup.writableIndexes);
            appendCompactBytes(out, lookup.readonlyIndexes);
        }
    }
    return out;
}

Message deserializeMessage(ByteView bytes) {
    Reader reader(bytes);
    Message message = readMessage(reader);
    if (!reader.atEnd())
        throw CryptoError("bytes follow the Solana message");
    return message;
}

Bytes serializeTransaction(const Transaction& transaction) {
    if (transaction.signatures.size() != transaction.message.header.numRequiredSignatures)
        throw CryptoError("a Solana transaction carries one signature per required signer");
    Bytes out;
    appendCompactU16(out, transaction.signatures.size());
    for (const auto& signature : transaction.signatures) {
        if (signature.size() != kSignatureSize)
            throw CryptoError("a Solana signature has 64 bytes");
        appendBytes(out, signature);
    }
    appendBytes(out, serializeMessage(transaction.message));
    return out;
}

Transaction deserializeTransaction(ByteView bytes) {
    Reader reader(bytes);
    Transaction transaction;
    const std::size_t count = reader.compact();
    for (std::size_t i = 0; i < count; ++i)
        transaction.signatures.push_back(reader.take(kSignatureSize));
    transaction.message = readMessage(reader);
    if (!reader.atEnd())
        throw CryptoError("bytes follow the Solana transaction");
    if (count != transaction.message.header.numRequiredSignatures)
        throw CryptoError("the Solana transaction's signatures do not match its signers");
    return transaction;
}

Transaction signMessageWith(const Message& message, ByteView secret32) {
    const Bytes publicKey = publicKeyOf(secret32);
    const auto required =
        std::min<std::size_t>(message.header.numRequiredSignatures, message.accountKeys.size());
    const auto end = message.accountKeys.begin() + static_cast<std::ptrdiff_t>(required);
    const auto it = std::find(message.accountKeys.begin(), end, publicKey);
    if (it == end)
        throw CryptoError("the key is not a signer of this Solana message");
    Transaction transaction;
    transaction.message = message;
    transaction.signatures.assign(message.header.numRequiredSignatures, Bytes(kSignatureSize, 0));
    transaction.signatures[static_cast<std::size_t>(it - message.accountKeys.begin())] =
        qvcommon::ed25519::sign(secret32, serializeMessage(message));
    return transaction;
}

} // namespace qv::solanachain
