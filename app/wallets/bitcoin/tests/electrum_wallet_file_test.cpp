// The wallet file: its stored order, older forms of its index keys, defaults, the keys files written
// once, and a password change that keeps every file readable.

#include "electrum_wallet_test_support.h"

#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/bitcoin/engine/electrum_wallet_snapshot.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonArray>

namespace qv::test {
namespace {

// A wallet file as an older release wrote it: index keys as decimal texts, no "useLightning",
// "alwaysScan" or "mweb_addresses", a number among the address texts.
const char* const kLegacyWalletFile =
    R"({"mnemonic":"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",)"
    R"("xpub":"xpub6CatWdiZiodmUeTDp8LT5or8nmbKNcuyvz7WyksVFkKB4RHwCD3XyuvPEbvqAQY3rAPshWcMLoP2fMFMKHPJ4ZeZXYVUhLv1VMrjPC7PW6V",)"
    R"("passphrase":"","account_index":"7","change_address_index":"2",)"
    R"("addresses":["{\"address\":\"bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu\",\"index\":0,\"isHidden\":false,)"
    R"(\"isUsed\":true,\"txCount\":2,\"balance\":1500,\"type\":\"P2WPKH\"}",5],)"
    R"("address_page_type":"P2TR","balance":"{\"confirmed\":1500,\"unconfirmed\":-200,\"frozen\":0}",)"
    R"("derivationTypeIndex":3,"derivationPath":"m/84'/0'/0'","silent_addresses":[],"silent_address_index":"x"})";

// Real encrypted files on disk, counting the writes per file name.
class CountingFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        if (failing && path.endsWith(*failing))
            throw QovaException(QStringLiteral("disk full"));
        ++writes[path.section(QLatin1Char('/'), -1)];
        co_await real->write(path, password, text);
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        co_return co_await real->read(path, password);
    }
    std::shared_ptr<EncryptionFileUtils> real = encryptionFileUtilsFor(false);
    std::map<QString, int> writes;
    std::optional<QString> failing;
};

// Keys and history at once; a write of the wallet file itself holds until the test releases it.
class SlowWalletFile : public MemoryFiles {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        co_await holdIfWalletFile(path);
        co_await MemoryFiles::write(path, password, text);
    }
    QCoro::Task<void> writeUtf8(QString path, QString password, QByteArray text) override {
        co_await holdIfWalletFile(path);
        co_await MemoryFiles::writeUtf8(path, password, text);
    }
    QCoro::Task<void> holdIfWalletFile(QString path) {
        if (!path.endsWith(QStringLiteral("/engine")))
            co_return;
        held = true;
        while (!release) {
            QTimer timer;
            timer.start(5);
            co_await timer;
        }
    }
    bool held = false;
    bool release = false;
};

