// Our MWEB addresses against litecoind's own wallet: the same keys must give the same payloads.
#include "litecoind_regtest.h"
#include "mweb.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/mweb_address.h"
#include "qvcommon/secp256k1.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {
using namespace qvcommon;

constexpr std::uint32_t kTprvVersion = 0x04358394u;
constexpr std::uint32_t kTpubVersion = 0x043587CFu;

TEST(MwebAddressesAgainstLitecoind, SamePayloadsAsTheNodesWallet) {
    qv::test::LitecoindOptions options;
    options.mwebInactive = false;
    options.wallet = QStringLiteral("mweb");
    qv::test::LitecoindRegtest node(options);
    ASSERT_TRUE(node.started()) << node.error().toStdString();

    QStringList made;
    for (int i = 0; i < 6; ++i)
        made << node.rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("mweb")},
                         options.wallet)
                    .toString();
    const QString dumpPath = node.dataDir() + QStringLiteral("/mweb-dump.txt");
    node.rpc(QStringLiteral("dumpwallet"), QJsonArray{dumpPath}, options.wallet);
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());

    const auto master =
        QRegularExpression(QStringLiteral("extended private masterkey: (tprv\\w+)")).match(text);
    ASSERT_TRUE(master.hasMatch());
    std::map<QString, std::uint32_t> indexOf;
    auto it = QRegularExpression(QStringLiteral("addr=(tmweb1\\w+) hdkeypath=x/(\\d+)")).globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        indexOf[m.captured(1)] = m.captured(2).toUInt();
    }

    const auto root = bip32::ExtendedKey::parse(master.captured(1).toStdString(), kTprvVersion, kTpubVersion);
    const SecureBytes scanSecret = root.derivePath("m/0'/100'/0'").privateKey();
    const Bytes spendKey = secp256k1::publicKeyFromPrivate(root.derivePath("m/0'/100'/1'").privateKey());

    for (const QString& address : made) {
        SCOPED_TRACE(address.toStdString());
        ASSERT_EQ(indexOf.count(address), 1u);
        const std::uint32_t index = indexOf.at(address);
        const Bytes theirs = qvcommon::mweb::decodeStealthAddress("tmweb", address.toStdString());
        const Bytes payload = qvcommon::mweb::stealthAddressPayload(scanSecret, spendKey, index);
        EXPECT_EQ(toHex(payload), toHex(theirs));
        EXPECT_EQ(qvcommon::mweb::encodeStealthAddress(qvcommon::mweb::kTestnetHrp, payload),
                  address.toStdString());

        char* ours = Addresses(scanSecret.data(), 32, spendKey.data(), 33, static_cast<int>(index),
                               static_cast<int>(index) + 1);
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(toHex(qvcommon::mweb::decodeStealthAddress("ltcmweb", ours)), toHex(theirs));
        std::free(ours);
    }
}

} // namespace
