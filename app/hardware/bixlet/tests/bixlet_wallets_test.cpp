// The wallets' BitBox services over the bridge and a scripted device on a test seed: Bitcoin accounts
// from the device's xpubs and a payment signed by litecoind's wallet holding that seed, accepted by the
// node; Ethereum accounts and signatures in the order the EVM signer reads them.

#include "hardware/bixlet/bitbox_manager.h"
#include "scripted_bitbox.h"

#include "litecoind_regtest.h"
#include "psbt/psbt_conversion.h"
#include "psbt/psbt_v2.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"
#include "run_task.h"
#include "wallets/bitcoin/hardware/bitbox_services.h"
#include "wallets/bitcoin/hardware/hardware_support.h"
#include "wallets/evm/hardware/evm_chain_bitbox_credentials.h"
#include "wallets/evm/hardware/evm_chain_hardware_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv::bixlet {
namespace {

using qvcommon::Bytes;
using test::runTask;

const Bytes kSeed = qvcommon::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

constexpr std::uint32_t kH = 0x80000000u;

// This node finalizes what it signs; a BitBox gives back partial signatures, which the wallet finalizes.
// A P2WPKH input's witness (signature, key) goes back into its partial signature.
QString asPartiallySigned(const QString& finalized) {
    qvcommon::PsbtV2 psbt = btc::psbtV0FromBase64(finalized);
    for (std::size_t i = 0; i < psbt.getGlobalInputCount(); ++i) {
        const Bytes witness = psbt.getInputFinalScriptwitness(i);
        // 02, signature length and signature, key length and key (all under 253 bytes).
        if (witness.size() < 3 || witness[0] != 2 || std::size_t(witness[1]) + 3 > witness.size())
            continue;
        const Bytes signature(witness.begin() + 2, witness.begin() + 2 + witness[1]);
        const std::size_t keyAt = 2 + signature.size();
        const Bytes key(witness.begin() + std::ptrdiff_t(keyAt) + 1, witness.end());
        psbt.deleteInputEntries(i, {qvcommon::PSBTIn::finalScriptwitness});
        psbt.setInputPartialSig(i, key, signature);
    }
    return btc::toBase64(qvcommon::asPsbtV0(psbt));
}

class BitboxWalletsTest : public ::testing::Test {
protected:
    void SetUp() override { BitboxUsbPlatform::setInstance(std::make_shared<MethodChannelBitboxUsb>(&messenger)); }
    void TearDown() override { BitboxUsbPlatform::setInstance(nullptr); }

    channels::LocalMessenger messenger;
    test::ScriptedBitbox device{messenger, kSeed};
    std::shared_ptr<BitboxManager> manager = std::make_shared<BitboxManager>();
};

TEST_F(BitboxWalletsTest, BitcoinAccountsComeFromTheDeviceAndItsSignedPaymentIsAccepted) {
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();

    // The node's wallet holds the device's receive key, so its signatures are the device's.
    const QString wallet = QStringLiteral("bitbox");
    node.rpc(QStringLiteral("createwallet"), {wallet, false, true});
    const auto master = qvcommon::bip32::ExtendedKey::fromSeed(kSeed);
    const auto receiveKey = master.derivePath("m/84'/0'/0'/0/0");
    Bytes wif{0xEF};
    wif.insert(wif.end(), receiveKey.privateKey().begin(), receiveKey.privateKey().end());
    wif.push_back(0x01);
    node.rpc(QStringLiteral("importprivkey"),
             {QString::fromStdString(qvcommon::base58CheckEncode(wif)), QString(), false}, wallet);
    device.psbtSigner = [&node, wallet](int coinType, const QString& psbt) {
        EXPECT_EQ(coinType, 0);
        const QJsonObject r = node.rpc(QStringLiteral("walletprocesspsbt"), {psbt}, wallet).toObject();
        return asPartiallySigned(r.value(QStringLiteral("psbt")).toString());
    };

    btc::BitcoinBitboxService service(manager);
    const std::vector<HardwareAccountData> accounts = runTask(service.getAvailableAccounts(0));
    ASSERT_FALSE(accounts.empty());
    EXPECT_EQ(accounts[0].derivationPath, "m/84'/0'/0'");
    EXPECT_EQ(accounts[0].xpub, master.derivePath("m/84'/0'/0'").neutered().toXpub());

    // Funds on the seed's first receive key, spent back to the node in a PSBT signed on the "device".
    const auto keyHash = qvcommon::hash160(receiveKey.publicKey());
    const QString script = QStringLiteral("0014") + QString::fromStdString(qvcommon::toHex(keyHash));
    node.mine(101);
    const QString funding = node.fundScript(script, 1.0);
    node.mine(1);
    const int vout = node.outputIndex(funding, script);
    ASSERT_GE(vout, 0);
    const QString destination = node.rpc(QStringLiteral("getnewaddress"), {}, QStringLiteral("fixture")).toString();
    const QString unsignedV0 = node.rpc(QStringLiteral("createpsbt"),
                                        {QJsonArray{QJsonObject{{QStringLiteral("txid"), funding}, {QStringLiteral("vout"), vout}}},
                                         QJsonArray{QJsonObject{{destination, 0.999}}}})
                                   .toString();
    const QString withUtxo = node.rpc(QStringLiteral("utxoupdatepsbt"), {unsignedV0}).toString();
    const qvcommon::PsbtV2 psbt = btc::psbtV0FromBase64(withUtxo);
    const Bytes raw = runTask(service.signTransaction(btc::toBase64(psbt.serialize())));

    QJsonArray transactions;
    transactions.append(QString::fromStdString(qvcommon::toHex(raw)));
    QJsonArray params;
    params.append(transactions);
    const QJsonArray verdict = node.rpc(QStringLiteral("testmempoolaccept"), params).toArray();
    EXPECT_TRUE(verdict.at(0).toObject().value(QStringLiteral("allowed")).toBool())
        << QJsonDocument(verdict).toJson().toStdString();
    EXPECT_EQ(device.calls.back().method, QStringLiteral("signBTCPsbt"));
}

TEST_F(BitboxWalletsTest, EthereumAccountsAndSignaturesReachTheEvmSignerInItsOrder) {
    evmchain::EVMChainBitboxService service(manager);
    const std::vector<HardwareAccountData> accounts = runTask(service.getAvailableAccounts(0));
    ASSERT_EQ(accounts.size(), 5u);
    // The device's accounts are the address indexes under account 0.
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(accounts[i].derivationPath, "m/44'/60'/0'/0/" + std::to_string(i));
        EXPECT_EQ(accounts[i].address, device.ethAddressAt({44 | kH, 60 | kH, kH, 0, i})) << i;
    }