class WalletFileTest : public EngineFixture {
protected:
    std::shared_ptr<CountingFiles> disk = std::make_shared<CountingFiles>();
    QString base() const { return pathForWallet(wallet->walletInfo()->name, wallet->type()); }
    ElectrumWalletSnapshot load(const QString& password) {
        return runTask(ElectrumWalletSnapshot::load(disk, wallet->walletInfo()->name, wallet->type(),
                                                    password, &wallet->network()));
    }
    bool keysReadableWith(const QString& password, const QString& file) {
        try {
            return runTask(disk->read(base() + file, password)).contains(QStringLiteral("mnemonic"));
        } catch (const std::exception&) {
            return false;
        }
    }
    // Top-level keys in the order the text holds them (nested records are texts, so their keys are
    // escaped and never match).
    static QStringList topLevelKeys(const QString& text) {
        static const QRegularExpression key(QString::fromUtf8(R"re([{,]"([A-Za-z_]+)":)re"));
        QStringList out;
        for (auto it = key.globalMatch(text); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }
};

TEST_F(WalletFileTest, ALegacyFileOpensWithItsIndexesAndTheDefaults) {
    const auto s = ElectrumWalletSnapshot::fromJSON(QString::fromUtf8(kLegacyWalletFile), WalletType::bitcoin,
                                                    &btc::bitcoinMainnet());
    EXPECT_EQ(s.regularAddressIndex, (std::map<QString, int>{{"P2WPKH", 7}}));
    EXPECT_EQ(s.changeAddressIndex, (std::map<QString, int>{{"P2WPKH", 2}}));
    ASSERT_EQ(s.addresses.size(), 1u); // the number is skipped
    EXPECT_TRUE(s.addresses[0]->isUsed());
    EXPECT_EQ(s.addresses[0]->balance, 1500);
    EXPECT_TRUE(s.useLightning);
    EXPECT_FALSE(s.alwaysScan);
    EXPECT_EQ(s.balance.confirmed().amount(), 1500);
    EXPECT_EQ(s.balance.unconfirmed().amount(), -200);
    EXPECT_FALSE(s.lightningBalance);
    EXPECT_EQ(s.derivationType, DerivationType::bip39);
    EXPECT_EQ(s.derivationPath, QStringLiteral("m/84'/0'/0'"));
    EXPECT_EQ(s.silentAddressIndex, 0);
    EXPECT_EQ(s.addressPageType, QStringLiteral("P2TR"));
    EXPECT_EQ(s.passphrase, QString());
    EXPECT_TRUE(s.mwebAddresses.empty());
}

TEST_F(WalletFileTest, IndexKeysAreReadEachOnItsOwn) {
    struct Case {
        const char* json;
        std::map<QString, int> regular;
        std::map<QString, int> change;
        int silent;
    };
    const Case cases[] = {
        {R"({"account_index":{"P2WPKH":4,"P2TR":1},"change_address_index":{"P2WPKH":2},"silent_address_index":"3"})",
         {{"P2WPKH", 4}, {"P2TR", 1}},
         {{"P2WPKH", 2}},
         3},
        {R"({"account_index":{"P2WPKH":"4"},"change_address_index":12,"silent_address_index":3})",
         {{"P2WPKH", 0}},
         {{"P2WPKH", 0}},
         0},
        {R"({"account_index":"seven","change_address_index":{"P2TR":1.5}})",
         {{"P2WPKH", 0}},
         {{"P2WPKH", 0}},
         0},
        {R"({})", {{"P2WPKH", 0}}, {{"P2WPKH", 0}}, 0},
    };
    for (const auto& c : cases) {
        const auto s = ElectrumWalletSnapshot::fromJSON(QString::fromUtf8(c.json), WalletType::bitcoin,
                                                        &btc::bitcoinMainnet());
        EXPECT_EQ(s.regularAddressIndex, c.regular) << c.json;
        EXPECT_EQ(s.changeAddressIndex, c.change) << c.json;
        EXPECT_EQ(s.silentAddressIndex, c.silent) << c.json;
        EXPECT_EQ(s.derivationType, DerivationType::electrum) << c.json;
        EXPECT_EQ(s.derivationPath, QStringLiteral("m/0'")) << c.json;
    }
    for (const char* bad : {R"({"mnemonic":5})", R"({"alwaysScan":"yes"})", R"({"derivationTypeIndex":9})",
                            R"({"addresses":"none"})", R"([])", "not json"}) {
        EXPECT_THROW(ElectrumWalletSnapshot::fromJSON(QString::fromUtf8(bad), WalletType::bitcoin,
                                                      &btc::bitcoinMainnet()),
                     FormatException)
            << bad;
    }
}

TEST_F(WalletFileTest, SavedFileKeepsItsOrderAndReadsBack) {
    makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, disk);
    book->receiveIndexByType = {{"P2WPKH", 3}, {"P2TR", 1}};
    book->changeIndexByType = {{"P2WPKH", 5}};
    book->silentAddressIndex = 2;
    book->lightningAddress.set(QStringLiteral("satoshi@example.org"));
    wallet->alwaysScan.set(true);
    wallet->setUseLightning(false);
    const auto c = wallet->currency();
    wallet->balance.set(c, std::make_shared<ElectrumBalance>(Money(900, c), Money(100, c), Money(0, c)));
    receive(BitcoinAddressType::p2tr)->setAsUsed();

    const QString text = wallet->toJSON();
    EXPECT_EQ(
        topLevelKeys(text),
        (QStringList{"mnemonic", "xpub", "passphrase", "account_index", "change_address_index", "addresses",
                     "address_page_type", "balance", "lightningBalance", "derivationTypeIndex",
                     "derivationPath", "silent_addresses", "silent_address_index", "mweb_addresses",
                     "alwaysScan", "useLightning", "cachedLightningAddress"}));
    EXPECT_TRUE(text.contains(QString::fromUtf8(R"("lightningBalance":null)")));
    EXPECT_TRUE(text.contains(QString::fromUtf8(R"("derivationTypeIndex":3,"derivationPath":null)")));
    EXPECT_TRUE(text.contains(QString::fromUtf8(R"("addresses":["{\"address\":)")));
    // The records' texts, each as the document writer writes a text.
    QStringList records;
    for (const auto& r : book->allAddresses())
        records.append(r->toJSON());
    EXPECT_TRUE(text.contains(QStringLiteral("\"addresses\":") +
                              OrderedJsonObject::text(QJsonArray::fromStringList(records)) +
                              QStringLiteral(",\"address_page_type\":")));

    runTask(wallet->save());
    const auto s = load(QStringLiteral("pw"));
    EXPECT_EQ(s.mnemonic, QString::fromLatin1(kTestMnemonic));
    EXPECT_EQ(s.xpub, wallet->xpub());
    EXPECT_EQ(s.regularAddressIndex, book->receiveIndexByType);
    EXPECT_EQ(s.changeAddressIndex, book->changeIndexByType);
    EXPECT_EQ(s.addresses.size(), book->allAddresses().size());
    EXPECT_TRUE(std::ranges::any_of(s.addresses, [&](const AddressRecordPtr& r) {
        return r->address == receive(BitcoinAddressType::p2tr)->address && r->isUsed();
    }));
    EXPECT_EQ(s.silentAddressIndex, 2);
    EXPECT_EQ(s.silentAddresses.size(), book->silentAddressRecords.values().size());
    EXPECT_TRUE(s.alwaysScan);
    EXPECT_FALSE(s.useLightning);
    EXPECT_EQ(s.cachedLightningAddress, QStringLiteral("satoshi@example.org"));
    EXPECT_EQ(s.balance.confirmed().amount(), 900);
    EXPECT_EQ(s.balance.unconfirmed().amount(), 100);
    EXPECT_EQ(s.addressPageType, QStringLiteral("P2WPKH"));
    EXPECT_EQ(s.derivationType, DerivationType::bip39);

    // Without a balance entry the file says null and reopens with a zero balance.
    wallet->balance.remove(c);
    EXPECT_TRUE(wallet->toJSON().contains(QString::fromUtf8(R"("balance":null)")));
    runTask(wallet->save());
    const auto reopened = load(QStringLiteral("pw")).balance;
    EXPECT_EQ(reopened.confirmed().amount() + reopened.unconfirmed().amount() + reopened.frozen().amount(),
              0);
}

TEST_F(WalletFileTest, KeysFilesAreWrittenOnlyWhenNeitherExists) {
    makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, disk);
    runTask(wallet->save());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(base() + QStringLiteral(".keys.backup")); }));
    runTask(wallet->save());
    spin(std::chrono::milliseconds(50));
    EXPECT_EQ(disk->writes["engine.keys"], 1);
    EXPECT_EQ(disk->writes["engine.keys.backup"], 1);
    EXPECT_EQ(disk->writes["engine"], 2);
    EXPECT_GE(disk->writes["transactions.json"], 1);
    const WalletKeysData keys = runTask(WalletKeysFile::readKeysFile(
        QStringLiteral("engine"), WalletType::bitcoin, QStringLiteral("pw"), disk));
    EXPECT_EQ(keys.mnemonic, QString::fromLatin1(kTestMnemonic));
    EXPECT_EQ(keys.xPub, wallet->xpub());
}

