#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace {

using namespace qv::solanachain;
using qvcommon::CryptoError;
using qvcommon::fromHex;
using qvcommon::toHex;

Bytes key(std::string_view base58) {
    return *parseAddress(base58);
}

constexpr std::string_view kUsdcMint = "EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v";
constexpr std::string_view kAbandonWallet = "HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk";
constexpr std::string_view kLegalWallet = "DTyAc5DDoqLQCPFjJe8jMv6S1CKbJ1sBRh5D22D12vAa";

// Derived by scripts/gen-solana-key-fixtures with an Ed25519 and SHA-256 implementation other than ours.
TEST(SolanaPrograms, AssociatedTokenAndMetadataAddresses) {
    struct Case {
        std::string_view owner, program, account;
        std::uint8_t bump;
    };
    const Case cases[] = {
        {kAbandonWallet, kTokenProgram, "5N3f1tj9v1vc5TUZ8S7mCAnVmjVKrfnzXWhxLaxyZAgt", 254},
        {kAbandonWallet, kToken2022Program, "52DxsD9Yt7q6329gb9yCZwVL5tTXrjKRh2h9Ce4BqSKb", 254},
        // Bumps 255 to 253 land on the curve here.
        {kLegalWallet, kTokenProgram, "4BtAikZaxUKLj9JudwXaY8bBChXANohxxqQtESd7vHvC", 252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account));
        EXPECT_EQ(encodeAddress(associatedTokenAddress(key(c.owner), key(kUsdcMint), key(c.program))),
                  c.account);
        const Bytes seeds[] = {key(c.owner), key(c.program), key(kUsdcMint)};
        EXPECT_EQ(findProgramAddress(seeds, key(kAssociatedTokenProgram)).second, c.bump);
    }
    EXPECT_EQ(encodeAddress(metadataAddress(key(kUsdcMint))), "5x38Kp4hvdomTCnCrAny4UtMUt5rQBdB6px2K1Ui45Wq");
}

TEST(SolanaPrograms, DerivationRefusesAnOwnerOffTheCurveAndOversizedSeeds) {
    const Bytes derived = key("5N3f1tj9v1vc5TUZ8S7mCAnVmjVKrfnzXWhxLaxyZAgt");
    try {
        (void)associatedTokenAddress(derived, key(kUsdcMint), key(kTokenProgram));
        ADD_FAILURE() << "an owner off the curve was accepted";
    } catch (const CryptoError& e) {
        EXPECT_STREQ(e.what(), "Public key address is not valid on the curve.");
    }
    const Bytes program = key(kAssociatedTokenProgram);
    EXPECT_THROW((void)createProgramAddress(std::vector<Bytes>(17, Bytes{1}), program), CryptoError);
    EXPECT_THROW((void)createProgramAddress(std::vector<Bytes>{Bytes(33, 1)}, program), CryptoError);
    EXPECT_THROW((void)findProgramAddress(std::vector<Bytes>(16, Bytes{1}), program), CryptoError)
        << "no room for the bump";
    EXPECT_NO_THROW((void)createProgramAddress(std::vector<Bytes>(16, Bytes(32, 1)), program));
}

