// Bitcoin, Dogecoin and Bitcoin Cash wallets through the lifecycle over their real engines and
// services: made, restored from their phrase, grouped by one phrase, listed, switched, renamed and
// deleted, with their keys page and restore code. Wallet files go to a temporary QOVA_WALLET_DIR;
// every current node is an Electrum fake on loopback.

#include "core/wallet_info.h"
#include "lifecycle/restore_from_qr_code.h"
#include "lifecycle/wallet_edit_view_models.h"
#include "lifecycle/wallet_keys_view_model.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_manager.h"
#include "lifecycle/wallet_restore_view_model.h"

#include "real_wallets_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

std::string nameOf(WalletType type) {
    return enumToString(type).toStdString();
}

class BitcoinFamilyWalletsTest : public test::RealWalletsTest {
protected:
    std::shared_ptr<WalletListViewModel> list() {
        return std::make_shared<WalletListViewModel>(appStore, settings, loadingService(),
                                                     std::make_shared<WalletManager>(preferences));
    }

    // Restored from its phrase as the restore page does it: the candidates of the current node, the one
    // used candidate or else the type's common restore derivation; current once restored.
    std::shared_ptr<WalletBase> restore(WalletType type, const QString& name, const QString& phrase) {
        const auto vm = std::make_shared<WalletRestoreViewModel>(type, std::nullopt, std::nullopt, appStore,
                                                                 creationService(type), seedSettings());
        reactive::runInAction([&] { vm->name.set(name); });
        RestoreCredentialMap form{{QStringLiteral("walletType"), type},
                                  {QStringLiteral("name"), name},
                                  {QStringLiteral("seed"), phrase}};
        const QList<DerivationInfo> candidates = runTask(vm->getDerivationInfo(form));
        QList<DerivationInfo> used;
        for (const auto& candidate : candidates)
            if (candidate.transactionsCount > 0)
                used.append(candidate);
        std::optional<DerivationInfo> pick = vm->getCommonRestoreDerivation();
        if (used.size() == 1)
            pick = used.front();
        else if (candidates.size() == 1)
            pick = candidates.front();
        form.insert(QStringLiteral("derivationInfo"), pick ? std::any(*pick) : std::any());
        runTask(vm->create(form));
        EXPECT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        return appStore->wallet.get();
    }
};

// Each type is made, then restored from its phrase under another name: the same first receive address,
// the same group, and the restored wallet opens again from its files with its stored password.
TEST_F(BitcoinFamilyWalletsTest, EachTypeRestoresFromItsPhraseToTheSameAddress) {
    for (const WalletType type : kTypes) {
        SCOPED_TRACE(nameOf(type));
        const QString made = QStringLiteral("Made ") + QString::number(int(type));
        const QString again = QStringLiteral("Again ") + QString::number(int(type));
        const std::shared_ptr<WalletBase> wallet = create(type, made);
        ASSERT_NE(wallet, nullptr);
        ASSERT_EQ(wallet->type(), type);
        const QString phrase = wallet->seed();
        const QString address = wallet->walletAddresses().address();
        EXPECT_EQ(phrase.split(QLatin1Char(' ')).size(), 12);
        EXPECT_FALSE(address.isEmpty());
        const auto record = WalletInfo::get(made, type);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->address, address);
        EXPECT_TRUE(QDir(walletDir(made, type)).exists());

        const std::shared_ptr<WalletBase> restored = restore(type, again, phrase);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->walletInfo()->name, again);
        EXPECT_EQ(restored->walletAddresses().address(), address);
        const auto restoredRecord = WalletInfo::get(again, type);
        ASSERT_NE(restoredRecord, nullptr);
        EXPECT_EQ(restoredRecord->address, address);
        EXPECT_TRUE(restoredRecord->isRecovery);
        EXPECT_EQ(restoredRecord->hashedWalletIdentifier, record->hashedWalletIdentifier);
        const std::optional<QString> password = storedPassword(again);
        ASSERT_TRUE(password.has_value());
        EXPECT_EQ(password->size(), 696);

        // The first wallet, closed when the restored one became current, opens again from its files.
        const auto reopened = open(type, made);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->walletAddresses().address(), address);
        EXPECT_EQ(reopened->seed(), phrase);
    }
}

