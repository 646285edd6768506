#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qvcommon;
using bip32::ExtendedKey;
using bip32::kHardened;

struct ChainStep {
    const char* path;
    const char* xpub;
    const char* xprv;
};

struct DerivationVector {
    int number;
    const char* seed;
    std::vector<ChainStep> chain;
};

// BIP-32 test vectors 1 to 4.
const DerivationVector kVectors[] = {
    {1,
     "000102030405060708090a0b0c0d0e0f",
     {
         {"m",
          "xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8NqtwybGhePY2gZ29ESFjqJoCu1Rupje8YtGqsefD265TMg7usUD"
          "Fdp6W1EGMcet8",
          "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJg"
          "k33yuGBxrMPHi"},
         {"m/0'",
          "xpub68Gmy5EdvgibQVfPdqkBBCHxA5htiqg55crXYuXoQRKfDBFA1WEjWgP6LHhwBZeNK1VTsfTFUHCdrfp1bgwQ9xv5ski8PX"
          "9rL2dZXvgGDnw",
          "xprv9uHRZZhk6KAJC1avXpDAp4MDc3sQKNxDiPvvkX8Br5ngLNv1TxvUxt4cV1rGL5hj6KCesnDYUhd7oWgT11eZG7XnxHrnYe"
          "SvkzY7d2bhkJ7"},
         {"m/0'/1",
          "xpub6ASuArnXKPbfEwhqN6e3mwBcDTgzisQN1wXN9BJcM47sSikHjJf3UFHKkNAWbWMiGj7Wf5uMash7SyYq527Hqck2AxYysA"
          "A7xmALppuCkwQ",
          "xprv9wTYmMFdV23N2TdNG573QoEsfRrWKQgWeibmLntzniatZvR9BmLnvSxqu53Kw1UmYPxLgboyZQaXwTCg8MSY3H2EU4pWcQ"
          "DnRnrVA1xe8fs"},
         {"m/0'/1/2'",
          "xpub6D4BDPcP2GT577Vvch3R8wDkScZWzQzMMUm3PWbmWvVJrZwQY4VUNgqFJPMM3No2dFDFGTsxxpG5uJh7n7epu4trkrX7x7"
          "DogT5Uv6fcLW5",
          "xprv9z4pot5VBttmtdRTWfWQmoH1taj2axGVzFqSb8C9xaxKymcFzXBDptWmT7FwuEzG3ryjH4ktypQSAewRiNMjANTtpgP4mL"
          "Tj34bhnZX7UiM"},
         {"m/0'/1/2'/2",
          "xpub6FHa3pjLCk84BayeJxFW2SP4XRrFd1JYnxeLeU8EqN3vDfZmbqBqaGJAyiLjTAwm6ZLRQUMv1ZACTj37sR62cfN7fe5JnJ"
          "7dh8zL4fiyLHV",
          "xprvA2JDeKCSNNZky6uBCviVfJSKyQ1mDYahRjijr5idH2WwLsEd4Hsb2Tyh8RfQMuPh7f7RtyzTtdrbdqqsunu5Mm3wDvUAKR"
          "HSC34sJ7in334"},
         {"m/0'/1/2'/2/1000000000",
          "xpub6H1LXWLaKsWFhvm6RVpEL9P4KfRZSW7abD2ttkWP3SSQvnyA8FSVqNTEcYFgJS2UaFcxupHiYkro49S8yGasTvXEYBVPam"
          "hGW6cFJodrTHy",
          "xprvA41z7zogVVwxVSgdKUHDy1SKmdb533PjDz7J6N6mV6uS3ze1ai8FHa8kmHScGpWmj4WggLyQjgPie1rFSruoUihUZREPSL"
          "39UNdE3BBDu76"},
     }},
    {2,
     "fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e7b7875726f6c696"
     "663605d5a5754514e4b484542",
     {
         {"m",
          "xpub661MyMwAqRbcFW31YEwpkMuc5THy2PSt5bDMsktWQcFF8syAmRUapSCGu8ED9W6oDMSgv6Zz8idoc4a6mr8BDzTJY47LJh"
          "kJ8UB7WEGuduB",
          "xprv9s21ZrQH143K31xYSDQpPDxsXRTUcvj2iNHm5NUtrGiGG5e2DtALGdso3pGz6ssrdK4PFmM8NSpSBHNqPqm55Qn3LqFtT2"
          "emdEXVYsCzC2U"},
         {"m/0",
          "xpub69H7F5d8KSRgmmdJg2KhpAK8SR3DjMwAdkxj3ZuxV27CprR9LgpeyGmXUbC6wb7ERfvrnKZjXoUmmDznezpbZb7ap6r1D3"
          "tgFxHmwMkQTPH",
          "xprv9vHkqa6EV4sPZHYqZznhT2NPtPCjKuDKGY38FBWLvgaDx45zo9WQRUT3dKYnjwih2yJD9mkrocEZXo1ex8G81dwSM1fwqW"
          "pWkeS3v86pgKt"},
         {"m/0/2147483647'",
          "xpub6ASAVgeehLbnwdqV6UKMHVzgqAG8Gr6riv3Fxxpj8ksbH9ebxaEyBLZ85ySDhKiLDBrQSARLq1uNRts8RuJiHjaDMBU4Zn"
          "9h8LZNnBC5y4a",
          "xprv9wSp6B7kry3Vj9m1zSnLvN3xH8RdsPP1Mh7fAaR7aRLcQMKTR2vidYEeEg2mUCTAwCd6vnxVrcjfy2kRgVsFawNzmjuHc2"
          "YmYRmagcEPdU9"},
         {"m/0/2147483647'/1",
          "xpub6DF8uhdarytz3FWdA8TvFSvvAh8dP3283MY7p2V4SeE2wyWmG5mg5EwVvmdMVCQcoNJxGoWaU9DCWh89LojfZ537wTfunK"
          "au47EL2dhHKon",
          "xprv9zFnWC6h2cLgpmSA46vutJzBcfJ8yaJGg8cX1e5StJh45BBciYTRXSd25UEPVuesF9yog62tGAQtHjXajPPdbRCHuWS6T8"
          "XA2ECKADdw4Ef"},
         {"m/0/2147483647'/1/2147483646'",
          "xpub6ERApfZwUNrhLCkDtcHTcxd75RbzS1ed54G1LkBUHQVHQKqhMkhgbmJbZRkrgZw4koxb5JaHWkY4ALHY2grBGRjaDMzQLc"
          "gJvLJuZZvRcEL",
          "xprvA1RpRA33e1JQ7ifknakTFpgNXPmW2YvmhqLQYMmrj4xJXXWYpDPS3xz7iAxn8L39njGVyuoseXzU6rcxFLJ8HFsTjSyQbL"
          "YnMpCqE2VbFWc"},
         {"m/0/2147483647'/1/2147483646'/2",
          "xpub6FnCn6nSzZAw5Tw7cgR9bi15UV96gLZhjDstkXXxvCLsUXBGXPdSnLFbdpq8p9HmGsApME5hQTZ3emM2rnY5agb9rXpVGy"
          "y3bdW6EEgAtqt",
          "xprvA2nrNbFZABcdryreWet9Ea4LvTJcGsqrMzxHx98MMrotbir7yrKCEXw7nadnHM8Dq38EGfSh6dqA9QWTyefMLEcBYJUuek"
          "gW4BYPJcr9E7j"},
     }},
    {3,
     "4b381541583be4423346c643850da4b320e46a87ae3d2a4e6da11eba819cd4acba45d239319ac14f863b8d5ab5a0d0c64d2e8a1"
     "e7d1457df2e5a3c51c73235be",
     {
         {"m",
          "xpub661MyMwAqRbcEZVB4dScxMAdx6d4nFc9nvyvH3v4gJL378CSRZiYmhRoP7mBy6gSPSCYk6SzXPTf3ND1cZAceL7SfJ1Z3G"
          "C8vBgp2epUt13",
          "xprv9s21ZrQH143K25QhxbucbDDuQ4naNntJRi4KUfWT7xo4EKsHt2QJDu7KXp1A3u7Bi1j8ph3EGsZ9Xvz9dGuVrtHHs7pXeT"
          "zjuxBrCmmhgC6"},
         {"m/0'",
          "xpub68NZiKmJWnxxS6aaHmn81bvJeTESw724CRDs6HbuccFQN9Ku14VQrADWgqbhhTHBaohPX4CjNLf9fq9MYo6oDaPPLPxSb7"
          "gwQN3ih19Zm4Y",
          "xprv9uPDJpEQgRQfDcW7BkF7eTya6RPxXeJCqCJGHuCJ4GiRVLzkTXBAJMu2qaMWPrS7AANYqdq6vcBcBUdJCVVFceUvJFjaPd"
          "GZ2y9WACViL4L"},
     }},
    {4,
     "3ddd5602285899a946114506157c7997e5444528f3003f6134712147db19b678",
     {
         {"m",
          "xpub661MyMwAqRbcGczjuMoRm6dXaLDEhW1u34gKenbeYqAix21mdUKJyuyu5F1rzYGVxyL6tmgBUAEPrEz92mBXjByMRiJdba"
          "9wpnN37RLLAXa",
          "xprv9s21ZrQH143K48vGoLGRPxgo2JNkJ3J3fqkirQC2zVdk5Dgd5w14S7fRDyHH4dWNHUgkvsvNDCkvAwcSHNAQwhwgNMgZhL"
          "tQC63zxwhQmRv"},
         {"m/0'",
          "xpub69AUMk3qDBi3uW1sXgjCmVjJ2G6WQoYSnNHyzkmdCHEhSZ4tBok37xfFEqHd2AddP56Tqp4o56AePAgCjYdvpW2PU2jbUP"
          "FKsav5ut6Ch1m",
          "xprv9vB7xEWwNp9kh1wQRfCCQMnZUEG21LpbR9NPCNN1dwhiZkjjeGRnaALmPXCX7SgjFTiCTT6bXes17boXtjq3xLpcDjzEuG"
          "LQBM5ohqkao9G"},
         {"m/0'/1'",
          "xpub6BJA1jSqiukeaesWfxe6sNK9CCGaujFFSJLomWHprUL9DePQ4JDkM5d88n49sMGJxrhpjazuXYWdMf17C9T5XnxkopaeS7"
          "jGk1GyyVziaMt",
          "xprv9xJocDuwtYCMNAo3Zw76WENQeAS6WGXQ55RCy7tDJ8oALr4FWkuVoHJeHVAcAqiZLE7Je3vZJHxspZdFHfnBEjHqU5hG1J"
          "aj32dVoS6XLT1"},
     }},
};

