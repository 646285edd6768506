// The Litecoin wallet against litecoind: its MWEB addresses are the node wallet's own for the same
// keys, and its signed messages are the bytes the node makes and accepts.

#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "address_book_test_support.h"
#include "litecoind_regtest.h"
#include "run_task.h"
#include "test_electrum_wallet.h"

#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/secp256k1.h>

#include <QFile>
#include <QRegularExpression>

#include <map>

namespace qv {
namespace {

using test::runTask;

constexpr std::uint32_t kTprvVersion = 0x04358394u;
constexpr std::uint32_t kTpubVersion = 0x043587CFu;

class LitecoinLitecoind : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_shared<qvbox::BoxStore>(m_dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
    }
    void TearDown() override {
        if (wallet)
            runTask(wallet->close(false));
        wallet.reset();
        coins.reset();
        boxes.reset();
        AddressBookTest::TearDown();
    }
    std::shared_ptr<LitecoinWallet> build(LitecoinWalletParams p) {
        p.engine.walletInfo =
            WalletInfo::external(QStringLiteral("ltc"), QStringLiteral("ltc"), WalletType::litecoin, false, 0,
                                 QDateTime::currentDateTime(), QString(), QString(), false);
        p.engine.derivationInfo = p.engine.walletInfo->getDerivationInfo();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/1'/0'");
        p.engine.network = &btc::litecoinRegtest();
        p.engine.encryptionFileUtils = std::make_shared<test::MemoryFiles>();
        p.engine.unspentCoinsInfo = coins;
        wallet = std::make_shared<LitecoinWallet>(std::move(p));
        runTask(wallet->init());
        return wallet;
    }

    std::shared_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<LitecoinWallet> wallet;
};

TEST_F(LitecoinLitecoind, MwebAddressesAreTheNodeWalletsOwnForTheSameKeys) {
    test::LitecoindOptions options;
    options.mwebInactive = false;
    options.wallet = QStringLiteral("mweb");
    test::LitecoindRegtest node(options);
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    for (int i = 0; i < 6; ++i)
        node.rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("mweb")},
                 options.wallet);
    const QString dumpPath = node.dataDir() + QStringLiteral("/mweb-dump.txt");
    node.rpc(QStringLiteral("dumpwallet"), QJsonArray{dumpPath}, options.wallet);
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    const auto master =
        QRegularExpression(QStringLiteral("extended private masterkey: (tprv\\w+)")).match(text);
    ASSERT_TRUE(master.hasMatch());
    std::map<int, QString> theirs;
    auto it = QRegularExpression(QStringLiteral("addr=(tmweb1\\w+) hdkeypath=x/(\\d+)")).globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        theirs[m.captured(2).toInt()] = m.captured(1);
    }
    for (int i = 0; i <= 5; ++i)
        ASSERT_EQ(theirs.count(i), 1u) << "the node's address " << i;

    // The wallet restored from the node's MWEB keys, as a keys restore hands them over.
    const auto root =
        qvcommon::bip32::ExtendedKey::parse(master.captured(1).toStdString(), kTprvVersion, kTpubVersion);
    LitecoinWalletParams p;
    p.engine.xpub = QString::fromStdString(root.derivePath("m/84'/1'/0'").neutered().toXpub());
    p.scanSecretOverride =
        QString::fromStdString(qvcommon::toHex(root.derivePath("m/0'/100'/0'").privateKey()));
    p.spendPubkeyOverride = QString::fromStdString(qvcommon::toHex(
        qvcommon::secp256k1::publicKeyFromPrivate(root.derivePath("m/0'/100'/1'").privateKey())));
    auto& w = *build(std::move(p));
    runTask(w.litecoinAddresses().ensureMwebAddressUpToIndexExists(5));
    const auto& ours = w.litecoinAddresses().mwebAddrs();
    ASSERT_GE(ours.size(), 6u);
    for (const auto& [index, address] : theirs) {
        if (index >= int(ours.size()))
            continue;
        SCOPED_TRACE(index);
        EXPECT_EQ(ours[std::size_t(index)], address);
    }
}

TEST_F(LitecoinLitecoind, SignedMessagesAreTheNodesBytesAndTheNodeAcceptsThem) {
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    LitecoinWalletParams p;
    p.engine.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
    p.engine.mnemonic = QString::fromLatin1(test::kTestMnemonic);
    auto& w = *build(std::move(p));
    AddressRecordPtr record;
    for (const auto& r : w.walletAddresses().allAddresses())
        if (r->type == BitcoinAddressType::p2wpkh && r->isHidden && r->index == 3)
            record = r;
    ASSERT_TRUE(record);
    const HdNode key = w.accountHD().derive(1).derive(3);
    qvcommon::Bytes wifPayload{btc::litecoinRegtest().wifVersion};
    wifPayload.insert(wifPayload.end(), key.privateKey().begin(), key.privateKey().end());
    wifPayload.push_back(0x01);
    const QString wif = QString::fromStdString(qvcommon::base58CheckEncode(wifPayload));
    // The node verifies messages of legacy addresses only; the signature is the same for any address of
    // the key.
    const QString legacy =
        QString::fromStdString(btc::encodeAddress(btc::p2pkhOfKey(key.publicKey()), btc::litecoinRegtest()));

    const QString messages[] = {QStringLiteral("hello"), QString(253, QLatin1Char('a')),
                                QStringLiteral("Gr\u00fc\u00dfe \u2713 from the wallet")};
    for (const QString& message : messages) {
        SCOPED_TRACE(message.left(20).toStdString());
        const QString ours = runTask(w.signMessage(message, record->address));
        EXPECT_EQ(ours,
                  node.rpc(QStringLiteral("signmessagewithprivkey"), QJsonArray{wif, message}).toString());
        EXPECT_TRUE(node.rpc(QStringLiteral("verifymessage"), QJsonArray{legacy, ours, message}).toBool());
        EXPECT_TRUE(runTask(w.verifyMessage(message, ours, record->address)));
    }
}

} // namespace
} // namespace qv