// The published BIP-84 test phrase restores, on a node where it has no history, to its published first
// receive address.
TEST_F(BitcoinFamilyWalletsTest, ThePublishedPhraseRestoresToItsBip84Address) {
    const auto wallet = restore(WalletType::bitcoin, QStringLiteral("Published"), kPhrase);
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->walletAddresses().address(),
              QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
    const auto record = WalletInfo::get(QStringLiteral("Published"), WalletType::bitcoin);
    ASSERT_NE(record, nullptr);
    const auto derivation = record->getDerivationInfo();
    ASSERT_NE(derivation, nullptr);
    EXPECT_EQ(derivation->derivationType, DerivationType::bip39);
    // The restore default names the receive branch; the wallet reads it as its account.
    EXPECT_EQ(derivation->derivationPath, QStringLiteral("m/84'/0'/0'/0"));
}

// One phrase opened as Bitcoin, Dogecoin and Bitcoin Cash forms one group; an unrelated Bitcoin wallet
// stands alone. The list opens a member of the group, and each wallet's keys page shows its rows.
TEST_F(BitcoinFamilyWalletsTest, OnePhraseGroupsThreeWalletsThatTheListOpensAndShows) {
    const auto main = create(WalletType::bitcoin, QStringLiteral("Main"));
    ASSERT_NE(main, nullptr);
    const QString phrase = main->seed();
    QMap<WalletType, QString> addresses{{WalletType::bitcoin, main->walletAddresses().address()}};
    for (const WalletType type : {WalletType::dogecoin, WalletType::bitcoinCash}) {
        const auto member = create(type, QStringLiteral("Main ") + QString::number(int(type)), phrase);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->seed(), phrase);
        addresses[type] = member->walletAddresses().address();
    }
    const auto other = create(WalletType::bitcoin, QStringLiteral("Other"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->seed(), phrase);

    const auto vm = list();
    runTask(vm->updateList());
    ASSERT_EQ(vm->multiWalletGroups.size(), 1u);
    const WalletGroup group = vm->multiWalletGroups.at(0);
    EXPECT_EQ(group.wallets.size(), 3);
    ASSERT_EQ(vm->singleWalletsList.size(), 1u);
    EXPECT_EQ(vm->singleWalletsList.at(0).name, QStringLiteral("Other"));

    // Opening the group's Dogecoin wallet from the list makes it current, as it was made.
    std::optional<WalletListItem> dogecoinItem;
    for (const auto& item : vm->wallets.values())
        if (item.type == WalletType::dogecoin)
            dogecoinItem = item;
    ASSERT_TRUE(dogecoinItem.has_value());
    runTask(vm->loadWallet(*dogecoinItem));
    const auto current = appStore->wallet.get();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->type(), WalletType::dogecoin);
    EXPECT_EQ(current->walletAddresses().address(), addresses[WalletType::dogecoin]);

    // Its keys page: key rows, never silent-payment rows, and a restore code that reads back.
    {
        WalletKeysViewModel keysPage(appStore);
        EXPECT_FALSE(keysPage.items.empty());
        EXPECT_TRUE(keysPage.silentPaymentsItems.empty());
        EXPECT_TRUE(keysPage._title.get().endsWith(QLatin1Char(' ')));
        const QString uri = runTask(keysPage.getUrl());
        EXPECT_FALSE(uri.contains(QStringLiteral("height=")));
        const RestoredWallet read = readRestoreCode(uri, std::nullopt, RestoreCodeLookups::standard());
        EXPECT_EQ(read.type, WalletType::dogecoin);
        EXPECT_EQ(read.restoreMode, WalletRestoreMode::seed);
        EXPECT_EQ(read.mnemonicSeed, phrase);
    }

    // The Bitcoin wallet's keys page has both kinds of rows; a birthday height goes into its code.
    std::optional<WalletListItem> bitcoinItem;
    for (const auto& item : vm->wallets.values())
        if (item.name == QStringLiteral("Main"))
            bitcoinItem = item;
    ASSERT_TRUE(bitcoinItem.has_value());
    runTask(vm->loadWallet(*bitcoinItem));
    ASSERT_EQ(appStore->wallet.get()->type(), WalletType::bitcoin);
    appStore->wallet.get()->walletInfo()->restoreHeight = 840000;
    WalletKeysViewModel keysPage(appStore);
    QStringList titles;
    for (const auto& row : keysPage.items.values())
        titles.append(row.title);
    EXPECT_TRUE(titles.contains(QStringLiteral("WIF"))) << titles.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("xPub")));
    EXPECT_EQ(keysPage.silentPaymentsItems.size(), 4u);
    const QString uri = runTask(keysPage.getUrl());
    EXPECT_TRUE(uri.contains(QStringLiteral("height=840000")));
    const RestoredWallet read = readRestoreCode(uri, std::nullopt, RestoreCodeLookups::standard());
    EXPECT_EQ(read.type, WalletType::bitcoin);
    EXPECT_EQ(read.mnemonicSeed, phrase);
    EXPECT_EQ(read.height, 840000);
}

