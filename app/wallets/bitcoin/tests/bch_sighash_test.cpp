// Bitcoin Cash signatures over the fork-id hash, judged by an independent BCH virtual machine under
// node (tests/oracles/bch_verify.mjs); a regtest litecoind cannot check them.

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "bch_oracle.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qvcommon;
using namespace qv::btc;

struct Spend {
    std::uint64_t value;
    std::uint32_t hashType;
};

using Digest =
    std::function<Hash256(const SignatureHasher&, std::size_t, ByteView, std::uint64_t, std::uint32_t)>;

SecureBytes keyOf(std::size_t i) {
    SecureBytes key(32, 0);
    key[31] = static_cast<std::uint8_t>(i + 1);
    key[0] = 0x5a;
    return key;
}

// P2PKH inputs, one per spend, each signed over `digest` with its hash type.
nlohmann::json signedCase(const std::string& name, const std::vector<Spend>& spends, const Digest& digest) {
    Transaction tx;
    nlohmann::json spent = nlohmann::json::array();
    std::vector<Bytes> scripts;
    for (std::size_t i = 0; i < spends.size(); ++i) {
        TxInput in;
        in.prevTxid = Bytes(32, static_cast<std::uint8_t>(0x10 + i));
        in.prevIndex = static_cast<std::uint32_t>(i);
        in.sequence = i == 0 ? 1 : 0xFFFFFFFEu;
        tx.inputs.push_back(in);
        scripts.push_back(p2pkhScriptOfKey(secp256k1::publicKeyFromPrivate(keyOf(i))));
        spent.push_back({{"value", spends[i].value}, {"script", toHex(scripts.back())}});
    }
    tx.outputs.push_back({40000, p2pkhScriptOfKey(secp256k1::publicKeyFromPrivate(keyOf(20)))});
    tx.outputs.push_back({25000, p2pkhScriptOfKey(secp256k1::publicKeyFromPrivate(keyOf(21)))});
    tx.locktime = 840000;

    const Transaction unsigned_ = tx;
    const SignatureHasher hasher(unsigned_);
    for (std::size_t i = 0; i < spends.size(); ++i) {
        const Hash256 hash = digest(hasher, i, scripts[i], spends[i].value, spends[i].hashType);
        Bytes sig = secp256k1::signDer(keyOf(i), hash);
        sig.push_back(static_cast<std::uint8_t>(spends[i].hashType));
        const Bytes pub = secp256k1::publicKeyFromPrivate(keyOf(i));
        Bytes& script = tx.inputs[i].scriptSig;
        script.push_back(static_cast<std::uint8_t>(sig.size()));
        script.insert(script.end(), sig.begin(), sig.end());
        script.push_back(static_cast<std::uint8_t>(pub.size()));
        script.insert(script.end(), pub.begin(), pub.end());
    }
    return {{"name", name}, {"tx", toHex(tx.serialize())}, {"spent", spent}};
}

const Digest kForkId = [](const SignatureHasher& h, std::size_t i, ByteView script, std::uint64_t value,
                          std::uint32_t type) { return h.forkId(i, script, value, type); };

TEST(BchSighash, ForkIdSignaturesPassTheBchMachineAndFaultsDoNot) {
    const std::uint32_t all = kSighashAll | kSighashForkId;
    const std::uint32_t none = kSighashNone | kSighashForkId;
    const std::uint32_t single = kSighashSingle | kSighashForkId;
    nlohmann::json cases = nlohmann::json::array();
    cases.push_back(signedCase("all", {{50000, all}, {20000, all}}, kForkId));
    cases.push_back(
        signedCase("mixed", {{30000, all | kSighashAnyoneCanPay}, {30000, single}, {9000, none}}, kForkId));
    cases.push_back(signedCase("single-input", {{70000, all}}, kForkId));
    // A fault in the amount the hash commits to, and the plain segwit hash without the fork id, must
    // both be refused: the oracle can tell a wrong digest.
    cases.push_back(
        signedCase("wrong-amount", {{50000, all}, {20000, all}},
                   [](const SignatureHasher& h, std::size_t i, ByteView script, std::uint64_t value,
                      std::uint32_t type) { return h.forkId(i, script, value + 1, type); }));
    cases.push_back(
        signedCase("no-fork-id", {{50000, kSighashAll}, {20000, kSighashAll}},
                   [](const SignatureHasher& h, std::size_t i, ByteView script, std::uint64_t value,
                      std::uint32_t type) { return h.witnessV0(i, script, value, type); }));

    const auto verdicts = qv::test::verifyWithBchOracle(cases);
    ASSERT_EQ(verdicts.size(), 5u);
    EXPECT_EQ(verdicts.at("all"), "ok");
    EXPECT_EQ(verdicts.at("mixed"), "ok");
    EXPECT_EQ(verdicts.at("single-input"), "ok");
    EXPECT_NE(verdicts.at("wrong-amount"), "ok");
    EXPECT_NE(verdicts.at("no-fork-id"), "ok");
}

TEST(BchSighash, RefusesHashTypesTheNetworkWouldReject) {
    Transaction tx;
    tx.inputs.push_back({Bytes(32, 1), 0, {}, 0xFFFFFFFFu, {}});
    tx.outputs.push_back({1000, Bytes{0x51}});
    const SignatureHasher hasher(tx);
    const Bytes script{0x51};
    for (const std::uint32_t type : {0x01u, 0x00u, 0x40u, 0x44u, 0x61u, 0x141u})
        EXPECT_THROW(hasher.forkId(0, script, 1000, type), PsbtError) << type;
    EXPECT_THROW(hasher.forkId(1, script, 1000, 0x41), PsbtError);
    // Fork id 0: the digest is the BIP-143 one over the same hash type.
    EXPECT_EQ(hasher.forkId(0, script, 1000, 0x41), hasher.witnessV0(0, script, 1000, 0x41));
}

} // namespace
