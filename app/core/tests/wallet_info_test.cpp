#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core/wallet_info_address.h"
#include "core/wallet_info_address_map.h"
#include "db_test_support.h"
#include "stub_wallet.h"
#include "thread_cpu_time.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::DatabaseTest;

std::shared_ptr<WalletInfo> newWallet(const QString& name, WalletType type = WalletType::bitcoin) {
    return WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                QDateTime::fromMSecsSinceEpoch(1700000000123), "/wallets/" + name,
                                "/wallets/" + name + "/" + name, true);
}

// A failure planted for one address value, to see what a failing write leaves behind.
void failInsertsOf(AppDatabase& db, const QString& table, const QString& column, const QString& value) {
    db.execute(QStringLiteral("CREATE TEMP TRIGGER fail_%1 BEFORE INSERT ON %1 WHEN NEW.%2 = '%3' "
                              "BEGIN SELECT RAISE(ABORT, 'planted failure'); END")
                   .arg(table, column, value));
}

class WalletInfoRecords : public DatabaseTest {};

TEST_F(WalletInfoRecords, ExternalRecordDefaults) {
    struct Case {
        WalletType type;
        std::optional<bool> multiAccounts;
    };
    for (const Case c : {Case{WalletType::bitcoin, false}, Case{WalletType::monero, true},
                         Case{WalletType::wownero, true}, Case{WalletType::litecoin, std::nullopt}}) {
        const auto info = newWallet("w", c.type);
        EXPECT_EQ(info->isMultiAccountsEnabled, c.multiAccounts) << enumName(c.type).toStdString();
        EXPECT_EQ(info->walletInfoId, 0);
        EXPECT_EQ(info->walletInfoDerivationInfoId, -1);
        EXPECT_EQ(info->timestamp, 1700000000123);
        EXPECT_TRUE(info->address.isEmpty());
        EXPECT_TRUE(info->showCombinedBalance);
    }
    const auto litecoin = newWallet("ltc", WalletType::litecoin);
    litecoin->save();
    const auto row =
        db().query("WalletInfo", {"isMultiAccountsEnabled"}, "walletInfoId = ?", {litecoin->walletInfoId});
    EXPECT_TRUE(row.first().value("isMultiAccountsEnabled").isNull());
}

TEST_F(WalletInfoRecords, RoundTripsEveryField) {
    auto info = newWallet("full", WalletType::monero);
    info->isRecovery = true;
    info->restoreHeight = 3100000;
    info->address = "4Addr";
    info->yatEid = "eid";
    info->yatLastUsedAddressRaw = "raw";
    info->hardwareWalletType = HardwareWalletType::trezor;
    info->parentAddress = "parent";
    info->hashedWalletIdentifier = "hash";
    info->isNonSeedWallet = true;
    info->sortOrder = 4;
    info->currentAccountIndex = 2;
    info->addressPageType = "subaddress";
    info->receiveInfoboxDismissed = true;
    info->showCombinedBalance = false;
    info->favoriteTokenAddress = "0xabc";
    info->showSeedBackupReminder = true;
    info->network = "mainnet";
    info->accountDiscoveryLimit = 3;
    info->isMultiAccountsEnabled = false;
    const qint64 key = info->save();

    const auto back = WalletInfo::get("full", WalletType::monero);
    ASSERT_TRUE(back);
    info->derivationInfo.reset();
    EXPECT_EQ(back->toJson(), info->toJson());
    EXPECT_EQ(back->walletInfoId, key);
    EXPECT_EQ(info->toJson().size(), 28);
    EXPECT_FALSE(WalletInfo::get("full", WalletType::wownero)) << "name and type must both match";
}

TEST_F(WalletInfoRecords, SaveKeepsItsKeyAndANewRecordWithTheSameIdTakesTheRowsPlace) {
    auto first = newWallet("a");
    const qint64 key = first->save();
    EXPECT_GT(key, 0);
    first->restoreHeight = 5;
    EXPECT_EQ(first->save(), key);
    EXPECT_EQ(WalletInfo::getAll().size(), 1);

    auto again = newWallet("a");
    const qint64 newKey = again->save();
    EXPECT_NE(newKey, key);
    const auto all = WalletInfo::getAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first()->walletInfoId, newKey);
}

