#include "address_book_test_support.h"

#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/tx/cashaddr.h"

#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/mweb_address.h>
#include <qvcommon/secp256k1.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;
using test::accountNode;

QByteArray bytes(const std::string& hex) {
    const auto b = fromHex(hex);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// The published derivation cases of the "abandon ... about" seed.
TEST(AddressEncodings, GeneratorsMatchThePublishedDerivations) {
    const auto& main = btc::bitcoinMainnet();
    const auto receive = [&](BitcoinAddressType type) { return accountNode(type, 0, main).derive(0); };
    EXPECT_EQ(generateP2WPKHAddress(receive(BitcoinAddressType::p2wpkh), 0, main),
              "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu");
    EXPECT_EQ(generateP2WPKHAddress(receive(BitcoinAddressType::p2wpkh), 1, main),
              "bc1qnjg0jd8228aq7egyzacy8cys3knf9xvrerkf9g");
    EXPECT_EQ(generateP2WPKHAddress(accountNode(BitcoinAddressType::p2wpkh, 0, main).derive(1), 0, main),
              "bc1q8c6fshw2dlwun7ekn9qwf37cu2rn755upcp6el");
    EXPECT_EQ(generateP2TRAddress(receive(BitcoinAddressType::p2tr), 0, main),
              "bc1p5cyxnuxmeuwuvkwfem96lqzszd02n6xdcjrs20cac6yqjjwudpxqkedrcr");
    EXPECT_EQ(generateP2TRAddress(receive(BitcoinAddressType::p2tr), 1, main),
              "bc1p4qhjn9zdvkux4e44uhx8tc55attvtyu358kutcqkudyccelu0was9fqzwh");
    EXPECT_EQ(generateP2PKHAddress(receive(BitcoinAddressType::p2pkh), 0, main),
              "1LqBGSKuX5yYUonjxT5qGfpUsXKYYWeabA");
    // The nested segwit case is published for the test network (coin type 1).
    const auto& test = btc::bitcoinTestnet();
    EXPECT_EQ(generateP2SHAddress(accountNode(BitcoinAddressType::p2shP2wpkh, 0, test).derive(0), 0, test),
              "2Mww8dCYPUpKHofjgcXcBCEGmniw9CoaiD2");
}

TEST(AddressEncodings, FiveTypesGiveFiveAddressesAndP2wshIsTheOneOfOneMultisig) {
    const auto& main = btc::bitcoinMainnet();
    const HdNode node = accountNode(BitcoinAddressType::p2wpkh, 0, main).derive(0);
    const QStringList all{generateP2PKHAddress(node, 3, main), generateP2SHAddress(node, 3, main),
                          generateP2WPKHAddress(node, 3, main), generateP2WSHAddress(node, 3, main),
                          generateP2TRAddress(node, 3, main)};
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 5);

    const auto key = node.derive(3).publicKey();
    const auto keyHash = qvcommon::hash160(key);
    // P2WPKH and the nested form share one key hash.
    EXPECT_EQ(btc::decodeAddress(all[2].toStdString(), main).program,
              qvcommon::Bytes(keyHash.begin(), keyHash.end()));
    const auto redeem = btc::witnessScript(0, qvcommon::Bytes(keyHash.begin(), keyHash.end()));
    const auto nested = qvcommon::hash160(redeem);
    EXPECT_EQ(btc::decodeAddress(all[1].toStdString(), main).program,
              qvcommon::Bytes(nested.begin(), nested.end()));

    qvcommon::Bytes multisig{0x51, 0x21};
    multisig.insert(multisig.end(), key.begin(), key.end());
    multisig.insert(multisig.end(), {0x51, 0xae});
    const auto program = qvcommon::sha256(multisig);
    EXPECT_EQ(all[3].toStdString(), qvcommon::segwitAddressEncode("bc", 0, program));
    qvcommon::Bytes checksig{0x21};
    checksig.insert(checksig.end(), key.begin(), key.end());
    checksig.push_back(0xac);
    EXPECT_NE(all[3].toStdString(), qvcommon::segwitAddressEncode("bc", 0, qvcommon::sha256(checksig)));
}

