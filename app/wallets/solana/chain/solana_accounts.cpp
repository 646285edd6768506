#include "wallets/solana/chain/solana_accounts.h"

#include "wallets/solana/chain/byte_reader.h"
#include "wallets/solana/chain/solana_keys.h"

#include <algorithm>

namespace qv::solanachain {

using qvcommon::CryptoError;

namespace {

// The token programs' little-endian fields and options on top of the checked cursor.
class Reader : public ByteReader {
public:
    explicit Reader(ByteView in, const char* what)
        : ByteReader(in, std::string("the ") + what + " data is too short"), m_what(what) {}
    std::uint32_t u32() { return static_cast<std::uint32_t>(littleEndian(4)); }
    std::uint64_t u64() { return littleEndian(8); }
    Bytes key() { return take(kPublicKeySize); }
    // A 4-byte tag, then the value's bytes whether present or not.
    std::optional<Bytes> optionalKey() {
        const bool present = tag();
        Bytes value = key();
        return present ? std::optional<Bytes>(std::move(value)) : std::nullopt;
    }
    std::optional<std::uint64_t> optionalU64() {
        const bool present = tag();
        const std::uint64_t value = u64();
        return present ? std::optional<std::uint64_t>(value) : std::nullopt;
    }
    // A length-prefixed text; the length is checked against what is left before anything is copied.
    std::string text() {
        const Bytes bytes = take(u32());
        return std::string(bytes.begin(), bytes.end());
    }

private:
    bool tag() {
        const std::uint32_t t = u32();
        if (t > 1)
            throw CryptoError(std::string("the ") + m_what + " data has an unknown option tag");
        return t == 1;
    }
    const char* m_what;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

TokenAccount decodeTokenAccount(ByteView data) {
    Reader reader(data, "token account");
    TokenAccount account;
    account.mint = reader.key();
    account.owner = reader.key();
    account.amount = reader.u64();
    account.delegate = reader.optionalKey();
    account.state = reader.u8();
    if (account.state > 2)
        throw CryptoError("the token account data has an unknown state");
    account.nativeReserve = reader.optionalU64();
    account.delegatedAmount = reader.u64();
    account.closeAuthority = reader.optionalKey();
    return account;
}

Mint decodeMint(ByteView data) {
    Reader reader(data, "mint");
    Mint mint;
    mint.mintAuthority = reader.optionalKey();
    mint.supply = reader.u64();
    mint.decimals = reader.u8();
    const std::uint8_t initialized = reader.u8();
    if (initialized > 1)
        throw CryptoError("the mint data has an unknown initialised flag");
    mint.isInitialized = initialized == 1;
    mint.freezeAuthority = reader.optionalKey();
    return mint;
}

TokenMetadata decodeTokenMetadata(ByteView data) {
    Reader reader(data, "token metadata");
    (void)reader.u8(); // the account kind
    TokenMetadata metadata;
    metadata.updateAuthority = reader.key();
    metadata.mint = reader.key();
    metadata.name = reader.text();
    metadata.symbol = reader.text();
    metadata.uri = reader.text();
    return metadata;
}

std::string metadataText(std::string_view stored) {
    std::string text;
    std::copy_if(stored.begin(), stored.end(), std::back_inserter(text), [](char c) { return c != '\0'; });
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string cleanSymbol(std::string_view symbol) {
    if (!symbol.empty() && symbol.front() == '$')
        symbol.remove_prefix(1);
    std::string text;
    std::copy_if(symbol.begin(), symbol.end(), std::back_inserter(text), [](char c) { return c != '\0'; });
    return text;
}

} // namespace qv::solanachain
