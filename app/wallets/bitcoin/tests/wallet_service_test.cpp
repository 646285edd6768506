// The Bitcoin wallet service on a temporary application directory: create, restore from seeds, keys and
// a device, open with damaged files or a wrong password, remove, and what a failed create leaves.

#include "core/payjoin_session.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/key_utils.h"
#include "core_services/native_utils.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"
#include "wallets/bitcoin/bitcoin/bitcoin_wallet_service.h"
#include "wallets/bitcoin/hardware/ledger_services.h"
#include "wallets/bitcoin/payjoin/payjoin_storage.h"

#include "address_book_test_support.h"
#include "engine_boxes.h"
#include "file_search.h"
#include "hardware_fakes.h"
#include "run_task.h"

#include <boxstore/box.h>
#include <qvcommon/bip32.h>
#include <qvcommon/random.h>

#include <QDir>
#include <QFile>

namespace qv {
namespace {

using test::fileBytes;
using test::writeFileBytes;

using test::runTask;

const char* const kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// The BIP-84 account key of the "abandon" phrase and its first receive address.
const char* const kAbandonZpub =
    "zpub6rFR7y4Q2AijBEqTUquhVz398htDFrtymD9xYYfG1m4wAcvPhXNfE3EfH1r1ADqtfSdVCToUG"
    "868RvUUkgDKf31mGDtKsAYz2oz2AGutZYs";
const char* const kAbandonFirst = "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu";
const char* const kElectrumSeed =
    "wild father tree among universe such mobile favorite target dynamic credit identify";

class BitcoinWalletServiceTest : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        boxes = test::openEngineBoxes(m_dir.filePath("boxes"));
        unspent = boxes->openBox("Unspent");
        sessions = boxes->openBox("PayjoinSessions");
        service = std::make_unique<BitcoinWalletService>(unspent, sessions, false);
        // The shell's side of the random source that new Electrum seeds are drawn from.
        setAppMessenger(&messenger);
        shell.setMethodCallHandler([](const channels::MethodCall& call, channels::MethodResult result) {
            const auto bytes =
                qvcommon::secureRandom(std::size_t(call.arguments.toMap().value("count").toInt()));
            result.success(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        });
    }
    void TearDown() override {
        for (auto& w : wallets)
            runTask(w->close(false));
        wallets.clear();
        service.reset();
        boxes.reset();
        setAppMessenger(nullptr);
        AddressBookTest::TearDown();
    }

