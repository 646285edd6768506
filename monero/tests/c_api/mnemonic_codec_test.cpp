// Our 25-word codec against the library: a wallet's spend key encodes to exactly its seed in each of the
// ten languages, and monero-wallet-rpc restores the words we derive from a BIP-39 mnemonic to the same
// wallet as the library does.

#include "drazmel_wallet_fixture.h"

#include <qvcommon/encoding.h>
#include <qvcommon/monero_mnemonic.h>

namespace mm = qvcommon::monero_mnemonic;
using namespace drazmel_c_test;

namespace {

std::string str(const qvcommon::SecureString& s) {
    return {s.data(), s.size()};
}

} // namespace

TEST_F(DrazmelWalletTest, EncodingTheSpendKeyGivesTheLibrarysSeedInEveryLanguage) {
    for (const mm::Language& language : mm::languages()) {
        const std::string name(language.englishName);
        void* wallet = call<void*>("MONERO_WalletManager_createWallet", m_manager, at("w-" + name).c_str(),
                                   "pw", name.c_str(), 0);
        expectOk(wallet);
        const std::string spendKey = text("MONERO_Wallet_secretSpendKey", wallet);
        const std::string seed = text("MONERO_Wallet_seed", wallet, "");
        EXPECT_EQ(str(mm::encode(qvcommon::fromHex(spendKey), language)), seed) << name;
        const mm::Language* found = nullptr;
        EXPECT_EQ(qvcommon::toHex(mm::decode(seed, &found)), spendKey) << name;
        EXPECT_EQ(found, &language) << name;
        EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, wallet, false));
    }
}

TEST_F(DrazmelWalletTest, TheWordsDerivedFromABip39MnemonicRestoreToTheSameWalletInBothLibraries) {
    const std::string mnemonic =
        "legal winner thank year wave sausage worth useful legal winner thank yellow";
    qv::test::MoneroWalletRpc rpc(m_dir.path());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    std::string previous;
    for (const char* passphrase : {"", "TREZOR"}) {
        const std::string legacy = str(mm::legacySeedFromBip39(mnemonic, passphrase));
        void* wallet = call<void*>("MONERO_WalletManager_recoveryWallet", m_manager,
                                   at(std::string("bip39-") + passphrase).c_str(), "pw", legacy.c_str(), 0,
                                   uint64_t{0}, uint64_t{1}, "");
        expectOk(wallet);
        const std::string address = text("MONERO_Wallet_address", wallet, uint64_t{0}, uint64_t{0});
        EXPECT_EQ(text("MONERO_Wallet_seed", wallet, ""), legacy);

        rpc.rpc("restore_deterministic_wallet", {{"filename", std::string("rpc-") + passphrase},
                                                 {"password", ""},
                                                 {"seed", legacy},
                                                 {"restore_height", 0}});
        EXPECT_EQ(rpc.rpc("get_address")["address"], address) << passphrase;
        EXPECT_EQ(rpc.rpc("query_key", {{"key_type", "spend_key"}})["key"],
                  qvcommon::toHex(mm::decode(legacy)));
        rpc.rpc("close_wallet");
        EXPECT_NE(address, previous);
        previous = address;
        EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, wallet, false));
    }
}
