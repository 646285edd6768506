#include "address_book_test_support.h"

#include "wallets/bitcoin/addresses/bitcoin_address_record.h"
#include "wallets/bitcoin/addresses/electrum_derivations.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const QString kAddress = QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu");

std::shared_ptr<BitcoinAddressRecord> record(BitcoinAddressType type, int index, int account, bool change,
                                             bool legacy = false,
                                             const btc::Network* network = &btc::bitcoinMainnet()) {
    BitcoinAddressRecord::Options o;
    o.accountIndex = account;
    o.isHidden = change;
    o.isLegacyDerivation = legacy;
    return std::make_shared<BitcoinAddressRecord>(kAddress, index, network, type, o);
}

TEST(AddressRecord, JsonRoundTripKeepsEveryField) {
    BitcoinAddressRecord::Options o;
    o.accountIndex = 2;
    o.balance = 123456789012;
    o.isHidden = true;
    o.isHiddenChecked = true;
    o.isUsed = true;
    o.name = QStringLiteral("rent \"March\"");
    o.txCount = 7;
    BitcoinAddressRecord original(kAddress, 5, &btc::bitcoinMainnet(), BitcoinAddressType::p2wpkh, o);
    ASSERT_TRUE(original.scriptHash().has_value());

    const QString json = original.toJSON();
    EXPECT_TRUE(
        json.startsWith(QStringLiteral("{\"address\":\"") + kAddress + "\",\"index\":5,\"accountIndex\":2,"));
    EXPECT_TRUE(json.endsWith(QStringLiteral(",\"type\":\"P2WPKH\",\"scriptHash\":\"") +
                              *original.scriptHash() + "\"}"));
    const auto back = BitcoinAddressRecord::fromJSON(json, &btc::bitcoinMainnet());
    EXPECT_EQ(*back, original);
    EXPECT_EQ(back->index, 5);
    EXPECT_EQ(back->accountIndex, 2);
    EXPECT_EQ(back->balance, 123456789012);
    EXPECT_TRUE(back->isHidden);
    EXPECT_TRUE(back->isHiddenChecked);
    EXPECT_TRUE(back->isUsed());
    EXPECT_FALSE(back->isLegacyDerivation);
    EXPECT_EQ(back->name, o.name);
    EXPECT_EQ(back->txCount, 7);
    EXPECT_EQ(back->type, BitcoinAddressType::p2wpkh);
    EXPECT_EQ(back->scriptHash(), original.scriptHash());
    EXPECT_EQ(back->toJSON(), json);
    // As the wallet file holds it: the text as a JSON string.
    EXPECT_EQ(original.toQuotedJSON(), OrderedJsonObject::text(json));
}

TEST(AddressRecord, OlderStoredFormsReadWithTheirDefaults) {
    struct Case {
        const char* json;
        BitcoinAddressType type;
        bool legacy;
    };
    const Case cases[] = {
        {R"({"address":"x","index":1,"type":"P2TR"})", BitcoinAddressType::p2tr, true},
        {R"({"address":"x","index":1,"type":"P2PKH"})", BitcoinAddressType::p2pkh, true},
        {R"({"address":"x","index":1,"type":"P2SH/P2WPKH"})", BitcoinAddressType::p2shP2wpkh, true},
        {R"({"address":"x","index":1,"type":"P2WSH"})", BitcoinAddressType::p2wsh, false},
        {R"({"address":"x","index":1})", BitcoinAddressType::p2wpkh, false},
        {R"({"address":"x","index":1,"type":""})", BitcoinAddressType::p2wpkh, false},
        {R"({"address":"x","index":1,"type":"P2TR","isLegacyDerivation":null})", BitcoinAddressType::p2tr,
         false},
        {R"({"address":"x","index":1,"type":"P2TR","isLegacyDerivation":false})", BitcoinAddressType::p2tr,
         false},
    };
    for (const auto& c : cases) {
        const auto r = BitcoinAddressRecord::fromJSON(QString::fromUtf8(c.json), nullptr);
        EXPECT_EQ(r->type, c.type) << c.json;
        EXPECT_EQ(r->isLegacyDerivation, c.legacy) << c.json;
        EXPECT_EQ(r->accountIndex, 0);
        EXPECT_FALSE(r->isHidden);
        EXPECT_FALSE(r->isHiddenChecked);
        EXPECT_FALSE(r->isUsed());
        EXPECT_EQ(r->txCount, 0);
        EXPECT_EQ(r->balance, 0);
        EXPECT_TRUE(r->name.isEmpty());
        EXPECT_FALSE(r->scriptHash().has_value()); // no network to compute it with
    }
}

TEST(AddressRecord, MalformedStoredRecordsAreRefused) {
    EXPECT_THROW(BitcoinAddressRecord::fromJSON(R"({"address":"x","index":1,"type":"P2XX"})", nullptr),
                 ArgumentException);
    EXPECT_THROW(BitcoinAddressRecord::fromJSON(R"({"index":1})", nullptr), FormatException);
    EXPECT_THROW(BitcoinAddressRecord::fromJSON(R"({"address":"x","index":"1"})", nullptr), FormatException);
    EXPECT_THROW(BitcoinAddressRecord::fromJSON(R"({"address":7,"index":1})", nullptr), FormatException);
    EXPECT_THROW(BitcoinAddressRecord::fromJSON(R"(["x"])", nullptr), FormatException);
}

