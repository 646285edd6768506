// Our address generators against litecoind's own descriptor wallet code, on the regtest network.
#include "address_book_test_support.h"

#include "litecoind_suite.h"

#include "wallets/bitcoin/addresses/address_encodings.h"

#include <qvcommon/encoding.h>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::LitecoindRegtest;

class AddressLitecoindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::startSuiteNode(node, test::walletlessNode()); }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }
    void SetUp() override { ASSERT_TRUE(node->started()) << node->error().toStdString(); }

    // The node's addresses of a ranged descriptor, indexes 0..last.
    static QStringList derive(const QString& descriptor, int last) {
        const auto info = node->rpc(QStringLiteral("getdescriptorinfo"), {descriptor}).toObject();
        const QString checked =
            descriptor + QLatin1Char('#') + info.value(QStringLiteral("checksum")).toString();
        QStringList out;
        for (const auto& v :
             node->rpc(QStringLiteral("deriveaddresses"), {checked, QJsonArray{0, last}}).toArray())
            out << v.toString();
        return out;
    }

    static LitecoindRegtest* node;
};

LitecoindRegtest* AddressLitecoindTest::node = nullptr;

TEST_F(AddressLitecoindTest, GeneratorsEqualTheNodesDescriptorAddresses) {
    const auto& regtest = btc::litecoinRegtest();
    // One account key of the test seed, as a watch-only wallet would import it.
    const HdNode account = test::accountNode(BitcoinAddressType::p2wpkh, 0, regtest).neutered();
    const QString tpub = QString::fromStdString(account.toXpub(0x043587CF));
    const HdNode receive = account.derive(0);
    constexpr int last = 4;

    struct Case {
        const char* name;
        QString descriptor;
        QString (*generate)(const HdNode&, int, const btc::Network&);
    };
    const QString branch = tpub + QStringLiteral("/0/*");
    const Case cases[] = {
        {"P2PKH", QStringLiteral("pkh(%1)").arg(branch), &generateP2PKHAddress},
        {"P2SH-P2WPKH", QStringLiteral("sh(wpkh(%1))").arg(branch), &generateP2SHAddress},
        {"P2WPKH", QStringLiteral("wpkh(%1)").arg(branch), &generateP2WPKHAddress},
        {"P2WSH", QStringLiteral("wsh(multi(1,%1))").arg(branch), &generateP2WSHAddress},
    };
    for (const auto& c : cases) {
        const QStringList expected = derive(c.descriptor, last);
        ASSERT_EQ(expected.size(), last + 1) << c.name;
        for (int i = 0; i <= last; ++i) {
            EXPECT_EQ(c.generate(receive, i, regtest), expected[i]) << c.name << " " << i;
            // And back: the node's address reads to the same output script.
            const auto script = node->rpc(QStringLiteral("validateaddress"), {expected[i]}).toObject();
            EXPECT_TRUE(script.value(QStringLiteral("isvalid")).toBool());
            EXPECT_EQ(QString::fromStdString(
                          qvcommon::toHex(btc::outputScriptOfAddress(expected[i].toStdString(), regtest))),
                      script.value(QStringLiteral("scriptPubKey")).toString());
        }
    }
}

TEST_F(AddressLitecoindTest, OutputScriptAddressesEqualTheNodesDecoding) {
    const auto& regtest = btc::litecoinRegtest();
    const HdNode receive = test::accountNode(BitcoinAddressType::p2tr, 0, regtest).neutered().derive(0);
    // Taproot: the node decodes what its wallet cannot make.
    const QString taproot = generateP2TRAddress(receive, 0, regtest);
    const auto info = node->rpc(QStringLiteral("validateaddress"), {taproot}).toObject();
    ASSERT_TRUE(info.value(QStringLiteral("isvalid")).toBool());
    EXPECT_TRUE(info.value(QStringLiteral("iswitness")).toBool());
    EXPECT_EQ(info.value(QStringLiteral("witness_version")).toInt(), 1);
    const QByteArray script =
        QByteArray::fromHex(info.value(QStringLiteral("scriptPubKey")).toString().toLatin1());
    EXPECT_EQ(addressFromOutputScript(script, regtest), taproot);
}

} // namespace
} // namespace qv