    std::shared_ptr<WalletInfo> infoFor(const QString& name, bool recovery = false) {
        return WalletInfo::external(WalletBase::idFor(name, WalletType::bitcoin), name, WalletType::bitcoin,
                                    recovery, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    }
    // BIP-84 on the main network, as the create and restore screens pass it.
    void bip84(WalletCredentials& c) {
        c.derivationInfo = std::make_shared<DerivationInfo>();
        c.derivationInfo->derivationType = DerivationType::bip39;
        c.derivationInfo->derivationPath = QStringLiteral("m/84'/0'/0'");
    }
    std::shared_ptr<BitcoinWallet> keep(std::shared_ptr<WalletBase> w) {
        auto wallet = std::dynamic_pointer_cast<BitcoinWallet>(w);
        EXPECT_TRUE(wallet);
        if (wallet)
            wallets.push_back(wallet);
        return wallet;
    }
    std::shared_ptr<BitcoinWallet> create(const QString& name, std::optional<QString> mnemonic,
                                          std::optional<DerivationType> type, std::optional<int> words = {}) {
        auto c =
            std::make_shared<BitcoinNewWalletCredentials>(name, mnemonic, QStringLiteral("pw"), std::nullopt);
        c->walletInfo = infoFor(name);
        c->seedPhraseLength = words;
        if (type)
            c->derivationInfo->derivationType = type;
        if (type == DerivationType::bip39)
            c->derivationInfo->derivationPath = QStringLiteral("m/84'/0'/0'");
        return keep(runTask(service->create(c, false)));
    }
    std::shared_ptr<BitcoinWallet> restoreAbandon(const QString& name) {
        auto c = std::make_shared<BitcoinRestoreWalletFromSeedCredentials>(
            name, QString::fromLatin1(kAbandon), QStringLiteral("pw"), DerivationType::bip39,
            QStringLiteral("m/84'/0'/0'"), std::nullopt);
        c->walletInfo = infoFor(name, true);
        c->walletInfo->derivationInfo = c->derivationInfo;
        return keep(runTask(service->restoreFromSeed(c, false)));
    }
    static QString firstReceive(BitcoinWallet& w, BitcoinAddressType type = BitcoinAddressType::p2wpkh) {
        for (const auto& r : w.walletAddresses().allAddresses())
            if (r->type == type && !r->isHidden && r->index == 0 && r->accountIndex == 0)
                return r->address;
        return {};
    }
    QString walletDir(const QString& name) const {
        return m_dir.path() + QStringLiteral("/wallets/bitcoin/") + name;
    }
    QString typeDir() const { return m_dir.path() + QStringLiteral("/wallets/bitcoin"); }

    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> unspent;
    std::shared_ptr<qvbox::Box> sessions;
    std::unique_ptr<BitcoinWalletService> service;
    std::vector<std::shared_ptr<BitcoinWallet>> wallets;
    channels::LocalMessenger messenger;
    channels::MethodChannel shell{nativeUtilsChannelName, &messenger};
};

TEST_F(BitcoinWalletServiceTest, CreateMakesPhrasesOfTheAskedLengthAndElectrumSeedsOtherwise) {
    struct Case {
        const char* name;
        std::optional<DerivationType> type;
        std::optional<int> words;
        int expectedWords;
        bool electrum;
    };
    const Case cases[] = {
        {"twelve", DerivationType::bip39, 12, 12, false},
        {"twentyfour", DerivationType::bip39, 24, 24, false},
        {"unset", DerivationType::bip39, std::nullopt, 12, false},
        {"electrum", DerivationType::electrum, 12, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = create(QString::fromLatin1(c.name), std::nullopt, c.type, c.words);
        ASSERT_TRUE(w);
        const QString seed = w->seed();
        EXPECT_EQ(seed.split(' ').size(), c.expectedWords);
        // Each kind is checked by the mark its generator always gives it. The other kind's check is no
        // test: a random phrase passes it by chance (a BIP-39 checksum, or a version digest that starts
        // with "eb", one in 256 each).
        if (c.electrum)
            EXPECT_TRUE(runTask(checkIfMnemonicIsElectrum2(seed)));
        else
            EXPECT_TRUE(qvcommon::bip39::isValidMnemonic(seed.toStdString()));
        EXPECT_EQ(w->walletInfo()->network, QStringLiteral("bitcoinMainnet"));
        EXPECT_TRUE(WalletKeysFile::hasKeysFile(w->walletInfo()->name, WalletType::bitcoin));
        EXPECT_TRUE(w->hasPrivateKeys());
    }
}

TEST_F(BitcoinWalletServiceTest, CreateKeepsAGivenPhraseAndRefusesOneThatIsNoElectrumSeed) {
    // BIP-39 derivation: the given phrase is the wallet's.
    auto bip39 = create("given", QString::fromLatin1(kAbandon), DerivationType::bip39);
    EXPECT_EQ(firstReceive(*bip39), kAbandonFirst);

    // Electrum derivation: a valid Electrum seed is kept as given.
    auto electrum = create("givenElectrum", QString::fromLatin1(kElectrumSeed), DerivationType::electrum);
    EXPECT_EQ(electrum->seed(), kElectrumSeed);

    // A BIP-39 phrase under Electrum derivation is not silently swapped for a new seed.
    auto c = std::make_shared<BitcoinNewWalletCredentials>(
        QStringLiteral("swapped"), QString::fromLatin1(kAbandon), QStringLiteral("pw"), std::nullopt);
    c->walletInfo = infoFor(c->name);
    c->derivationInfo->derivationType = DerivationType::electrum;
    try {
        runTask(service->create(c, false));
        FAIL() << "created";
    } catch (const BitcoinMnemonicIsIncorrectException& e) {
        EXPECT_EQ(e.message(),
                  "Bitcoin mnemonic has incorrect format. Mnemonic should contain 12 or 24 words "
                  "separated by space.");
    }
    EXPECT_FALSE(QDir(walletDir("swapped")).exists() && !QDir(walletDir("swapped")).isEmpty());
}

TEST_F(BitcoinWalletServiceTest, RestoresFromElectrumAndBip39SeedsAndRefusesOthers) {
    auto bip39 = restoreAbandon("restored");
    EXPECT_EQ(firstReceive(*bip39), kAbandonFirst);

    // An Electrum seed under Electrum derivation: the P2WPKH child 0/0 of m/0' of its Electrum seed.
    auto c = std::make_shared<BitcoinRestoreWalletFromSeedCredentials>(
        QStringLiteral("electrumRestored"), QString::fromLatin1(kElectrumSeed), QStringLiteral("pw"),
        DerivationType::electrum, QStringLiteral("m/0'"), std::nullopt);
    c->walletInfo = infoFor(c->name, true);
    c->walletInfo->derivationInfo = c->derivationInfo;
    auto electrum = keep(runTask(service->restoreFromSeed(c, true)));
    const QByteArray seed = runTask(mnemonicToSeedBytes(QString::fromLatin1(kElectrumSeed)));
    const qvcommon::Bytes seedBytes(seed.begin(), seed.end());
    const HdNode account = HdNode::fromSeed(seedBytes).derivePath("m/0'");
    EXPECT_EQ(firstReceive(*electrum), generateP2WPKHAddress(account.derive(0), 0, btc::bitcoinTestnet()));
    EXPECT_EQ(electrum->walletInfo()->network, QStringLiteral("bitcoinTestnet"));

    auto bad = std::make_shared<BitcoinRestoreWalletFromSeedCredentials>(
        QStringLiteral("bad"), QStringLiteral("abandon abandon abandon"), QStringLiteral("pw"),
        DerivationType::bip39, QStringLiteral("m/84'/0'/0'"), std::nullopt);
    bad->walletInfo = infoFor(bad->name, true);
    EXPECT_THROW(runTask(service->restoreFromSeed(bad, false)), BitcoinMnemonicIsIncorrectException);
    // Credentials of another kind are a programming error.
    EXPECT_THROW(runTask(service->create(bad, false)), CredentialsTypeError);
}

TEST_F(BitcoinWalletServiceTest, WatchOnlyFromZpubAndADeviceAccountOnTheMainNetwork) {
    auto keys = std::make_shared<BitcoinWalletFromKeysCredentials>(
        QStringLiteral("watch"), QStringLiteral("pw"), QString::fromLatin1(kAbandonZpub));
    keys->walletInfo = infoFor(keys->name, true);
    keys->walletInfo->derivationInfo = std::make_shared<DerivationInfo>();
    keys->walletInfo->derivationInfo->derivationType = DerivationType::bip39;
    keys->walletInfo->derivationInfo->derivationPath = QStringLiteral("m/84'/0'/0'");
    auto watch = keep(runTask(service->restoreFromKeys(keys, false)));
    EXPECT_FALSE(watch->hasPrivateKeys());
    EXPECT_FALSE(watch->mnemonic());
    EXPECT_EQ(watch->xpub(), convertAnyToXpub(QString::fromLatin1(kAbandonZpub)));
    EXPECT_EQ(firstReceive(*watch), kAbandonFirst);

    // The device's first account, as its service offers it.
    auto ledger = std::make_shared<test::FakeBitcoinLedger>();
    const auto accounts = runTask(btc::BitcoinLedgerService(ledger->app).getAvailableAccounts(0));
    ASSERT_FALSE(accounts.empty());
    auto hw = std::make_shared<BitcoinRestoreWalletFromHardware>(QStringLiteral("device"), accounts.front(),
                                                                 HardwareWalletType::ledger);
    hw->walletInfo = WalletInfo::external(
        WalletBase::idFor(hw->name, WalletType::bitcoin), hw->name, WalletType::bitcoin, true, 0,
        QDateTime::currentDateTime(), QString(), QString(), false, std::nullopt, HardwareWalletType::ledger);
    hw->walletInfo->network = QStringLiteral("bitcoinTestnet");
    hw->walletInfo->derivationInfo = std::make_shared<DerivationInfo>();
    hw->walletInfo->derivationInfo->derivationType = DerivationType::bip39;
    auto device = keep(runTask(service->restoreFromHardwareWallet(hw)));
    EXPECT_EQ(device->walletInfo()->network, QStringLiteral("bitcoinMainnet"));
    EXPECT_EQ(device->derivationInfo()->derivationPath,
              QString::fromStdString(accounts.front().derivationPath));
    EXPECT_EQ(firstReceive(*device).toStdString(),
              ledger->keys.firstAddress(accounts.front().derivationPath, "bc"));
    const auto stored = WalletInfo::get(QStringLiteral("device"), WalletType::bitcoin);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->network, QStringLiteral("bitcoinMainnet"));
}

// With no backup copy to fall back to, the keys alone open the wallet; its damaged file is kept aside.
TEST_F(BitcoinWalletServiceTest, OpensWithADamagedWalletFileFromTheKeysFile) {
    auto made = restoreAbandon("damaged");
    runTask(made->close(false));
    wallets.clear();
    const QString base = walletDir("damaged") + QStringLiteral("/damaged");
    const QByteArray garbage("\x03 not a wallet file");
    writeFileBytes(base, garbage);

    auto opened = keep(runTask(service->openWallet(QStringLiteral("damaged"), QStringLiteral("pw"))));
    EXPECT_EQ(opened->seed(), kAbandon);
    EXPECT_EQ(firstReceive(*opened), kAbandonFirst);
    EXPECT_EQ(fileBytes(typeDir() + QStringLiteral("/damaged.failed/damaged")), garbage);
}

// A wallet file that is damaged or gone opens from its backup copy, with the addresses it had used, and
// the backup copy is left as it was.
TEST_F(BitcoinWalletServiceTest, ADamagedOrMissingWalletFileOpensItsBackupCopy) {
    enum class Damage { truncated, flipped, deleted };
    for (const Damage damage : {Damage::truncated, Damage::flipped, Damage::deleted}) {
        SCOPED_TRACE(int(damage));
        const QString name = QStringLiteral("main%1").arg(int(damage));
        auto made = restoreAbandon(name);
        AddressRecordPtr first;
        for (const auto& r : made->walletAddresses().allAddresses())
            if (r->type == BitcoinAddressType::p2wpkh && !r->isHidden && r->index == 0 &&
                r->accountIndex == 0)
                first = r;
        ASSERT_TRUE(first);
        first->setAsUsed();
        runTask(made->save());
        runTask(made->close(false));
        wallets.clear();
        // The first open keeps the backup copy.
        auto again = keep(runTask(service->openWallet(name, QStringLiteral("pw"))));
        runTask(again->close(false));
        wallets.clear();
        const QString backupFile = typeDir() + QLatin1Char('/') + name + QStringLiteral(".backup/") + name;
        const QByteArray backup = fileBytes(backupFile);
        ASSERT_FALSE(backup.isEmpty());

        const QString base = walletDir(name) + QLatin1Char('/') + name;
        QByteArray bytes = fileBytes(base);
        switch (damage) {
        case Damage::truncated:
            writeFileBytes(base, bytes.left(bytes.size() / 2));
            break;
        case Damage::flipped:
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
            writeFileBytes(base, bytes);
            break;
        case Damage::deleted:
            ASSERT_TRUE(QFile::remove(base));
            break;
        }

        auto opened = keep(runTask(service->openWallet(name, QStringLiteral("pw"))));
        EXPECT_EQ(opened->seed(), kAbandon);
        bool used = false;
        for (const auto& r : opened->walletAddresses().allAddresses())
            if (r->address == first->address)
                used = r->isUsed();
        EXPECT_TRUE(used);
        EXPECT_NE(opened->walletAddresses().address(), first->address);
        EXPECT_EQ(fileBytes(backupFile), backup);
        EXPECT_EQ(QDir(typeDir() + QLatin1Char('/') + name + QStringLiteral(".failed")).exists(),
                  damage != Damage::deleted);
        runTask(opened->close(false));
        wallets.clear();
    }
}

// Neither the wallet file nor its backup copy loads: the keys open the wallet with a notice for the user,
// and the backup copy is not replaced by the rebuilt state until a sync has completed.
TEST_F(BitcoinWalletServiceTest, ABackupThatDoesNotLoadEitherStaysUntilASyncCompletes) {
    const QString name = QStringLiteral("both");
    auto made = restoreAbandon(name);
    runTask(made->close(false));
    wallets.clear();
    auto first = keep(runTask(service->openWallet(name, QStringLiteral("pw"))));
    EXPECT_FALSE(first->openNotice);
    runTask(first->close(false));
    wallets.clear();
    const QString base = walletDir(name) + QLatin1Char('/') + name;
    const QString backupFile = typeDir() + QLatin1Char('/') + name + QStringLiteral(".backup/") + name;
    QByteArray damagedBackup = fileBytes(backupFile);
    ASSERT_FALSE(damagedBackup.isEmpty());
    damagedBackup[damagedBackup.size() / 2] = char(damagedBackup[damagedBackup.size() / 2] ^ 0x5a);
    writeFileBytes(backupFile, damagedBackup);
    const QByteArray garbage("\x03 not a wallet file");
    writeFileBytes(base, garbage);

    auto rebuilt = keep(runTask(service->openWallet(name, QStringLiteral("pw"))));
    EXPECT_EQ(rebuilt->seed(), kAbandon);
    ASSERT_TRUE(rebuilt->openNotice);
    EXPECT_TRUE(rebuilt->openNotice->contains(QStringLiteral("\"both\"")));
    EXPECT_TRUE(rebuilt->openNotice->contains(QStringLiteral("\"both.failed\"")));
    EXPECT_EQ(fileBytes(typeDir() + QStringLiteral("/both.failed/both")), garbage);
    EXPECT_TRUE(isRebuiltFromKeys(name, WalletType::bitcoin));
    runTask(rebuilt->save());
    runTask(rebuilt->close(false));
    wallets.clear();

    // The rebuilt file loads now; its state still does not replace the backup copy.
    auto reopened = keep(runTask(service->openWallet(name, QStringLiteral("pw"))));
    EXPECT_FALSE(reopened->openNotice);
    EXPECT_EQ(fileBytes(backupFile), damagedBackup);
    runTask(reopened->close(false));
    wallets.clear();

    // Once a sync has completed (it takes the mark away), the next open keeps a backup again.
    clearRebuiltFromKeys(name, WalletType::bitcoin);
    auto synced = keep(runTask(service->openWallet(name, QStringLiteral("pw"))));
    EXPECT_NE(fileBytes(backupFile), damagedBackup);
    EXPECT_EQ(fileBytes(backupFile), fileBytes(base));
}

TEST_F(BitcoinWalletServiceTest, OpenPutsTheBackupBackOnlyForDamagedFiles) {
    auto made = restoreAbandon("kept");
    runTask(made->close(false));
    wallets.clear();
    // A first open keeps the backup.
    auto first = keep(runTask(service->openWallet(QStringLiteral("kept"), QStringLiteral("pw"))));
    runTask(first->close(false));
    wallets.clear();
    ASSERT_TRUE(QFile::exists(typeDir() + QStringLiteral("/kept.backup/kept.keys")));
    const QString keysPath = walletDir("kept") + QStringLiteral("/kept.keys");
    const QByteArray goodKeys = fileBytes(keysPath);

    // Both keys files damaged (the spare copy would otherwise stand in).
    const QByteArray garbage("\x03 garbage keys");
    writeFileBytes(keysPath, garbage);
    writeFileBytes(keysPath + QStringLiteral(".backup"), garbage);

    // A wrong password fails as itself and puts nothing back.
    EXPECT_ANY_THROW(runTask(service->openWallet(QStringLiteral("kept"), QStringLiteral("wrong"))));
    EXPECT_EQ(fileBytes(keysPath), garbage);
    EXPECT_FALSE(QDir(typeDir() + QStringLiteral("/kept.failed")).exists());

    // The right password opens the wallet file, so the keys files are damaged: set aside, then restored.
    auto reopened = keep(runTask(service->openWallet(QStringLiteral("kept"), QStringLiteral("pw"))));
    EXPECT_EQ(reopened->seed(), kAbandon);
    EXPECT_EQ(fileBytes(keysPath), goodKeys);
    EXPECT_EQ(fileBytes(typeDir() + QStringLiteral("/kept.failed/kept.keys")), garbage);
    EXPECT_EQ(fileBytes(typeDir() + QStringLiteral("/kept.failed/kept.keys.backup")), garbage);
}

TEST_F(BitcoinWalletServiceTest, RemoveDeletesFilesBackupsRecordsCoinsAndSessions) {
    auto made = restoreAbandon("gone");
    auto other = restoreAbandon("stays");
    const QString goneId = made->walletInfo()->id;
    const QString staysId = other->walletInfo()->id;
    runTask(made->close(false));
    std::erase(wallets, made);
    runTask(service->saveBackup(QStringLiteral("gone")));
    QDir().mkpath(typeDir() + QStringLiteral("/gone.backup.old"));
    UnspentCoinsStore coins(unspent);
    coins.add(UnspentCoinsInfo(goneId, QStringLiteral("aa"), false, true, QString(), QStringLiteral("a1"),
                               1000, 0, false));
    coins.add(UnspentCoinsInfo(staysId, QStringLiteral("bb"), false, true, QString(), QStringLiteral("a2"),
                               1000, 0, false));
    payjoin::PayjoinStorage storage(sessions);
    storage.insertReceiverSession(QStringLiteral("r1"), QStringLiteral("{}"), goneId);
    storage.insertSenderSession(QStringLiteral("{}"), QStringLiteral("https://pj.example/a"), goneId,
                                QStringLiteral("1"));
    storage.insertReceiverSession(QStringLiteral("r2"), QStringLiteral("{}"), staysId);

    runTask(service->remove(QStringLiteral("gone")));
    EXPECT_FALSE(QDir(walletDir("gone")).exists());
    EXPECT_FALSE(QDir(typeDir() + QStringLiteral("/gone.backup")).exists());
    EXPECT_FALSE(QDir(typeDir() + QStringLiteral("/gone.backup.old")).exists());
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("gone"), WalletType::bitcoin));
    EXPECT_TRUE(coins.entriesOf(goneId).empty());
    EXPECT_EQ(coins.entriesOf(staysId).size(), 1u);
    EXPECT_EQ(sessions->size(), 1u);
    EXPECT_TRUE(storage.get(PayjoinSession::receiverKey(QStringLiteral("r2"))));
    EXPECT_TRUE(QDir(walletDir("stays")).exists());

