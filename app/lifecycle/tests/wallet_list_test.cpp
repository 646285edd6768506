#include "lifecycle/wallet_edit_view_models.h"
#include "lifecycle/wallet_list_view_model.h"

#include "core/app_database.h"
#include "core/app_directory.h"

#include "lifecycle_test_support.h"

#include <QDir>

namespace qv {
namespace {

using test::runTask;
using test::WalletEngineDouble;

class WalletListTest : public test::LifecycleTest {
protected:
    // Records in this sort order; those given a group share one identifier.
    void store(const QString& name, WalletType type, int order, std::optional<QString> group = std::nullopt) {
        phrases[name] = test::newDoublePhrase();
        storeWallet(name, type, order, QStringLiteral("pw-") + name, phrases[name]);
        if (group) {
            for (const auto& record : WalletInfo::getAll()) {
                if (record->name == name) {
                    record->hashedWalletIdentifier = group;
                    record->save();
                }
            }
        }
    }
    QMap<QString, QString> phrases;
    std::shared_ptr<WalletListViewModel> list() {
        return std::make_shared<WalletListViewModel>(appStore, settings, loadingService(),
                                                     std::make_shared<WalletManager>(preferences));
    }
    static QStringList names(const std::vector<WalletListItem>& items) {
        QStringList result;
        for (const auto& item : items)
            result.append(item.name);
        return result;
    }
    static QStringList storedOrder() {
        QStringList result;
        for (const auto& record : WalletInfo::getAll())
            result.append(record->name + QLatin1Char('=') + QString::number(record->sortOrder));
        return result;
    }
    void fiveWallets() {
        reactive::runInAction([&] { settings->walletListOrder.set(FilterListOrderType::Custom); });
        store(QStringLiteral("A"), WalletType::bitcoin, 0, QStringLiteral("g1"));
        store(QStringLiteral("B"), WalletType::dogecoin, 1, QStringLiteral("g1"));
        store(QStringLiteral("C"), WalletType::bitcoinCash, 2, QStringLiteral("g1"));
        store(QStringLiteral("D"), WalletType::bitcoin, 3);
        store(QStringLiteral("E"), WalletType::monero, 4);
    }
};

TEST_F(WalletListTest, GroupsAndSingles) {
    fiveWallets();
    auto vm = list();
    EXPECT_EQ(vm->wallets.size(), 5u);
    ASSERT_EQ(vm->multiWalletGroups.size(), 1u);
    EXPECT_EQ(vm->multiWalletGroups.at(0).wallets.size(), 3);
    EXPECT_EQ(names(vm->singleWalletsList.values()), (QStringList{QStringLiteral("D"), QStringLiteral("E")}));
    // Two runs started together each leave one complete list.
    auto first = vm->updateList();
    auto second = vm->updateList();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(vm->wallets.size(), 5u);
    EXPECT_EQ(vm->singleWalletsList.size(), 2u);
}

TEST_F(WalletListTest, SortsByCharacterCodesAndType) {
    store(QStringLiteral("apple"), WalletType::bitcoinCash, 0);
    store(QStringLiteral("Zed"), WalletType::bitcoin, 1);
    store(QStringLiteral("Mid"), WalletType::arbitrum, 2);
    auto vm = list();
    reactive::runInAction([&] { settings->walletListAscending.set(true); });
    runTask(vm->setOrderType(FilterListOrderType::Alphabetical));
    EXPECT_EQ(names(vm->wallets.values()), (QStringList{"Mid", "Zed", "apple"}));
    vm->setAscending(false);
    EXPECT_EQ(names(vm->wallets.values()), (QStringList{"Mid", "Zed", "apple"}))
        << "setAscending alone re-sorts";
    runTask(vm->setOrderType(FilterListOrderType::Alphabetical));
    EXPECT_EQ(storedOrder(), (QStringList{"apple=0", "Zed=1", "Mid=2"}));
    vm->setAscending(true);
    runTask(vm->setOrderType(FilterListOrderType::GroupByType));
    // "WalletType.arbitrum" < "WalletType.bitcoin" < "WalletType.bitcoinCash".
    EXPECT_EQ(names(vm->wallets.values()), (QStringList{"Mid", "Zed", "apple"}));
}

TEST_F(WalletListTest, OnlyARecordWhosePlaceChangesIsWritten) {
    store(QStringLiteral("A"), WalletType::bitcoin, 0);
    store(QStringLiteral("B"), WalletType::dogecoin, 1);
    store(QStringLiteral("C"), WalletType::monero, 2);
    // Every write of a record, by name.
    appDatabase().execute(QStringLiteral("CREATE TEMP TABLE written (name TEXT)"));
    appDatabase().execute(QStringLiteral("CREATE TEMP TRIGGER wallet_written AFTER INSERT ON WalletInfo "
                                         "BEGIN INSERT INTO written VALUES (new.name); END"));
    const auto written = [] {
        QStringList names;
        for (const QVariantMap& row : appDatabase().rawQuery(QStringLiteral("SELECT name FROM written")))
            names.append(row.value(QStringLiteral("name")).toString());
        appDatabase().execute(QStringLiteral("DELETE FROM written"));
        return names;
    };
    reactive::runInAction([&] { settings->walletListAscending.set(true); });
    // The list made at every start sorts the records as they already are: none is written.
    for (const FilterListOrderType order :
         {FilterListOrderType::CreationDate, FilterListOrderType::Alphabetical,
          FilterListOrderType::GroupByType}) {
        SCOPED_TRACE(int(order));
        reactive::runInAction([&] { settings->walletListOrder.set(order); });
        auto vm = list();
        EXPECT_EQ(written(), QStringList());
        EXPECT_EQ(names(vm->wallets.values()),
                  (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    }
    // Turned round, the two ends change places and the middle stays.
    auto vm = list();
    reactive::runInAction([&] { settings->walletListAscending.set(false); });
    runTask(vm->setOrderType(FilterListOrderType::Alphabetical));
    EXPECT_EQ(written(), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(storedOrder(),
              (QStringList{QStringLiteral("C=0"), QStringLiteral("B=1"), QStringLiteral("A=2")}));
}

TEST_F(WalletListTest, CustomOrderAfterADrag) {
    fiveWallets();
    store(QStringLiteral("F"), WalletType::bitcoin, 5, QStringLiteral("g2"));
    store(QStringLiteral("G"), WalletType::dogecoin, 6, QStringLiteral("g2"));
    auto vm = list();
    ASSERT_EQ(vm->multiWalletGroups.size(), 2u);
    // Drag "E" above "D" and the second group above the first.
    reactive::runInAction([&] {
        auto singles = vm->singleWalletsList.values();
        std::swap(singles[0], singles[1]);
        vm->singleWalletsList.replace(singles);
        auto groups = vm->multiWalletGroups.values();
        std::swap(groups[0], groups[1]);
        vm->multiWalletGroups.replace(groups);
    });
    runTask(vm->reorderAccordingToWalletList());
    EXPECT_EQ(vm->orderType(), FilterListOrderType::Custom);
    EXPECT_EQ(storedOrder(), (QStringList{"E=1", "D=2", "F=3", "G=4", "A=5", "B=6", "C=7"}));
    EXPECT_EQ(names(vm->singleWalletsList.values()), (QStringList{"E", "D"}));
    EXPECT_EQ(vm->multiWalletGroups.at(0).wallets.front()->name, QStringLiteral("F"));
}

TEST_F(WalletListTest, SwitcherAndEdit) {
    fiveWallets();
    WalletSwitcherViewModel switcher(appStore, loadingService());
    EXPECT_FALSE(runTask(switcher.switchToSelectedWallet()));
    EXPECT_EQ(engine->opens(QStringLiteral("D")), 0);
    const auto records = WalletInfo::getAll();
    std::shared_ptr<WalletInfo> d;
    for (const auto& r : records)
        if (r->name == QStringLiteral("D"))
            d = r;
    switcher.selectWallet(d);
    EXPECT_TRUE(runTask(switcher.switchToSelectedWallet()));
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("D"));

    // Every file corrupt: the recovery pass finds no wallet to fall back to.
    for (const auto& r : records)
        WalletEngineDouble::corruptFiles(r->name, r->type);
    for (const auto& r : records)
        if (r->name == QStringLiteral("E"))
            switcher.selectWallet(r);
    EXPECT_FALSE(runTask(switcher.switchToSelectedWallet()));
    EXPECT_FALSE(switcher.isProcessing.get());

    auto vm = list();
    WalletEditViewModel edit(vm, loadingService(), std::make_shared<WalletManager>(preferences), services(),
                             keys);
    // A group name is stored even for a group of one.
    reactive::runInAction([&] { edit.newName.set(QStringLiteral("Solo")); });
    const QString soloKey = WalletManager::resolveGroupKey(*d);
    runTask(edit.changeName(vm->convertWalletInfoToWalletListItem(*d), true, soloKey));
    EXPECT_EQ(preferences->getString(QStringLiteral("wallet_group_name_") + soloKey), QStringLiteral("Solo"));

    // Deleting removes the directory, the record and the password.
    const WalletListItem item = vm->singleWalletsList.at(1);
    ASSERT_EQ(item.name, QStringLiteral("E"));
    runTask(edit.remove(item));
    EXPECT_EQ(edit.state.get(), WalletEditViewModelState::WalletEditViewModelInitialState);
    EXPECT_EQ(storedPassword(QStringLiteral("E")), std::nullopt);
    runTask(vm->updateList());
    EXPECT_FALSE(names(vm->wallets.values()).contains(QStringLiteral("E")));
}

TEST_F(WalletListTest, RenameMovesThePassword) {
    fiveWallets();
    auto vm = list();
    WalletEditViewModel edit(vm, loadingService(), std::make_shared<WalletManager>(preferences), services(),
                             keys);
    reactive::runInAction([&] { edit.newName.set(QStringLiteral("Renamed")); });
    runTask(edit.changeName(vm->singleWalletsList.at(0)));
    EXPECT_EQ(storedPassword(QStringLiteral("Renamed")), QStringLiteral("pw-D"));
    EXPECT_EQ(storedPassword(QStringLiteral("D")), std::nullopt);
    auto opened = runTask(loadingService()->load(WalletType::bitcoin, QStringLiteral("Renamed")));
    EXPECT_EQ(opened->walletInfo()->name, QStringLiteral("Renamed"));
}

TEST_F(WalletListTest, GroupsOfferedToANewWallet) {
    // g1: Bitcoin, Dogecoin, Bitcoin Cash; g2: an Electrum-seed Bitcoin wallet with a Dogecoin one; a
    // single Dogecoin wallet; a single non-seed Bitcoin wallet.
    fiveWallets();
    store(QStringLiteral("F"), WalletType::bitcoin, 5, QStringLiteral("g2"));
    store(QStringLiteral("G"), WalletType::dogecoin, 6, QStringLiteral("g2"));
    store(QStringLiteral("H"), WalletType::dogecoin, 7);
    store(QStringLiteral("I"), WalletType::bitcoin, 8);
    for (const auto& record : WalletInfo::getAll()) {
        if (record->name == QStringLiteral("F")) {
            record->getDerivationInfo()->derivationType = DerivationType::electrum;
            record->save();
        }
        if (record->name == QStringLiteral("I")) {
            record->isNonSeedWallet = true;
            record->save();
        }
    }
    struct Case {
        WalletType type;
        int groups;
        QStringList singles;
    };
    // Monero "E" has no BIP-39 derivation, so it is never offered; a group holding the new type is not
    // either.
    const Case cases[] = {{WalletType::ethereum, 1, {QStringLiteral("D"), QStringLiteral("H")}},
                          {WalletType::dogecoin, 0, {QStringLiteral("D")}},
                          {WalletType::bitcoin, 0, {QStringLiteral("H")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(enumToString(c.type).toStdString());
        WalletGroupsDisplayViewModel display(appStore, loadingService(),
                                             std::make_shared<WalletManager>(preferences), c.type);
        EXPECT_EQ(int(display.multiWalletGroups.size()), c.groups);
        QStringList singles;
        for (const auto& record : display.singleWalletsList.values())
            singles.append(record->name);
        EXPECT_EQ(singles, c.singles);
        EXPECT_FALSE(display.hasNoFilteredWallet.get());
    }

    WalletGroupsDisplayViewModel display(appStore, loadingService(),
                                         std::make_shared<WalletManager>(preferences), WalletType::ethereum);
    display.selectWalletGroup(display.multiWalletGroups.at(0));
    display.selectSingleWallet(display.singleWalletsList.at(0));
    EXPECT_FALSE(display.selectedWalletGroup.get().has_value());
    EXPECT_EQ(runTask(display.getSelectedWalletMnemonic()), phrases.value(QStringLiteral("D")));
    // A wallet whose files cannot be opened gives no phrase, not that of the wallet the recovery pass
    // fell back to.
    WalletEngineDouble::corruptFiles(QStringLiteral("H"), WalletType::dogecoin);
    display.selectSingleWallet(display.singleWalletsList.at(1));
    EXPECT_EQ(runTask(display.getSelectedWalletMnemonic()), std::nullopt);
    EXPECT_FALSE(display.isFetchingMnemonic.get());
    EXPECT_EQ(appStore->wallet.get(), nullptr);
}

} // namespace
} // namespace qv
