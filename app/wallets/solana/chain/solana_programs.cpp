#include "wallets/solana/chain/solana_programs.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "wallets/solana/chain/solana_keys.h"

#include <openssl/bn.h>

#include <memory>

namespace qv::solanachain {

using qvcommon::CryptoError;

namespace {

constexpr std::size_t kMaxSeeds = 16;
constexpr std::size_t kMaxSeedSize = 32;
constexpr std::string_view kPdaMarker = "ProgramDerivedAddress";

using BigNum = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
using BnContext = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

BigNum newBn() {
    BigNum bn(BN_new(), BN_free);
    if (!bn)
        throw CryptoError("out of memory");
    return bn;
}

void check(int ok) {
    if (ok != 1)
        throw CryptoError("big-number arithmetic failed");
}

void requireKey(ByteView key, const char* what) {
    if (key.size() != kPublicKeySize)
        throw CryptoError(std::string(what) + " is not a 32-byte key");
}

Bytes copy(ByteView bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace

Bytes programKey(std::string_view base58Id) {
    auto key = parseAddress(base58Id);
    if (!key)
        throw CryptoError("not a program id");
    return *key;
}

bool isOnCurve(ByteView key32) {
    requireKey(key32, "a curve point");
    // y is the little-endian number without the sign bit, taken modulo p; the point exists when
    // (y² − 1) / (d·y² + 1) is a square modulo p = 2^255 − 19, d = −121665 / 121666.
    std::uint8_t bigEndian[32];
    for (std::size_t i = 0; i < 32; ++i)
        bigEndian[i] = key32[31 - i];
    bigEndian[0] &= 0x7f;
    BnContext ctx(BN_CTX_new(), BN_CTX_free);
    if (!ctx)
        throw CryptoError("out of memory");
    BigNum p = newBn(), y = newBn(), t = newBn(), u = newBn(), v = newBn(), d = newBn(), e = newBn();
    check(BN_set_word(p.get(), 1));
    check(BN_lshift(p.get(), p.get(), 255));
    check(BN_sub_word(p.get(), 19));
    if (!BN_bin2bn(bigEndian, 32, y.get()))
        throw CryptoError("big-number arithmetic failed");
    check(BN_nnmod(y.get(), y.get(), p.get(), ctx.get()));
    // d
    check(BN_set_word(t.get(), 121666));
    if (!BN_mod_inverse(d.get(), t.get(), p.get(), ctx.get()))
        throw CryptoError("big-number arithmetic failed");
    check(BN_set_word(t.get(), 121665));
    check(BN_mod_mul(d.get(), d.get(), t.get(), p.get(), ctx.get()));
    check(BN_sub(d.get(), p.get(), d.get()));
    // u = y² − 1, v = d·y² + 1
    check(BN_mod_sqr(t.get(), y.get(), p.get(), ctx.get()));
    check(BN_copy(u.get(), t.get()) ? 1 : 0);
    check(BN_add(u.get(), u.get(), p.get()));
    check(BN_sub_word(u.get(), 1));
    check(BN_nnmod(u.get(), u.get(), p.get(), ctx.get()));
    check(BN_mod_mul(v.get(), d.get(), t.get(), p.get(), ctx.get()));
    check(BN_add_word(v.get(), 1));
    check(BN_nnmod(v.get(), v.get(), p.get(), ctx.get()));
    if (BN_is_zero(v.get()))
        return false;
    // Euler's criterion on u·v⁻¹: 0 or 1 is a square, p − 1 is not.
    if (!BN_mod_inverse(t.get(), v.get(), p.get(), ctx.get()))
        throw CryptoError("big-number arithmetic failed");
    check(BN_mod_mul(t.get(), u.get(), t.get(), p.get(), ctx.get()));
    check(BN_copy(e.get(), p.get()) ? 1 : 0);
    check(BN_sub_word(e.get(), 1));
    check(BN_rshift1(e.get(), e.get()));
    check(BN_mod_exp(t.get(), t.get(), e.get(), p.get(), ctx.get()));
    return BN_is_zero(t.get()) || BN_is_one(t.get());
}

std::optional<Bytes> createProgramAddress(std::span<const Bytes> seeds, ByteView programId) {
    requireKey(programId, "a program id");
    if (seeds.size() > kMaxSeeds)
        throw CryptoError("a derived address takes at most 16 seeds");
    Bytes preimage;
    for (const auto& seed : seeds) {
        if (seed.size() > kMaxSeedSize)
            throw CryptoError("a seed of a derived address has at most 32 bytes");
        preimage.insert(preimage.end(), seed.begin(), seed.end());
    }
    preimage.insert(preimage.end(), programId.begin(), programId.end());
    preimage.insert(preimage.end(), kPdaMarker.begin(), kPdaMarker.end());
    const auto hash = qvcommon::sha256(preimage);
    Bytes address(hash.begin(), hash.end());
    if (isOnCurve(address))
        return std::nullopt;
    return address;
}

std::pair<Bytes, std::uint8_t> findProgramAddress(std::span<const Bytes> seeds, ByteView programId) {
    if (seeds.size() >= kMaxSeeds)
        throw CryptoError("a derived address takes at most 16 seeds");
    std::vector<Bytes> withBump(seeds.begin(), seeds.end());
    withBump.push_back(Bytes{0});
    for (int bump = 255; bump >= 0; --bump) {
        withBump.back()[0] = static_cast<std::uint8_t>(bump);
        if (auto address = createProgramAddress(withBump, programId))
            return {std::move(*address), static_cast<std::uint8_t>(bump)};
    }
    throw CryptoError("no derived address off the curve for these seeds");
}

Bytes associatedTokenAddress(ByteView owner, ByteView mint, ByteView tokenProgram) {
    requireKey(owner, "the owner");
    requireKey(mint, "the mint");
    requireKey(tokenProgram, "the token program");
    if (!isOnCurve(owner))
        throw CryptoError("Public key address is not valid on the curve.");
    const Bytes seeds[] = {copy(owner), copy(tokenProgram), copy(mint)};
    return findProgramAddress(seeds, programKey(kAssociatedTokenProgram)).first;
}

Bytes metadataAddress(ByteView mint) {
    requireKey(mint, "the mint");
    const Bytes program = programKey(kTokenMetadataProgram);
    const Bytes seeds[] = {qvcommon::toBytes("metadata"), program, copy(mint)};
    return findProgramAddress(seeds, program).first;
}

std::uint64_t baseUnitsToU64(std::string_view decimalDigits) {
    if (decimalDigits.empty())
        throw CryptoError("an amount has at least one digit");
    std::uint64_t value = 0;
    for (char c : decimalDigits) {
        if (c < '0' || c > '9')
            throw CryptoError("an amount is written in decimal digits only");
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            throw CryptoError("the amount is above what a token transfer can carry (2^64 - 1 base units)");
        value = value * 10 + digit;
    }
    return value;
}

namespace {

void appendU64(Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

Instruction systemTransfer(ByteView from, ByteView to, std::uint64_t lamports) {
    Bytes data{2, 0, 0, 0};
    appendU64(data, lamports);
    return {programKey(kSystemProgram), {{copy(from), true, true}, {copy(to), false, true}}, std::move(data)};
}

Instruction createAssociatedTokenAccountIdempotent(ByteView payer, ByteView account, ByteView owner,
                                                   ByteView mint, ByteView tokenProgram) {
    return {programKey(kAssociatedTokenProgram),
            {{copy(payer), true, true},
             {copy(account), false, true},
             {copy(owner), false, false},
             {copy(mint), false, false},
             {programKey(kSystemProgram), false, false},
             {copy(tokenProgram), false, false}},
            {1}};
}

Instruction transferChecked(ByteView tokenProgram, ByteView source, ByteView mint, ByteView destination,
                            ByteView owner, std::uint64_t amount, std::uint8_t decimals) {
    Bytes data{12};
    appendU64(data, amount);
    data.push_back(decimals);
    return {copy(tokenProgram),
            {{copy(source), false, true},
             {copy(mint), false, false},
             {copy(destination), false, true},
             {copy(owner), true, false}},
            std::move(data)};
}

Instruction closeAccount(ByteView tokenProgram, ByteView account, ByteView destination, ByteView owner) {
    return {copy(tokenProgram),
            {{copy(account), false, true}, {copy(destination), false, true}, {copy(owner), true, false}},
            {9}};
}

} // namespace qv::solanachain