TEST_F(WalletInfoRecords, StoredFlagsReadByTheirOwnRules) {
    auto info = newWallet("flags");
    info->save();
    db().rawUpdate("UPDATE WalletInfo SET receiveInfoboxDismissed = 2, showCombinedBalance = 2, "
                   "showSeedBackupReminder = 2, isRecovery = 2, isMultiAccountsEnabled = 1");
    const auto back = WalletInfo::getAll().first();
    EXPECT_TRUE(back->receiveInfoboxDismissed);
    EXPECT_TRUE(back->showCombinedBalance);
    EXPECT_FALSE(back->showSeedBackupReminder);
    EXPECT_FALSE(back->isRecovery);
    EXPECT_EQ(back->isMultiAccountsEnabled, true);
    QVariantMap row = back->toJson();
    row.insert("sortOrder", QVariant());
    row.insert("currentAccountIndex", QVariant());
    EXPECT_EQ(WalletInfo::fromJson(row)->sortOrder, 0);
    EXPECT_EQ(WalletInfo::fromJson(row)->currentAccountIndex, 0);

    db().rawUpdate("UPDATE WalletInfo SET \"type\" = 21");
    EXPECT_THROW(WalletInfo::getAll(), DeserializeException);
    db().rawUpdate("UPDATE WalletInfo SET \"type\" = 2, hardwareWalletType = 7");
    EXPECT_THROW(WalletInfo::getAll(), DeserializeException);
}

TEST_F(WalletInfoRecords, ListsAreOrderedBySortOrder) {
    for (const auto& [name, order] : {std::pair{"c", 2}, std::pair{"a", 0}, std::pair{"b", 1}}) {
        auto info = newWallet(name);
        info->sortOrder = order;
        info->save();
    }
    QStringList names;
    for (const auto& info : WalletInfo::getAll())
        names << info->name;
    EXPECT_EQ(names, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(WalletInfo::selectList("sortOrder > ?", {0}).size(), 2);
}

TEST_F(WalletInfoRecords, DerivationRecordIsMadeWhenMissingAndSavedWithTheWallet) {
    auto info = newWallet("d");
    info->save();
    const auto derivation = info->getDerivationInfo();
    EXPECT_GT(derivation->walletInfoDerivationInfoId, 0);
    EXPECT_EQ(derivation->derivationType, DerivationType::unknown);
    EXPECT_EQ(info->walletInfoDerivationInfoId, derivation->walletInfoDerivationInfoId);
    EXPECT_EQ(db().query("WalletInfo").first().value("walletInfoDerivationInfoId").toLongLong(), -1)
        << "the row gets the key with the next save";
    EXPECT_EQ(info->getDerivationInfo(), derivation) << "loaded once";

    derivation->derivationType = DerivationType::bip39;
    derivation->derivationPath = "m/84'/0'/0'";
    info->save();
    const auto reread = WalletInfo::get("d", WalletType::bitcoin);
    const auto stored = reread->getDerivationInfo();
    EXPECT_EQ(stored->walletInfoDerivationInfoId, derivation->walletInfoDerivationInfoId);
    EXPECT_EQ(stored->derivationType, DerivationType::bip39);
    EXPECT_EQ(stored->derivationPath, QString("m/84'/0'/0'"));

    DerivationInfo typeless;
    typeless.derivationType.reset();
    EXPECT_THROW(typeless.save(), DatabaseException);
}

TEST_F(WalletInfoRecords, AccountsStartWithThePrimaryAndRepairTheCurrentIndex) {
    auto info = newWallet("acc");
    info->save();
    auto accounts = info->getAccounts();
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts.first().accountIndex, 0);
    EXPECT_EQ(accounts.first().label, "Primary account");

    info->addAccount(1, "Savings");
    info->addAccount(1, "Savings renamed");
    info->currentAccountIndex = 5;
    accounts = info->getAccounts();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts.at(1).label, "Savings renamed");
    EXPECT_EQ(info->currentAccountIndex, 0);
    EXPECT_EQ(WalletInfo::get("acc", WalletType::bitcoin)->currentAccountIndex, 0) << "saved";
    EXPECT_EQ(WalletInfoAccount::insertOrUpdate(info->walletInfoId, 1, "x"), 1) << "updated rows";
}