TEST(Bip32, PublishedDerivationVectors) {
    for (const auto& v : kVectors) {
        const ExtendedKey master = ExtendedKey::fromSeed(fromHex(v.seed));
        for (const auto& step : v.chain) {
            SCOPED_TRACE("vector " + std::to_string(v.number) + " " + step.path);
            const ExtendedKey key = master.derivePath(std::string_view(step.path));
            EXPECT_EQ(key.toXpub(), step.xpub);
            EXPECT_EQ(std::string_view(key.toXprv()), step.xprv);
            EXPECT_EQ(key.neutered().toXpub(), step.xpub);
        }
    }
}

TEST(Bip32, PublicDerivationMatchesPrivate) {
    for (const auto& v : kVectors) {
        for (std::size_t i = 1; i < v.chain.size(); ++i) {
            const bip32::Path path = bip32::parsePath(v.chain[i].path);
            if (path.back() >= kHardened)
                continue;
            SCOPED_TRACE("vector " + std::to_string(v.number) + " " + v.chain[i].path);
            const ExtendedKey parent = ExtendedKey::parse(v.chain[i - 1].xpub);
            EXPECT_FALSE(parent.isPrivate());
            EXPECT_EQ(parent.derive(path.back()).toXpub(), v.chain[i].xpub);
        }
    }
}