TEST(AddressRecord, ShownDerivationPaths) {
    struct Case {
        BitcoinAddressType type;
        int index;
        int account;
        bool change;
        bool legacy;
        const btc::Network* network;
        QString path;
    };
    const Case cases[] = {
        {BitcoinAddressType::p2tr, 5, 1, true, false, &btc::bitcoinMainnet(), "m/86'/0'/1'/1/5"},
        {BitcoinAddressType::p2pkh, 3, 0, false, true, &btc::bitcoinMainnet(), electrum_path() + "/0/3"},
        {BitcoinAddressType::mweb, 7, 0, false, false, &btc::litecoinMainnet(), "m/1000'/7"},
        {BitcoinAddressType::p2pkh, 0, 0, false, false, &btc::bitcoinCashMainnet(), "m/44'/145'/0'/0/0"},
        {BitcoinAddressType::p2shP2wpkh, 2, 0, false, false, &btc::bitcoinTestnet(), "m/49'/1'/0'/0/2"},
        {BitcoinAddressType::p2wpkh, 4, 0, true, false, &btc::litecoinMainnet(), "m/84'/2'/0'/1/4"},
        {BitcoinAddressType::p2pkh, 1, 0, false, false, &btc::dogecoinMainnet(), "m/44'/3'/0'/0/1"},
        {BitcoinAddressType::p2wpkh, 1, 0, false, false, nullptr, "m/84'/0'/0'/0/1"},
        // P2WSH keys are derived on the purpose-84 branch; the path shows where they really are.
        {BitcoinAddressType::p2wsh, 9, 0, false, false, &btc::bitcoinMainnet(), "m/84'/0'/0'/0/9"},
    };
    for (const auto& c : cases) {
        BitcoinAddressRecord::Options o;
        o.accountIndex = c.account;
        o.isHidden = c.change;
        o.isLegacyDerivation = c.legacy;
        BitcoinAddressRecord r(QStringLiteral("x"), c.index, c.network, c.type, o);
        EXPECT_EQ(r.derivationPath(), c.path);
    }
}

TEST(AddressRecord, ShownP2wshPathLeadsToTheRecordsKey) {
    const auto& main = btc::bitcoinMainnet();
    const HdNode receive = test::accountNode(BitcoinAddressType::p2wsh, 0, main).derive(0);
    BitcoinAddressRecord r(generateP2WSHAddress(receive, 4, main), 4, &main, BitcoinAddressType::p2wsh, {});
    // Recovering by the shown path finds the record's key again.
    const auto path = qvcommon::bip32::parsePath(r.derivationPath().toStdString());
    const HdNode parent = test::testRoot().derivePath(std::span(path).first(path.size() - 1));
    EXPECT_EQ(generateP2WSHAddress(parent, int(path.back()), main), r.address);
}

TEST(AddressRecord, ScriptHashOfAnUndecodableAddressIsEmpty) {
    BitcoinAddressRecord r(QStringLiteral("not an address"), 0, &btc::bitcoinMainnet(),
                           BitcoinAddressType::p2wpkh, {});
    EXPECT_FALSE(r.scriptHash().has_value());
    EXPECT_EQ(r.getScriptHash(btc::bitcoinMainnet()), QString());
    EXPECT_FALSE(r.scriptHash().has_value());
}

TEST(AddressRecord, RecordsAreEqualByAddress) {
    const auto a = record(BitcoinAddressType::p2wpkh, 0, 0, false);
    const auto b = record(BitcoinAddressType::p2tr, 9, 3, true);
    EXPECT_EQ(*a, *b);
    EXPECT_TRUE(SameAddress{}(a, b));
}

TEST(SilentPaymentRecord, JsonFormsRoundTripAndDefault) {
    BitcoinSilentPaymentAddressRecord r(QStringLiteral("sp1qq"), 3, &btc::bitcoinMainnet());
    r.silentPaymentTweak = QStringLiteral("ab12");
    r.name = QStringLiteral("shop");
    r.balance = 5000;
    r.txCount = 1;
    const QString json = r.toJSON();
    EXPECT_EQ(
        json,
        QStringLiteral(R"({"address":"sp1qq","index":3,"accountIndex":0,"isHidden":false,"isUsed":false,)"
                       R"("txCount":1,"name":"shop","balance":5000,"type":"P2SP","network":"bitcoinMainnet",)"
                       R"("silent_payment_tweak":"ab12","spend_derivation_path":"m/352'/1'/0'/0'/0"})"));
    const auto back = BitcoinSilentPaymentAddressRecord::fromJSON(json);
    EXPECT_EQ(back->network, &btc::bitcoinMainnet());
    EXPECT_EQ(back->silentPaymentTweak, r.silentPaymentTweak);
    EXPECT_EQ(back->toJSON(), json);

    const auto bare = BitcoinSilentPaymentAddressRecord::fromJSON(R"({"address":"sp1qq","index":0})",
                                                                  &btc::bitcoinTestnet());
    EXPECT_EQ(bare->type, BitcoinAddressType::p2sp);
    EXPECT_EQ(bare->spendDerivationPath, "m/352'/1'/0'/0'/0");
    EXPECT_EQ(bare->network, &btc::bitcoinTestnet());
    EXPECT_FALSE(bare->silentPaymentTweak.has_value());
    EXPECT_THROW(
        BitcoinSilentPaymentAddressRecord::fromJSON(R"({"address":"sp1qq","index":0,"type":"P2XX"})"),
        ArgumentException);
}

} // namespace
} // namespace qv