    // A name without a record: its directory goes, then "Wallet not found".
    QDir().mkpath(walletDir("ghost"));
    try {
        runTask(service->remove(QStringLiteral("ghost")));
        FAIL() << "removed";
    } catch (const WalletNotFoundException& e) {
        EXPECT_EQ(e.message(), "Wallet not found");
    }
    EXPECT_FALSE(QDir(walletDir("ghost")).exists());
    EXPECT_THROW(runTask(service->openWallet(QStringLiteral("ghost"), QStringLiteral("pw"))),
                 WalletNotFoundException);
}

// Exposes the shared create path to a build that fails after writing.
class FailingBitcoinService : public BitcoinWalletService {
public:
    using BitcoinWalletService::BitcoinWalletService;
    QCoro::Task<std::shared_ptr<WalletBase>> failAfterWriting(std::shared_ptr<WalletCredentials> c) {
        const auto info = c->walletInfo;
        std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build =
            [info]() -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
            info->save();
            QFile keys(pathForWallet(info->name, WalletType::bitcoin) + QStringLiteral(".keys"));
            keys.open(QIODevice::WriteOnly);
            keys.write("seed of a wallet that never was");
            keys.close();
            throw QovaException(QStringLiteral("failed on the way"));
            co_return std::shared_ptr<ElectrumWalletBase>();
        };
        co_return co_await makeWallet(*c, build);
    }
};

TEST_F(BitcoinWalletServiceTest, AFailedCreateLeavesNothingAndALaterOneNeverOpensOldFiles) {
    FailingBitcoinService failing(unspent, sessions, false);
    auto c = std::make_shared<BitcoinNewWalletCredentials>(QStringLiteral("again"), std::nullopt,
                                                           QStringLiteral("pw"), std::nullopt);
    c->walletInfo = infoFor(c->name);
    EXPECT_THROW(runTask(failing.failAfterWriting(c)), QovaException);
    EXPECT_FALSE(QDir(walletDir("again")).exists());
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("again"), WalletType::bitcoin));

    // The same name made properly afterwards holds its own seed.
    auto made = restoreAbandon("again");
    EXPECT_EQ(made->seed(), kAbandon);

    // Files of an earlier wallet in the directory: refused, and they stay as they were.
    QDir().mkpath(walletDir("leftover"));
    writeFileBytes(walletDir("leftover") + QStringLiteral("/leftover.keys"), "older keys");
    EXPECT_THROW(create("leftover", std::nullopt, DerivationType::bip39), WalletExistsException);
    EXPECT_EQ(fileBytes(walletDir("leftover") + QStringLiteral("/leftover.keys")), "older keys");
}

} // namespace
} // namespace qv