TEST(Bip32, ParseAndSerialiseRoundTrip) {
    for (const auto& v : kVectors) {
        for (const auto& step : v.chain) {
            SCOPED_TRACE(step.xprv);
            const ExtendedKey prv = ExtendedKey::parse(step.xprv);
            EXPECT_TRUE(prv.isPrivate());
            EXPECT_EQ(std::string_view(prv.toXprv()), step.xprv);
            EXPECT_EQ(prv.toXpub(), step.xpub);
            const ExtendedKey pub = ExtendedKey::parse(step.xpub);
            EXPECT_EQ(pub.toXpub(), step.xpub);
            EXPECT_EQ(pub.publicKey(), prv.publicKey());
            EXPECT_EQ(pub.chainCode(), prv.chainCode());
            EXPECT_EQ(pub.depth(), bip32::parsePath(step.path).size());
        }
    }
}

TEST(Bip32, FingerprintsLinkParentAndChild) {
    const ExtendedKey master = ExtendedKey::fromSeed(fromHex(kVectors[0].seed));
    // Vector 1: the master key's identifier begins 3442193e.
    EXPECT_EQ(master.fingerprint(), 0x3442193Eu);
    EXPECT_EQ(master.depth(), 0);
    EXPECT_EQ(master.parentFingerprint(), 0u);
    const ExtendedKey child = master.derive(0 | kHardened);
    EXPECT_EQ(child.parentFingerprint(), master.fingerprint());
    EXPECT_EQ(child.childNumber(), kHardened);
    EXPECT_EQ(child.depth(), 1);
    const Hash160 id = hash160(child.publicKey());
    EXPECT_EQ(child.fingerprint(), (std::uint32_t{id[0]} << 24) | (std::uint32_t{id[1]} << 16) |
                                       (std::uint32_t{id[2]} << 8) | id[3]);
    EXPECT_EQ(child.publicKey(), secp256k1::publicKeyFromPrivate(child.privateKey()));
}