TEST(AddressEncodings, CashAddrMatchesThePublishedTranslationsAndSizes) {
    struct Case {
        const char* legacy;
        const char* cash;
    };
    const Case cases[] = {
        {"1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu", "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"},
        {"1KXrWXciRDZUpQwQmuM1DbwsKDLYAYsVLR", "bitcoincash:qr95sy3j9xwd2ap32xkykttr4cvcu7as4y0qverfuy"},
        {"16w1D5WRVKJuZUsSRzdLp9w3YGcgoxDXb", "bitcoincash:qqq3728yw0y47sqn6l2na30mcw6zm78dzqre909m2r"},
        {"3CWFddi6m4ndiGyKqzYvsFYagqDLPVMTzC", "bitcoincash:ppm2qsznhks23z7629mms6s4cwef74vcwvn0h829pq"},
        {"3LDsS579y7sruadqu11beEJoTjdFiFCdX4", "bitcoincash:pr95sy3j9xwd2ap32xkykttr4cvcu7as4yc93ky28e"},
        {"31nwvkZwyPdgzjBJZXfDmSWsC4ZLKpYyUw", "bitcoincash:pqq3728yw0y47sqn6l2na30mcw6zm78dzq5ucqzc37"},
    };
    for (const auto& c : cases) {
        const auto legacy = btc::decodeAddress(c.legacy, btc::bitcoinMainnet());
        EXPECT_EQ(btc::encodeAddress(legacy, btc::bitcoinCashMainnet()), c.cash);
        // Both texts read back to the same destination on the Bitcoin Cash network.
        const auto cash = btc::decodeAddress(c.cash, btc::bitcoinCashMainnet());
        EXPECT_EQ(cash.kind, legacy.kind);
        EXPECT_EQ(cash.program, legacy.program);
        EXPECT_EQ(btc::decodeAddress(std::string(c.cash).substr(12), btc::bitcoinCashMainnet()).program,
                  legacy.program);
    }
    // Larger hashes: the size bits of the version byte.
    EXPECT_EQ(btc::cashaddr::encode("bitcoincash", btc::cashaddr::Kind::p2pkh,
                                    fromHex("7ADBF6C17084BC86C1706827B41A56F5CA32865925E946EA")),
              "bitcoincash:q9adhakpwzztepkpwp5z0dq62m6u5v5xtyj7j3h2ws4mr9g0");
    EXPECT_EQ(
        btc::cashaddr::encode("bchtest", btc::cashaddr::Kind::p2sh,
                              fromHex("3173EF6623C6B48FFD1A3DCC0CC6489B0A07BB47A37F47CFEF4FE69DE825C060")),
        "bchtest:pvch8mmxy0rtfrlarg7ucrxxfzds5pamg73h7370aa87d80gyhqxq7fqng6m6");
    const auto big = btc::cashaddr::decode(
        "bchtest:pnq8zwpj8cq05n7pytfmskuk9r4gzzel8qtsvwz79zdskftrzxtar994cgutavfklvmgm6ynej", "bchtest");
    EXPECT_EQ(toHex(big.hash),
              "c07138323e00fa4fc122d3b85b9628ea810b3f381706385e289b0b25631197d194b5c238beb136fb");

    // A changed character, a foreign prefix and mixed case are refused.
    EXPECT_THROW(
        btc::cashaddr::decode("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6b", "bitcoincash"),
        qvcommon::CryptoError);
    EXPECT_THROW(btc::cashaddr::decode("bchtest:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a", "bitcoincash"),
                 qvcommon::CryptoError);
    EXPECT_THROW(
        btc::cashaddr::decode("bitcoincash:Qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a", "bitcoincash"),
        qvcommon::CryptoError);
}

TEST(AddressEncodings, BitcoinCashKeysGiveCashAddrTexts) {
    const auto& bch = btc::bitcoinCashMainnet();
    const HdNode node = accountNode(BitcoinAddressType::p2pkh, 0, bch).derive(0);
    const QString text = generateP2PKHAddress(node, 0, bch);
    EXPECT_TRUE(text.startsWith("bitcoincash:q"));
    const auto keyHash = qvcommon::hash160(node.derive(0).publicKey());
    EXPECT_EQ(btc::decodeAddress(text.toStdString(), bch).program,
              qvcommon::Bytes(keyHash.begin(), keyHash.end()));
}

