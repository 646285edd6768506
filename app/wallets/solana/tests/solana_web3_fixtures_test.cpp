// Our codec against the bytes npm @solana/web3.js and @solana/spl-token make for the same keys, amounts and
// blockhash (scripts/gen-solana-web3-fixtures writes the table).
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_message.h"
#include "wallets/solana/chain/solana_programs.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

#include "solana_web3_fixtures.inc"

using namespace qv::solanachain;
using qvcommon::fromHex;
using qvcommon::toHex;

Bytes key(std::string_view base58) {
    return *parseAddress(base58);
}

struct Built {
    std::vector<Instruction> instructions;
    MessageVersion version;
};

std::map<std::string, Built> ourTransactions() {
    const Bytes wallet = key(kFixtureWalletAddress);
    const Bytes destination = key(kFixtureDestination);
    const Bytes mint = key(kFixtureMint);
    std::map<std::string, Built> out;
    const Instruction sol = systemTransfer(wallet, destination, 123456789);
    out["solTransferV0"] = {{sol}, MessageVersion::v0};
    out["solTransferLegacy"] = {{sol}, MessageVersion::legacy};
    for (const auto& [name, program] : {std::pair{std::string("token"), kTokenProgram},
                                        std::pair{std::string("token2022"), kToken2022Program}}) {
        const Bytes programId = programKey(program);
        const Bytes source = associatedTokenAddress(wallet, mint, programId);
        const Bytes target = associatedTokenAddress(destination, mint, programId);
        const Instruction transfer = transferChecked(programId, source, mint, target, wallet, 2500000, 6);
        out[name + "TransferToNewAccount"] = {
            {createAssociatedTokenAccountIdempotent(wallet, target, destination, mint, programId), transfer},
            MessageVersion::legacy};
        out[name + "TransferToExistingAccount"] = {{transfer}, MessageVersion::legacy};
    }
    const Bytes token = programKey(kTokenProgram);
    const Bytes source = associatedTokenAddress(wallet, mint, token);
    out["nftTransferAndClose"] = {
        {transferChecked(token, source, mint, associatedTokenAddress(destination, mint, token), wallet, 1, 0),
         closeAccount(token, source, wallet, wallet)},
        MessageVersion::legacy};
    return out;
}

TEST(SolanaWeb3Fixtures, KeysAndDerivedAddressesAgree) {
    const auto secret = secretFromPrivateKeyText(kFixtureAbandonKeypair);
    EXPECT_EQ(encodeAddress(publicKeyOf(secret)), kFixtureAbandonAddress);
    EXPECT_EQ(keypairText(secret), kFixtureAbandonKeypair);
    const auto seed = fromHex(kFixtureWalletSeed);
    EXPECT_EQ(encodeAddress(publicKeyOf(seed)), kFixtureWalletAddress);

    const Bytes mint = key(kFixtureMint);
    const struct {
        std::string_view owner, program, account;
    } accounts[] = {
        {kFixtureWalletAddress, kTokenProgram, kFixtureWalletTokenAccount},
        {kFixtureWalletAddress, kToken2022Program, kFixtureWalletToken2022Account},
        {kFixtureDestination, kTokenProgram, kFixtureDestinationTokenAccount},
        {kFixtureDestination, kToken2022Program, kFixtureDestinationToken2022Account},
    };
    for (const auto& a : accounts)
        EXPECT_EQ(encodeAddress(associatedTokenAddress(key(a.owner), mint, programKey(a.program))),
                  a.account);
    EXPECT_EQ(encodeAddress(metadataAddress(mint)), kFixtureMetadataAccount);
}

TEST(SolanaWeb3Fixtures, MessagesAndSignedTransactionsAreByteForByteTheSame) {
    const auto ours = ourTransactions();
    const auto seed = fromHex(kFixtureWalletSeed);
    ASSERT_EQ(ours.size(), std::size(kWeb3Fixtures));
    for (const auto& fixture : kWeb3Fixtures) {
        SCOPED_TRACE(fixture.name);
        const auto found = ours.find(fixture.name);
        ASSERT_NE(found, ours.end());
        const Message message = compileMessage(key(kFixtureWalletAddress), found->second.instructions,
                                               key(kFixtureBlockhash), found->second.version);
        EXPECT_EQ(toHex(serializeMessage(message)), fixture.message);
        EXPECT_EQ(toHex(serializeTransaction(signMessageWith(message, seed))), fixture.transaction);
        // Their bytes read back into the same message.
        EXPECT_EQ(deserializeTransaction(fromHex(fixture.transaction)).message, message);
    }
}

} // namespace