struct InvalidKey {
    const char* reason;
    const char* key;
    const char* message; // part of our error text; empty when the Base58Check decoder reports it
};

// BIP-32 test vector 5: every key must be rejected.
const InvalidKey kInvalidKeys[] = {
    {"pubkey version / prvkey mismatch",
     "xpub661MyMwAqRbcEYS8w7XLSVeEsBXy79zSzH1J8vCdxAZningWLdN3zgtU6LBpB85b3D2yc8sfvZU521AAwdZafEz7mnzBBsz4wKY"
     "5fTtTQBm",
     "compressed public key"},
    {"prvkey version / pubkey mismatch",
     "xprv9s21ZrQH143K24Mfq5zL5MhWK9hUhhGbd45hLXo2Pq2oqzMMo63oStZzFGTQQD3dC4H2D5GBj7vWvSQaaBv5cxi9gafk7NF3pnB"
     "ju6dwKvH",
     "0x00 followed by"},
    {"invalid pubkey prefix 04",
     "xpub661MyMwAqRbcEYS8w7XLSVeEsBXy79zSzH1J8vCdxAZningWLdN3zgtU6Txnt3siSujt9RCVYsx4qHZGc62TG4McvMGcAUjeuwZ"
     "dduYEvFn",
     "compressed public key"},
    {"invalid prvkey prefix 04",
     "xprv9s21ZrQH143K24Mfq5zL5MhWK9hUhhGbd45hLXo2Pq2oqzMMo63oStZzFGpWnsj83BHtEy5Zt8CcDr1UiRXuWCmTQLxEK9vbz5g"
     "PstX92JQ",
     "0x00 followed by"},
    {"invalid pubkey prefix 01",
     "xpub661MyMwAqRbcEYS8w7XLSVeEsBXy79zSzH1J8vCdxAZningWLdN3zgtU6N8ZMMXctdiCjxTNq964yKkwrkBJJwpzZS4HS2fxvyY"
     "UA4q2Xe4",
     "compressed public key"},
    {"invalid prvkey prefix 01",
     "xprv9s21ZrQH143K24Mfq5zL5MhWK9hUhhGbd45hLXo2Pq2oqzMMo63oStZzFAzHGBP2UuGCqWLTAPLcMtD9y5gkZ6Eq3Rjuahrv17f"
     "EQ3Qen6J",
     "0x00 followed by"},
    {"zero depth with non-zero parent fingerprint",
     "xprv9s2SPatNQ9Vc6GTbVMFPFo7jsaZySyzk7L8n2uqKXJen3KUmvQNTuLh3fhZMBoG3G4ZW1N2kZuHEPY53qmbZzCHshoQnNf4GvEL"
     "ZfqTUrcv",
     "parent fingerprint"},
    {"zero depth with non-zero parent fingerprint",
     "xpub661no6RGEX3uJkY4bNnPcw4URcQTrSibUZ4NqJEw5eBkv7ovTwgiT91XX27VbEXGENhYRCf7hyEbWrR3FewATdCEebj6znwMfQk"
     "hRYHRLpJ",
     "parent fingerprint"},
    {"zero depth with non-zero index",
     "xprv9s21ZrQH4r4TsiLvyLXqM9P7k1K3EYhA1kkD6xuquB5i39AU8KF42acDyL3qsDbU9NmZn6MsGSUYZEsuoePmjzsB3eFKSUEh3Gu"
     "1N3cqVUN",
     "child number"},
    {"zero depth with non-zero index",
     "xpub661MyMwAuDcm6CRQ5N4qiHKrJ39Xe1R1NyfouMKTTWcguwVcfrZJaNvhpebzGerh7gucBvzEQWRugZDuDXjNDRmXzSZe4c7mnTK"
     "97pTvGS8",
     "child number"},
    {"unknown extended key version",
     "DMwo58pR1QLEFihHiXPVykYB6fJmsTeHvyTp7hRThAtCX8CvYzgPcn8XnmdfHGMQzT7ayAmfo4z3gY5KfbrZWZ6St24UVf2Qgo6oujF"
     "ktLHdHY4",
     "unknown version"},
    {"unknown extended key version",
     "DMwo58pR1QLEFihHiXPVykYB6fJmsTeHvyTp7hRThAtCX8CvYzgPcn8XnmdfHPmHJiEDXkTiJTVV9rHEBUem2mwVbbNfvT2MTcAqj3n"
     "esx8uBf9",
     "unknown version"},
    {"private key 0 not in 1..n-1",
     "xprv9s21ZrQH143K24Mfq5zL5MhWK9hUhhGbd45hLXo2Pq2oqzMMo63oStZzF93Y5wvzdUayhgkkFoicQZcP3y52uPPxFnfoLZB21Te"
     "qt1VvEHx",
     "out of range"},
    {"private key n not in 1..n-1",
     "xprv9s21ZrQH143K24Mfq5zL5MhWK9hUhhGbd45hLXo2Pq2oqzMMo63oStZzFAzHGBP2UuGCqWLTAPLcMtD5SDKr24z3aiUvKr9bJpd"
     "rcLg1y3G",
     "out of range"},
    {"invalid pubkey 020000000000000000000000000000000000000000000000000000000000000007",
     "xpub661MyMwAqRbcEYS8w7XLSVeEsBXy79zSzH1J8vCdxAZningWLdN3zgtU6Q5JXayek4PRsn35jii4veMimro1xefsM58PgBMrvdY"
     "re8QyULY",
     "not a point on the curve"},
    {"invalid checksum",
     "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yu"
     "GBxrMPHL",
     ""},
};