TEST(SolanaPrograms, CurveMembershipIsDecompressionNotSubgroupMembership) {
    // SHA-256 of "corvane 0" … "corvane 11", with the verdict of scripts/gen-solana-key-fixtures.
    struct Case {
        const char* hex;
        bool onCurve;
    };
    const Case cases[] = {
        {"d3340a543fae4b5e5b77fed6b6a5b96a8ad6b152cd1b906b6644a9bef50514a0", true},
        {"920c95eb982e7ceb5fa044c82e3dd72620823d1b799e34fd1f33d83594cff823", false},
        {"23ff61383ef380cb3c66d61c31cf3e21af0cbf34b6c6e994088a0a62f8fae5bc", false},
        {"f3b1dc7251cbe8f603945babada944982ab9cc8fa7a4adba12bd74aafd715325", false},
        {"11ff468fe2d7ff99be9423724416ea0a15510883c725252d20597464806aa70b", false},
        {"482622011594805630bd53259de4d9e6cbc434a3047e0a91b3ed63bb4360b85a", true},
        {"01777b52ecbf172e80736181401e852c10c09471aa45a82ea53ead5088edccd7", false},
        {"325357cebeb1f5d7135d6b8759269f69cab22cf1ab69cd366c04ff4e4411c417", false},
        {"78ee1562f3378e8526ebe2b49b901eed4171b9d9c8ea9067276b41ea6d411c33", false},
        {"b2e8dda98a3eab6ae55be4b4cd229141162619d922e6b6964ff25908fe10b2b7", true},
        {"b55030a5fd337265b251e6b0b1f0ece2390e54cb0ed5eff5c2c647f1646bbeeb", false},
        {"f89deeba4505694fd2cc76b2ce97398423a12932c38d2d6b7afc28fa93cd17c4", false},
    };
    ASSERT_GE(sodium_init(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes point = fromHex(c.hex);
        EXPECT_EQ(isOnCurve(point), c.onCurve);
        // These on-curve points lie outside the prime-order subgroup, which libsodium's point check
        // demands: it would wrongly take them for derived addresses.
        if (c.onCurve) {
            EXPECT_EQ(crypto_core_ed25519_is_valid_point(point.data()), 0);
        }
    }
    for (auto wallet : {kAbandonWallet, kLegalWallet})
        EXPECT_TRUE(isOnCurve(key(wallet)));
    EXPECT_TRUE(isOnCurve(key(kSystemProgram))) << "y = 0 is a point";
    EXPECT_TRUE(isOnCurve(key(kTokenProgram))) << "a program id made from a key pair";
    EXPECT_FALSE(isOnCurve(key("5N3f1tj9v1vc5TUZ8S7mCAnVmjVKrfnzXWhxLaxyZAgt"))) << "a derived address";
}

TEST(SolanaPrograms, AmountsAbove64BitsAreRefusedNotWrapped) {
    EXPECT_EQ(baseUnitsToU64("0"), 0u);
    EXPECT_EQ(baseUnitsToU64("18446744073709551615"), UINT64_MAX);
    for (const char* bad :
         {"18446744073709551616", "100000000000000000000", "", "-1", "1.5", " 1", "1e3", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)baseUnitsToU64(bad), CryptoError);
    }
}

TEST(SolanaPrograms, InstructionsCarryTheProgramsBytesAndAccountRoles) {
    const Bytes wallet = key(kAbandonWallet), other = key(kLegalWallet), mint = key(kUsdcMint),
                token = key(kTokenProgram);
    const Bytes source = associatedTokenAddress(wallet, mint, token);
    const Bytes destination = associatedTokenAddress(other, mint, token);

    const Instruction transfer = transferChecked(token, source, mint, destination, wallet, 1, 0);
    EXPECT_EQ(toHex(transfer.data), "0c010000000000000000");
    EXPECT_EQ(toHex(transferChecked(token, source, mint, destination, wallet, 0x0102030405060708ull, 6).data),
              "0c080706050403020106");
    EXPECT_EQ(toHex(systemTransfer(wallet, other, 1'000'000'000).data), "0200000000ca9a3b00000000");
    EXPECT_EQ(closeAccount(token, source, wallet, wallet).data, Bytes{9});

    const Instruction create =
        createAssociatedTokenAccountIdempotent(wallet, destination, other, mint, token);
    EXPECT_EQ(create.data, Bytes{1});
    EXPECT_EQ(create.programId, key(kAssociatedTokenProgram));
    // The SPL send to a fresh address, compiled: who signs and who is written.
    const Instruction instructions[] = {create, transfer};
    const Message message = compileMessage(wallet, instructions, Bytes(32, 5), MessageVersion::legacy);
    const std::vector<Bytes> keys{wallet, destination,         source, key(kAssociatedTokenProgram), other,
                                  mint,   key(kSystemProgram), token};
    EXPECT_EQ(message.accountKeys, keys);
    EXPECT_EQ(message.header, (MessageHeader{1, 0, 5}));
    EXPECT_EQ(message.instructions[0], (CompiledInstruction{3, {0, 1, 4, 5, 6, 7}, {1}}));
    EXPECT_EQ(message.instructions[1], (CompiledInstruction{7, {2, 5, 1, 0}, transfer.data}));
}

} // namespace