TEST_F(WalletInfoRecords, SettersThatSaveAtOnce) {
    auto info = newWallet("s");
    info->showSeedBackupReminder = true;
    info->save();
    info->updateRestoreHeight(777);
    info->setAccountDiscoveryLimit();
    info->setSelectedAccount(3);
    info->clearSeedBackupReminder();
    const auto back = WalletInfo::get("s", WalletType::bitcoin);
    EXPECT_EQ(back->restoreHeight, 777);
    EXPECT_EQ(back->accountDiscoveryLimit, 3);
    EXPECT_EQ(back->currentAccountIndex, 3);
    EXPECT_FALSE(back->showSeedBackupReminder);

    // A failed save puts the flag back and does not raise.
    info->showSeedBackupReminder = true;
    closeAppDatabase();
    EXPECT_NO_THROW(info->clearSeedBackupReminder());
    EXPECT_TRUE(info->showSeedBackupReminder);
    initDb();
}

TEST_F(WalletInfoRecords, AddressListsMapAndInfosRoundTrip) {
    auto info = newWallet("addr");
    info->save();
    info->setManualAddresses({"a", "b", "a"});
    info->setUsedAddresses({"u1"});
    info->setHiddenAddresses({"h1", "h2"});
    EXPECT_EQ(info->getManualAddresses(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(WalletInfoAddress::selectList(info->walletInfoId, WalletInfoAddressType::manual).size(), 2);
    EXPECT_EQ(info->getUsedAddresses(), QSet<QString>{"u1"});
    EXPECT_EQ(info->getHiddenAddresses(), (QSet<QString>{"h1", "h2"}));
    info->setHiddenAddresses({});
    EXPECT_TRUE(info->getHiddenAddresses().isEmpty());
    EXPECT_EQ(info->getUsedAddresses(), QSet<QString>{"u1"}) << "other lists untouched";
    EXPECT_EQ(WalletInfoAddress::insert(info->walletInfoId, WalletInfoAddressType::used, "u1"),
              WalletInfoAddress::selectList(info->walletInfoId, WalletInfoAddressType::used)
                  .first()
                  .walletInfoAddressId);

    info->setAddresses({{"k1", "v1"}, {"k2", "v2"}});
    EXPECT_EQ(info->getAddresses(), (WalletInfo::AddressMap{{"k1", "v1"}, {"k2", "v2"}}));
    WalletInfoAddressMap::insert(info->walletInfoId, "k1", "v1-later");
    EXPECT_EQ(info->getAddresses(), (WalletInfo::AddressMap{{"k1", "v1-later"}, {"k2", "v2"}}))
        << "a later row with the same key wins";

    auto item = std::make_shared<WalletInfoAddressInfo>();
    item->mapKey = 99; // ignored: the entry's key files it
    item->walletInfoAddressInfoId = 1234;
    item->mapValueAccountIndex = 1;
    item->mapValueAddress = "addr-1";
    item->mapValueLabel = "rent";
    auto second = std::make_shared<WalletInfoAddressInfo>(*item);
    second->mapValueAddress = "addr-2";
    info->setAddressInfos({{1, {item, second}}, {0, {item}}});
    const auto infos = info->getAddressInfos();
    ASSERT_EQ(infos.size(), 2u);
    ASSERT_EQ(infos.at(1).size(), 2);
    EXPECT_EQ(infos.at(1).at(0)->mapValueAddress, "addr-1");
    EXPECT_EQ(infos.at(1).at(1)->mapValueAddress, "addr-2");
    EXPECT_EQ(infos.at(1).at(0)->mapKey, 1);
    EXPECT_EQ(infos.at(0).first()->mapValueLabel, "rent");
    info->setAddressInfos({});
    EXPECT_TRUE(info->getAddressInfos().empty());
}

TEST_F(WalletInfoRecords, AFailingReplacementLeavesThePreviousRows) {
    auto info = newWallet("keep");
    info->save();
    info->setManualAddresses({"m1", "m2"});
    info->setAddresses({{"k1", "v1"}});
    auto label = std::make_shared<WalletInfoAddressInfo>();
    label->mapValueAddress = "labelled";
    label->mapValueLabel = "salary";
    info->setAddressInfos({{0, {label}}});

    failInsertsOf(db(), "WalletInfoAddress", "address", "boom");
    failInsertsOf(db(), "WalletInfoAddressMap", "addressKey", "boom");
    failInsertsOf(db(), "WalletInfoAddressInfo", "mapValueAddress", "boom");
    EXPECT_THROW(info->setManualAddresses({"new", "boom"}), DatabaseException);
    EXPECT_THROW(info->setAddresses({{"new", "x"}, {"boom", "y"}}), DatabaseException);
    auto bad = std::make_shared<WalletInfoAddressInfo>(*label);
    bad->mapValueAddress = "boom";
    EXPECT_THROW(info->setAddressInfos({{0, {bad}}}), DatabaseException);

    EXPECT_EQ(info->getManualAddresses(), (QSet<QString>{"m1", "m2"}));
    EXPECT_EQ(info->getAddresses(), (WalletInfo::AddressMap{{"k1", "v1"}}));
    EXPECT_EQ(info->getAddressInfos().at(0).first()->mapValueLabel, "salary");
}

TEST_F(WalletInfoRecords, AddressBookSavesInOneTransactionAndReportsFailure) {
    auto info = newWallet("book");
    info->save();
    test::OneAddressBook book(info);
    book.setAddress("receive-1");
    book.addressesMap.set("k", "v");
    book.usedAddresses.add("u");
    book.hiddenAddresses.add("h");
    book.manualAddresses.add("m");
    EXPECT_TRUE(book.saveAddressesInBox());
    const auto stored = WalletInfo::get("book", WalletType::bitcoin);
    EXPECT_EQ(stored->address, "receive-1");
    EXPECT_EQ(stored->getManualAddresses(), QSet<QString>{"m"});
    EXPECT_EQ(stored->getAddresses(), (WalletInfo::AddressMap{{"k", "v"}}));

    // The hidden list fails after the map and the used list were replaced: all of it is undone.
    failInsertsOf(db(), "WalletInfoAddress", "address", "boom");
    book.setAddress("receive-2");
    book.addressesMap.set("k2", "v2");
    book.usedAddresses.add("u2");
    book.hiddenAddresses.add("boom");
    EXPECT_FALSE(book.saveAddressesInBox());
    const auto after = WalletInfo::get("book", WalletType::bitcoin);
    EXPECT_EQ(after->address, "receive-1");
    EXPECT_EQ(after->getAddresses(), (WalletInfo::AddressMap{{"k", "v"}}));
    EXPECT_EQ(after->getUsedAddresses(), QSet<QString>{"u"});
    EXPECT_EQ(info->address, "receive-1") << "the shared record agrees with the table";
}

TEST_F(WalletInfoRecords, FiftyThousandAddressesSaveQuickly) {
    auto info = newWallet("big");
    info->save();
    QStringList addresses;
    WalletInfo::AddressMap map;
    for (int i = 0; i < 50000; ++i) {
        addresses << QStringLiteral("bc1qaddress%1").arg(i);
        map.emplace_back(addresses.last(), QStringLiteral("label %1").arg(i));
    }
    // Processor time of this thread: waits of a busy disk are not the saving's own cost.
    const double start = test::threadCpuMs();
    info->saveAddressBook("bc1qaddress0", map, {}, addresses, {}, addresses);
    EXPECT_LT(test::threadCpuMs() - start, 10000);
    EXPECT_EQ(info->getUsedAddresses().size(), 50000);
    EXPECT_EQ(info->getAddresses().size(), 50000u);
}

TEST_F(WalletInfoRecords, DeletedWalletsChildRowsNeverPassToALaterWallet) {
    auto old = newWallet("gone");
    old->save();
    old->setUsedAddresses({"old-used"});
    old->addAccount(1, "old account");
    const qint64 oldKey = old->walletInfoId;
    EXPECT_EQ(WalletInfo::delete_(*old), 1);
    EXPECT_TRUE(WalletInfo::getAll().isEmpty());
    EXPECT_EQ(db().query("WalletInfoAddress", {}, "walletInfoId = ?", {oldKey}).size(), 1)
        << "child rows stay";

    auto later = newWallet("gone");
    later->save();
    EXPECT_GT(later->walletInfoId, oldKey);
    EXPECT_TRUE(later->getUsedAddresses().isEmpty());
    EXPECT_EQ(later->getAccounts().size(), 1) << "only the new primary account";
}

TEST_F(WalletInfoRecords, DateAndHardwareKinds) {
    auto info = newWallet("date");
    info->timestamp = 0;
    EXPECT_EQ(info->date().toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(info->date().timeSpec(), Qt::LocalTime);
    for (HardwareWalletType t : enumValues<HardwareWalletType>()) {
        info->hardwareWalletType = t;
        const bool connected = t == HardwareWalletType::ledger || t == HardwareWalletType::bitbox ||
                               t == HardwareWalletType::trezor;
        EXPECT_EQ(info->isHardwareWallet(), connected) << enumName(t).toStdString();
    }
    info->hardwareWalletType.reset();
    EXPECT_FALSE(info->isHardwareWallet());
}

} // namespace
} // namespace qv