TEST_F(WalletFileTest, APasswordChangeRewritesBothKeysFilesSoTheFallbackOpenReadsThem) {
    makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, disk);
    runTask(wallet->save());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(base() + QStringLiteral(".keys.backup")); }));

    runTask(wallet->changePassword(QStringLiteral("new")));
    EXPECT_EQ(wallet->password(), QStringLiteral("new"));
    for (const char* file : {".keys", ".keys.backup"}) {
        EXPECT_TRUE(keysReadableWith(QStringLiteral("new"), QString::fromLatin1(file))) << file;
        EXPECT_FALSE(keysReadableWith(QStringLiteral("pw"), QString::fromLatin1(file))) << file;
    }
    EXPECT_EQ(load(QStringLiteral("new")).mnemonic, QString::fromLatin1(kTestMnemonic));
    EXPECT_NO_THROW(runTask(disk->read(wallet->history().filePath(), QStringLiteral("new"))));
    // A lost ".keys" is rebuilt from the spare copy with the new password.
    ASSERT_TRUE(QFile::remove(base() + QStringLiteral(".keys")));
    const WalletKeysData keys = runTask(WalletKeysFile::readKeysFile(
        QStringLiteral("engine"), WalletType::bitcoin, QStringLiteral("new"), disk));
    EXPECT_EQ(keys.mnemonic, QString::fromLatin1(kTestMnemonic));
}

TEST_F(WalletFileTest, AFailedPasswordChangeKeepsTheOldPasswordOnEveryFile) {
    makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, disk);
    runTask(wallet->save());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(base() + QStringLiteral(".keys.backup")); }));
    disk->failing = QStringLiteral("/engine");
    EXPECT_THROW(runTask(wallet->changePassword(QStringLiteral("new"))), QovaException);
    disk->failing.reset();
    EXPECT_EQ(wallet->password(), QStringLiteral("pw"));
    EXPECT_TRUE(keysReadableWith(QStringLiteral("pw"), QStringLiteral(".keys")));
    EXPECT_TRUE(keysReadableWith(QStringLiteral("pw"), QStringLiteral(".keys.backup")));
    EXPECT_EQ(load(QStringLiteral("pw")).mnemonic, QString::fromLatin1(kTestMnemonic));
}

TEST_F(WalletFileTest, SavesInFlightWhenTheWalletIsClosedEndWithoutTouchingIt) {
    auto slow = std::make_shared<SlowWalletFile>();
    makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, slow);
    const QString path = base();
    struct Outcome {
        bool done = false;
        QString error;
    };
    const auto run = [](QCoro::Task<void> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (const std::exception& e) {
            outcome->error = QString::fromUtf8(e.what());
        }
        outcome->done = true;
    };
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    run(wallet->save(), first);
    run(wallet->save(), second); // waits for the first write
    ASSERT_TRUE(waitUntil([&] { return slow->held; }));
    wallet.reset();
    slow->release = true;
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->error, QString());
    EXPECT_TRUE(slow->files.contains(path));
    EXPECT_TRUE(second->error.contains(QStringLiteral("closed"))) << second->error.toStdString();
}

} // namespace
} // namespace qv::test