TEST(AddressEncodings, AddressOfScripts) {
    struct Case {
        const char* script;
        const btc::Network& network;
        const char* address;
    };
    const Case cases[] = {
        {"76a914d986ed01b7a22225a70edbf2ba7cfb63a15cb3aa88ac", btc::bitcoinMainnet(),
         "1LqBGSKuX5yYUonjxT5qGfpUsXKYYWeabA"},
        {"0014751e76e8199196d454941c45d1b3a323f1433bd6", btc::bitcoinMainnet(),
         "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"},
        {"0014751e76e8199196d454941c45d1b3a323f1433bd6", btc::litecoinMainnet(),
         "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"},
        {"5120a60869f0dbcf1dc659c9cecbaf8050135ea9e8cdc487053f1dc6880949dc684c", btc::bitcoinMainnet(),
         "bc1p5cyxnuxmeuwuvkwfem96lqzszd02n6xdcjrs20cac6yqjjwudpxqkedrcr"},
        {"a914336caa13e08b96080a32b5d818d59b4ab3b3674287", btc::bitcoinTestnet(),
         "2Mww8dCYPUpKHofjgcXcBCEGmniw9CoaiD2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressFromOutputScript(bytes(c.script), c.network), c.address) << c.script;
        EXPECT_EQ(btc::outputScriptOfAddress(c.address, c.network), fromHex(c.script)) << c.address;
    }
    // OP_RETURN and other scripts have no address.
    EXPECT_EQ(addressFromOutputScript(bytes("6a0468656c6c6f"), btc::bitcoinMainnet()), QString());
    EXPECT_THROW(addressFromScript(bytes("6a0468656c6c6f")), ArgumentException);
    // A witness program on a coin without segwit gives no text rather than an error.
    EXPECT_EQ(addressFromOutputScript(bytes("0014751e76e8199196d454941c45d1b3a323f1433bd6"),
                                      btc::dogecoinMainnet()),
              QString());
}

TEST(AddressEncodings, AnMwebAddressPaysItsSixtySixBytesOnLitecoinOnly) {
    const qvcommon::Bytes payload = qvcommon::mweb::stealthAddressPayload(
        qvcommon::Bytes(32, 0x11), qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::Bytes(32, 0x22)), 7);
    ASSERT_EQ(payload.size(), btc::kMwebScriptSize);
    const std::string main = qvcommon::mweb::encodeStealthAddress(qvcommon::mweb::kMainnetHrp, payload);
    const std::string test = qvcommon::mweb::encodeStealthAddress(qvcommon::mweb::kTestnetHrp, payload);
    std::string capitals = main;
    std::transform(capitals.begin(), capitals.end(), capitals.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    struct Case {
        const char* name;
        std::string address;
        const btc::Network& network;
        bool pays;
    };
    const Case cases[] = {
        {"main network", main, btc::litecoinMainnet(), true},
        {"in capitals", capitals, btc::litecoinMainnet(), true},
        {"test network", test, btc::litecoinTestnet(), true},
        {"a test address on the main network", test, btc::litecoinMainnet(), false},
        {"another coin", main, btc::bitcoinMainnet(), false},
        {"a regular address", "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9", btc::litecoinMainnet(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = btc::mwebScriptOfAddress(c.address, c.network);
        EXPECT_EQ(script.has_value(), c.pays);
        if (script) {
            EXPECT_EQ(*script, payload);
        }
    }
    // A text with the prefix that does not decode is refused, not taken for another kind.
    std::string broken = main;
    broken.back() = broken.back() == 'q' ? 'p' : 'q';
    EXPECT_THROW(btc::mwebScriptOfAddress(broken, btc::litecoinMainnet()), qvcommon::CryptoError);

    // The script is no standard one, and reads back as the main network's text.
    EXPECT_TRUE(btc::isMwebScript(payload));
    EXPECT_THROW(btc::destinationOfScript(payload), std::invalid_argument);
    EXPECT_EQ(btc::mwebAddressOfScript(payload), main);
    const auto regular =
        btc::outputScriptOfAddress("ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9", btc::litecoinMainnet());
    EXPECT_FALSE(btc::isMwebScript(regular));
    EXPECT_THROW(btc::mwebAddressOfScript(regular), std::invalid_argument);
}

TEST(AddressEncodings, ElectrumScriptHashIsTheReversedSha256OfTheScript) {
    const auto script = fromHex("0014751e76e8199196d454941c45d1b3a323f1433bd6");
    auto digest = qvcommon::sha256(script);
    std::reverse(digest.begin(), digest.end());
    EXPECT_EQ(btc::electrumScriptHash(script), toHex(digest));
    EXPECT_EQ(electrumScriptHashOfAddress("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", btc::bitcoinMainnet(),
                                          BitcoinAddressType::p2wpkh)
                  .toStdString(),
              toHex(digest));
}

} // namespace
} // namespace qv