TEST(Bip32, RejectsInvalidExtendedKeys) {
    for (const auto& c : kInvalidKeys) {
        SCOPED_TRACE(c.reason);
        try {
            ExtendedKey::parse(c.key);
            ADD_FAILURE() << "accepted";
        } catch (const CryptoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Bip32, RejectsWrongLengthAndMalformedText) {
    const Bytes valid = base58CheckDecode(kVectors[0].chain[0].xpub);
    const Bytes shorter(valid.begin(), valid.end() - 1);
    Bytes longer = valid;
    longer.push_back(0);
    for (const Bytes& payload : {shorter, longer}) {
        try {
            ExtendedKey::parse(base58CheckEncode(payload));
            ADD_FAILURE() << "accepted " << payload.size() << " bytes";
        } catch (const CryptoError& e) {
            EXPECT_NE(std::string(e.what()).find("78 bytes"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ExtendedKey::parse(""), CryptoError);
    EXPECT_THROW(ExtendedKey::parse("xpub0OIl"), CryptoError);
}

TEST(Bip32, VersionBytesAreAParameter) {
    constexpr std::uint32_t tprv = 0x04358394u;
    constexpr std::uint32_t tpub = 0x043587CFu;
    const ExtendedKey key = ExtendedKey::fromSeed(fromHex(kVectors[0].seed)).derivePath("m/84'/1'/0'");
    const SecureString testPrv = key.toXprv(tprv);
    const std::string testPub = key.toXpub(tpub);
    EXPECT_EQ(std::string_view(testPrv).substr(0, 4), "tprv");
    EXPECT_EQ(testPub.substr(0, 4), "tpub");
    EXPECT_EQ(ExtendedKey::parse(testPrv, tprv, tpub).toXprv(), key.toXprv());
    EXPECT_EQ(ExtendedKey::parse(testPub, tprv, tpub).toXpub(), key.toXpub());
    // A key of other version bytes is refused unless those are the ones asked for.
    EXPECT_THROW(ExtendedKey::parse(testPub), CryptoError);
    EXPECT_THROW(ExtendedKey::parse(key.toXpub(), tprv, tpub), CryptoError);
}

TEST(Bip32, PublicKeysCannotDoPrivateThings) {
    const ExtendedKey pub = ExtendedKey::parse(kVectors[0].chain[0].xpub);
    EXPECT_THROW(pub.derive(kHardened), CryptoError);
    EXPECT_THROW(pub.derivePath("m/0/1'"), CryptoError);
    EXPECT_THROW(pub.toXprv(), CryptoError);
    EXPECT_THROW(pub.privateKey(), CryptoError);
    EXPECT_NO_THROW(pub.derivePath("m/0/1"));
}

TEST(Bip32, SeedLengthLimits) {
    EXPECT_THROW(ExtendedKey::fromSeed(Bytes(15, 1)), CryptoError);
    EXPECT_THROW(ExtendedKey::fromSeed(Bytes(65, 1)), CryptoError);
    EXPECT_NO_THROW(ExtendedKey::fromSeed(Bytes(16, 1)));
    EXPECT_NO_THROW(ExtendedKey::fromSeed(Bytes(64, 1)));
}

TEST(Bip32, DepthStopsAt255) {
    ExtendedKey key = ExtendedKey::parse(kVectors[0].chain[0].xpub);
    for (int i = 0; i < 255; ++i)
        key = key.derive(0);
    EXPECT_EQ(key.depth(), 255);
    EXPECT_THROW(key.derive(0), CryptoError);
}

struct GoodPath {
    const char* text;
    bip32::Path indexes;
};

TEST(Bip32Path, ParsesValidPaths) {
    const GoodPath cases[] = {
        {"m", {}},
        {"m/0", {0}},
        {"m/84'/0'/0'", {84 | kHardened, kHardened, kHardened}},
        {"m/0h/1/2H", {kHardened, 1, 2 | kHardened}},
        {"m/44'/60'/0'/0/7", {44 | kHardened, 60 | kHardened, kHardened, 0, 7}},
        {"m/2147483647'/2147483647", {0xFFFFFFFFu, 0x7FFFFFFFu}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bip32::parsePath(c.text), c.indexes);
    }
}

struct BadPath {
    const char* text;
    const char* message;
};

TEST(Bip32Path, RejectsBadPaths) {
    const BadPath cases[] = {
        {"", "empty"},
        {"84'/0", "must start with \"m\""},
        {"M/0", "must start with \"m\""},
        {"/0", "must start with \"m\""},
        {"m/", "empty component"},
        {"m//1", "empty component"},
        {"m/1/", "empty component"},
        {"mm/1", "after \"m\""},
        {"m/x", "not a number"},
        {"m/1a", "not a number"},
        {"m/-1", "not a number"},
        {"m/+1", "not a number"},
        {"m/ 1", "not a number"},
        {"m/1''", "not a number"},
        {"m/'", "no number"},
        {"m/h", "no number"},
        {"m/2147483648", "not below 2147483648"},
        {"m/2147483648'", "not below 2147483648"},
        {"m/99999999999999999999999", "not below 2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            bip32::parsePath(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const CryptoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
