#include "wallets/solana/chain/solana_accounts.h"
#include "wallets/solana/chain/solana_programs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::solanachain;
using qvcommon::CryptoError;

void u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void u64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void append(Bytes& out, const Bytes& b) {
    out.insert(out.end(), b.begin(), b.end());
}
void text(Bytes& out, std::string_view s) {
    u32(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

const Bytes kMint(32, 0x11), kOwner(32, 0x22), kDelegate(32, 0x33), kAuthority(32, 0x44);

// A frozen wrapped-SOL account with a delegate and no close authority, in the token program's layout.
Bytes tokenAccountBytes() {
    Bytes out;
    append(out, kMint);
    append(out, kOwner);
    u64(out, 0xfedcba9876543210ull);
    u32(out, 1);
    append(out, kDelegate);
    out.push_back(2);
    u32(out, 1);
    u64(out, 2'039'280);
    u64(out, 5);
    u32(out, 0);
    append(out, Bytes(32, 0));
    return out;
}

Bytes mintBytes() {
    Bytes out;
    u32(out, 0);
    append(out, Bytes(32, 0));
    u64(out, 1);
    out.push_back(0);
    out.push_back(1);
    u32(out, 1);
    append(out, kAuthority);
    return out;
}

TEST(SolanaAccounts, TokenAccountsReadTheirLayoutAndIgnoreExtensions) {
    Bytes data = tokenAccountBytes();
    ASSERT_EQ(data.size(), kTokenAccountSize);
    for (const Bytes& form : {data, [&] {
                                  Bytes extended = data;
                                  extended.insert(extended.end(), {2, 7, 0, 4, 0, 1, 2, 3, 4}); // Token-2022
                                  return extended;
                              }()}) {
        const TokenAccount account = decodeTokenAccount(form);
        EXPECT_EQ(account.mint, kMint);
        EXPECT_EQ(account.owner, kOwner);
        EXPECT_EQ(account.amount, 0xfedcba9876543210ull);
        EXPECT_EQ(account.delegate, kDelegate);
        EXPECT_EQ(account.state, 2);
        EXPECT_EQ(account.nativeReserve, 2'039'280u);
        EXPECT_EQ(account.delegatedAmount, 5u);
        EXPECT_FALSE(account.closeAuthority.has_value());
    }
    const Mint mint = decodeMint(mintBytes());
    EXPECT_FALSE(mint.mintAuthority.has_value());
    EXPECT_EQ(mint.supply, 1u);
    EXPECT_EQ(mint.decimals, 0);
    EXPECT_TRUE(mint.isInitialized);
    EXPECT_EQ(mint.freezeAuthority, kAuthority);
}

TEST(SolanaAccounts, ShortDataAndUnknownTagsAreRefused) {
    const Bytes account = tokenAccountBytes(), mint = mintBytes();
    for (std::size_t n = 0; n < account.size(); ++n)
        EXPECT_THROW((void)decodeTokenAccount(qvcommon::ByteView(account).first(n)), CryptoError) << n;
    for (std::size_t n = 0; n < mint.size(); ++n)
        EXPECT_THROW((void)decodeMint(qvcommon::ByteView(mint).first(n)), CryptoError) << n;
    struct Case {
        const char* what;
        bool isMint;
        std::size_t offset;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"delegate tag 2", false, 72, 2},
        {"delegate tag with a high byte", false, 75, 1},
        {"state 3", false, 108, 3},
        {"native tag 2", false, 109, 2},
        {"close authority tag 2", false, 129, 2},
        {"mint authority tag 2", true, 0, 2},
        {"initialised flag 2", true, 45, 2},
        {"freeze authority tag 9", true, 46, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = c.isMint ? mint : account;
        bad.at(c.offset) = c.value;
        if (c.isMint)
            EXPECT_THROW((void)decodeMint(bad), CryptoError);
        else
            EXPECT_THROW((void)decodeTokenAccount(bad), CryptoError);
    }
}

TEST(SolanaAccounts, MetadataTextsAreLengthCheckedAndCleaned) {
    Bytes data{4};
    append(data, kAuthority);
    append(data, kMint);
    text(data, std::string("Corvane Pass #7") + std::string(17, '\0'));
    text(data, std::string("$CVP") + std::string(6, '\0'));
    text(data, std::string(" ipfs://bafy/7.json ") + std::string(180, '\0'));
    data.insert(data.end(), {0xf4, 0x01, 0, 0}); // what follows the uri is not read
    const TokenMetadata metadata = decodeTokenMetadata(data);
    EXPECT_EQ(metadata.updateAuthority, kAuthority);
    EXPECT_EQ(metadata.mint, kMint);
    EXPECT_EQ(metadata.name.size(), 32u);
    EXPECT_EQ(metadataText(metadata.name), "Corvane Pass #7");
    EXPECT_EQ(metadataText(metadata.symbol), "$CVP");
    EXPECT_EQ(cleanSymbol(metadata.symbol), "CVP");
    EXPECT_EQ(metadataText(metadata.uri), "ipfs://bafy/7.json");

    // A length reaching past the data, including the largest one, fails without reading on.
    Bytes huge{4};
    append(huge, kAuthority);
    append(huge, kMint);
    u32(huge, 0xffffffffu);
    huge.push_back('x');
    EXPECT_THROW((void)decodeTokenMetadata(huge), CryptoError);
    for (std::size_t n = 0; n < 1 + 64 + 4 * 3; ++n)
        EXPECT_THROW((void)decodeTokenMetadata(qvcommon::ByteView(data).first(n)), CryptoError) << n;
}

TEST(SolanaAccounts, SymbolAndTextCleaning) {
    struct Case {
        std::string stored, text, symbol;
    };
    const Case cases[] = {
        {"USDC", "USDC", "USDC"},
        {std::string("$WIF\0\0", 6), "$WIF", "WIF"},
        {"$$X", "$$X", "$X"},
        {std::string("\0 A\0B \0", 7), "AB", " AB "},
        {std::string("\0\0\0", 3), "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(metadataText(c.stored), c.text);
        EXPECT_EQ(cleanSymbol(c.stored), c.symbol);
    }
}

} // namespace