    const std::string address = device.ethAddressAt({44 | kH, 60 | kH, kH, 0, 0});
    evmchain::EvmBitboxCredentials credentials(QString::fromStdString(address));
    credentials.setBitbox(manager);
    const auto privateKey = device.keyAt({44 | kH, 60 | kH, kH, 0, 0}).privateKey();

    // A legacy list on chain 1337 and a type 2 payload; the device signs what it is sent, the type byte
    // of a type 2 transaction put back.
    const Bytes legacy = qvcommon::fromHex("ee808504a817c80082520894" "3535353535353535353535353535353535353535"
                                           "880de0b6b3a764000080820539" "8080");
    const Bytes typed = qvcommon::fromHex("02eb820539808504a817c8008504a817c80082520894"
                                          "3535353535353535353535353535353535353535" "0180c0");
    for (const auto& [payload, eip1559] : {std::pair{legacy, false}, std::pair{typed, true}}) {
        const Bytes expected = qvcommon::secp256k1::signRecoverable(privateKey, qvcommon::keccak256(payload));
        const evmchain::DeviceSignature signature = runTask(credentials.signToSignature(payload, 1337, eip1559));
        EXPECT_EQ(signature.r, evmchain::bigEndianInteger(expected, 0, 32));
        EXPECT_EQ(signature.s, evmchain::bigEndianInteger(expected, 32, 32));
        EXPECT_EQ(signature.v, eip1559 ? BigInt(expected[64]) : BigInt(1337 * 2 + 35 + expected[64]));
        EXPECT_EQ(device.calls.back().arguments.toMap().value(QStringLiteral("chainId")).toLongLong(), 1337);
    }

    // A personal message comes back as r ‖ s ‖ v and recovers to the account.
    const Bytes signature = runTask(credentials.signPersonalMessage(Bytes{'h', 'e', 'y'}));
    ASSERT_EQ(signature.size(), 65u);
    const std::string prefixed = "\x19" "Ethereum Signed Message:\n3hey";
    Bytes recoverable = signature;
    recoverable[64] = std::uint8_t(signature[64] - 27);
    const Bytes recovered = qvcommon::secp256k1::recoverPublicKey(
        recoverable, qvcommon::keccak256(Bytes(prefixed.begin(), prefixed.end())), false);
    EXPECT_EQ(recovered, qvcommon::secp256k1::serializePublicKey(device.keyAt({44 | kH, 60 | kH, kH, 0, 0}).publicKey(), false));
}

} // namespace
} // namespace qv::bixlet
