#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_message.h"

#include "qvcommon/ed25519.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::solanachain;
using qvcommon::CryptoError;
using qvcommon::fromHex;
using qvcommon::toHex;

Bytes key(const char* base58) {
    return *parseAddress(base58);
}

Bytes systemTransfer(std::uint64_t lamports) {
    Bytes data{2, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        data.push_back(static_cast<std::uint8_t>(lamports >> (8 * i)));
    return data;
}

// The SOL transfer shown in the chain's documentation of transactions, with its published signature.
constexpr const char* kDocPayer = "3z9vL1zjN6qyAFHhHQdWYRTFAcy69pJydkZmSFBKHg1R";
constexpr const char* kDocRecipient = "5snoUseZG8s8CDFHrXY2ZHaCrJYsW457piktDmhyb5Jd";
constexpr const char* kDocBlockhash = "DzfXchZJoLMG3cNftcf2sw7qatkkuwQf4xH15N5wkKAb";
constexpr const char* kDocSignature =
    "5LrcE2f6uvydKRquEJ8xp19heGxSvqsVbcqUeFoiWbXe8JNip7ftPQNTAVPyTK7ijVdpkzmKKaAQR7MWMmujAhXD";
constexpr const char* kDocMessageHex =
    "010001032c5b90b2420c89a8fc3b2fd615a89d1e544f5949e89e358fab88649f5bdb9c7448719371c9c7b4a32e16e36dbd1193"
    "126b703e6e0c3b78404969fac75e528c5e0000000000000000000000000000000000000000000000000000000000000000c111"
    "e9ae55678cea3e7b6af8eeb315247fbc190cb70c344b7e19665cf035ac8c01020200010c020000008096980000000000";
constexpr const char* kSystemProgram = "11111111111111111111111111111111";

Instruction docTransfer() {
    return {key(kSystemProgram),
            {{key(kDocPayer), true, true}, {key(kDocRecipient), false, true}},
            systemTransfer(10'000'000)};
}

TEST(SolanaMessage, CompactU16EncodingsAndRefusals) {
    struct Case {
        std::size_t value;
        const char* hex;
    };
    const Case cases[] = {{0, "00"},        {0x7f, "7f"},       {0x80, "8001"},    {0xff, "ff01"},
                          {0x3fff, "ff7f"}, {0x4000, "808001"}, {0xffff, "ffff03"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        Bytes out;
        appendCompactU16(out, c.value);
        EXPECT_EQ(toHex(out), c.hex);
        std::size_t offset = 0;
        EXPECT_EQ(readCompactU16(out, offset), c.value);
        EXPECT_EQ(offset, out.size());
    }
    Bytes out;
    EXPECT_THROW(appendCompactU16(out, 0x10000), CryptoError);
    // Truncated, non-minimal and overflowing encodings.
    for (const char* hex : {"", "80", "ff80", "8000", "808000", "ffff04", "ffffff"}) {
        SCOPED_TRACE(hex);
        const Bytes in = fromHex(hex);
        std::size_t offset = 0;
        EXPECT_THROW((void)readCompactU16(in, offset), CryptoError);
    }
}

TEST(SolanaMessage, ThePublishedTransferCompilesToTheSignedBytes) {
    const Instruction instructions[] = {docTransfer()};
    const Message message =
        compileMessage(key(kDocPayer), instructions, key(kDocBlockhash), MessageVersion::legacy);
    const Bytes bytes = serializeMessage(message);
    EXPECT_EQ(toHex(bytes), kDocMessageHex);
    const Bytes signature = qvcommon::base58Decode(kDocSignature);
    EXPECT_TRUE(qvcommon::ed25519::verify(key(kDocPayer), bytes, signature));

    const Transaction transaction{{signature}, message};
    const Bytes wire = serializeTransaction(transaction);
    EXPECT_EQ(toHex(wire), "01" + toHex(signature) + kDocMessageHex);
    const Transaction decoded = deserializeTransaction(wire);
    EXPECT_EQ(decoded.signatures, transaction.signatures);
    EXPECT_EQ(decoded.message, message);
    EXPECT_EQ(deserializeMessage(bytes), message);
}

TEST(SolanaMessage, AccountsAreOrderedBySignerAndWritableThenFirstUseProgramsBeforeTheirAccounts) {
    const Bytes payer(32, 0xa0), mint(32, 0xb0), from(32, 0xc0), to(32, 0xd0), owner(32, 0xe0),
        program(32, 0xf0), other(32, 0x90), blockhash(32, 0x11);
    // A read-only signer, a writable account first seen read-only, a program also passed as an account.
    const Instruction instructions[] = {
        {program,
         {{from, false, true}, {mint, false, false}, {to, false, false}, {owner, true, false}},
         {12, 1}},
        {other, {{to, false, true}, {program, false, false}, {payer, true, true}}, {9}},
    };
    const Message message = compileMessage(payer, instructions, blockhash, MessageVersion::v0);
    const std::vector<Bytes> expectedKeys{payer, owner, from, to, program, mint, other};
    EXPECT_EQ(message.accountKeys, expectedKeys);
    EXPECT_EQ(message.header, (MessageHeader{2, 1, 3}));
    ASSERT_EQ(message.instructions.size(), 2u);
    EXPECT_EQ(message.instructions[0], (CompiledInstruction{4, {2, 5, 3, 1}, {12, 1}}));
    EXPECT_EQ(message.instructions[1], (CompiledInstruction{6, {3, 4, 0}, {9}}));
    const bool writable[] = {true, false, true, true, false, false, false};
    for (std::size_t i = 0; i < expectedKeys.size(); ++i) {
        EXPECT_EQ(message.isWritable(i), writable[i]) << i;
        EXPECT_EQ(message.isSigner(i), i < 2) << i;
    }

    const Bytes bytes = serializeMessage(message);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.front(), kVersionPrefix);
    EXPECT_EQ(bytes.back(), 0) << "no lookup tables";
    EXPECT_EQ(deserializeMessage(bytes), message);
}

TEST(SolanaMessage, VersionZeroLookupsRoundTripAndCountTowardIndexes) {
    Message message;
    message.version = MessageVersion::v0;
    message.header = {1, 0, 1};
    message.accountKeys = {Bytes(32, 1), Bytes(32, 2)};
    message.recentBlockhash = Bytes(32, 3);
    message.addressTableLookups = {{Bytes(32, 4), {7, 9}, {1}}};
    // Index 4 is the table's read-only entry: the last of 2 static + 3 loaded accounts.
    message.instructions = {{1, {0, 2, 3, 4}, {1, 2, 3}}};
    const Bytes bytes = serializeMessage(message);
    EXPECT_EQ(deserializeMessage(bytes), message);
    EXPECT_TRUE(message.isWritable(2));
    EXPECT_TRUE(message.isWritable(3));
    EXPECT_FALSE(message.isWritable(4));

    message.instructions = {{1, {5}, {}}};
    EXPECT_THROW((void)deserializeMessage(serializeMessage(message)), CryptoError);
    message.version = MessageVersion::legacy;
    EXPECT_THROW((void)serializeMessage(message), CryptoError);
}

TEST(SolanaMessage, MalformedBytesAreRefused) {
    const Bytes good = fromHex(kDocMessageHex);
    // Every shorter prefix fails, none crashes.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW((void)deserializeMessage(qvcommon::ByteView(good).first(n)), CryptoError) << n;

    struct Case {
        const char* what;
        std::size_t offset; // byte to replace; SIZE_MAX appends
        std::uint8_t value;
    };
    const std::size_t instructionStart = 4 + 3 * 32 + 32 + 1;
    const Case cases[] = {
        {"a trailing byte", SIZE_MAX, 0},
        {"no required signer", 0, 0},
        {"more signers than keys", 0, 4},
        {"the fee payer read-only", 1, 1},
        {"more read-only keys than unsigned keys", 2, 3},
        {"a program index past the keys", instructionStart, 3},
        {"an account index past the keys", instructionStart + 3, 3},
        {"an instruction count past the end", instructionStart - 1, 2},
        {"a data length past the end", instructionStart + 4, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        if (c.offset == SIZE_MAX)
            bad.push_back(c.value);
        else
            bad.at(c.offset) = c.value;
        EXPECT_THROW((void)deserializeMessage(bad), CryptoError);
    }
    // Versions other than 0 are refused; so is a transaction whose signature count is wrong.
    Bytes v1 = good;
    v1.insert(v1.begin(), 0x81);
    EXPECT_THROW((void)deserializeMessage(v1), CryptoError);
    Bytes twoSignatures = fromHex("02");
    twoSignatures.insert(twoSignatures.end(), 128, 0);
    twoSignatures.insert(twoSignatures.end(), good.begin(), good.end());
    EXPECT_THROW((void)deserializeTransaction(twoSignatures), CryptoError);
}

TEST(SolanaMessage, SigningFillsTheSignersSlotOnly) {
    const SecureBytes secret = secretFromMnemonic(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about", "");
    const Bytes wallet = publicKeyOf(secret);
    const Bytes cosigner(32, 0x42);
    const Instruction instructions[] = {
        {key(kSystemProgram), {{cosigner, true, true}, {wallet, true, true}}, systemTransfer(5)}};
    const Message message = compileMessage(cosigner, instructions, Bytes(32, 7), MessageVersion::v0);
    const Transaction signed_ = signMessageWith(message, secret);
    ASSERT_EQ(signed_.signatures.size(), 2u);
    EXPECT_EQ(signed_.signatures[0], Bytes(64, 0));
    EXPECT_TRUE(qvcommon::ed25519::verify(wallet, serializeMessage(message), signed_.signatures[1]));
    EXPECT_EQ(deserializeTransaction(serializeTransaction(signed_)).signatures, signed_.signatures);

    const SecureBytes stranger = secretFromPrivateKeyText(std::string(64, '1'));
    EXPECT_THROW((void)signMessageWith(message, stranger), CryptoError);
}

} // namespace