// A renamed wallet opens under its new name with its moved password; a deleted one leaves no directory,
// record or password behind.
TEST_F(BitcoinFamilyWalletsTest, RenameAndDeleteMoveAndRemoveTheFiles) {
    const auto first = create(WalletType::bitcoin, QStringLiteral("First"));
    ASSERT_NE(first, nullptr);
    const QString address = first->walletAddresses().address();
    const QString password = storedPassword(QStringLiteral("First")).value_or(QString());
    create(WalletType::dogecoin, QStringLiteral("Second"));

    const auto vm = list();
    runTask(vm->updateList());
    WalletEditViewModel edit(vm, loadingService(), std::make_shared<WalletManager>(preferences), services(),
                             keys);
    std::optional<WalletListItem> item;
    for (const auto& candidate : vm->wallets.values())
        if (candidate.name == QStringLiteral("First"))
            item = candidate;
    ASSERT_TRUE(item.has_value());
    reactive::runInAction([&] { edit.newName.set(QStringLiteral("Renamed")); });
    runTask(edit.changeName(*item));
    EXPECT_EQ(storedPassword(QStringLiteral("Renamed")), password);
    EXPECT_EQ(storedPassword(QStringLiteral("First")), std::nullopt);
    EXPECT_FALSE(QDir(walletDir(QStringLiteral("First"), WalletType::bitcoin)).exists());
    EXPECT_EQ(WalletInfo::get(QStringLiteral("First"), WalletType::bitcoin), nullptr);
    const auto renamed = open(WalletType::bitcoin, QStringLiteral("Renamed"));
    EXPECT_EQ(renamed->walletAddresses().address(), address);
    EXPECT_EQ(renamed->walletInfo()->name, QStringLiteral("Renamed"));

    runTask(vm->updateList());
    std::optional<WalletListItem> gone;
    for (const auto& candidate : vm->wallets.values())
        if (candidate.name == QStringLiteral("Second"))
            gone = candidate;
    ASSERT_TRUE(gone.has_value());
    runTask(edit.remove(*gone));
    EXPECT_FALSE(QDir(walletDir(QStringLiteral("Second"), WalletType::dogecoin)).exists());
    EXPECT_EQ(WalletInfo::get(QStringLiteral("Second"), WalletType::dogecoin), nullptr);
    EXPECT_EQ(storedPassword(QStringLiteral("Second")), std::nullopt);
}

// A made wallet connects to its current node, the Electrum fake, and synchronises with it.
TEST_F(BitcoinFamilyWalletsTest, AMadeWalletSynchronisesWithItsCurrentNode) {
    for (const WalletType type : kTypes) {
        SCOPED_TRACE(nameOf(type));
        const auto wallet = create(type, QStringLiteral("Synced ") + QString::number(int(type)));
        ASSERT_NE(wallet, nullptr);
        const int before = electrum.connections();
        runTask(wallet->connectToNode(std::make_shared<Node>(settings->getCurrentNode(type))));
        EXPECT_GT(electrum.connections(), before);
        runTask(wallet->startSync());
        EXPECT_TRUE(
            test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 60000))
            << wallet->syncStatus.get()->toString().toStdString();
    }
}

} // namespace
} // namespace qv
