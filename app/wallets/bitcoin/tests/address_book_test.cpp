#include "address_book_test_support.h"

#include "core_services/payment_uri.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"

#include <qvcommon/bip352.h>
#include <qvcommon/encoding.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::AddressBookTest;
using test::bookParams;
using test::initialisedBook;
using test::runTask;
using T = BitcoinAddressType;

struct Key {
    int account;
    T type;
    bool change;
    bool legacy;
};

int countOf(const ElectrumWalletAddresses& book, Key k) {
    const auto& records = book.addressRecords.values();
    return int(std::count_if(records.begin(), records.end(), [&](const AddressRecordPtr& r) {
        return r->accountIndex == k.account && r->type == k.type && r->isHidden == k.change &&
               r->isLegacyDerivation == k.legacy;
    }));
}

AddressRecordPtr find(const ElectrumWalletAddresses& book, Key k, int index) {
    for (const auto& r : book.addressRecords.values())
        if (r->accountIndex == k.account && r->type == k.type && r->isHidden == k.change &&
            r->isLegacyDerivation == k.legacy && r->index == index)
            return r;
    return nullptr;
}

// --- init -----------------------------------------------------------------------------------------

TEST_F(AddressBookTest, NewBitcoinWalletHoldsEveryTypeAndLegacyRunsOnAccountZero) {
    const auto book = initialisedBook(bookParams());
    for (const auto type : test::bitcoinAccountZeroTypes()) {
        EXPECT_EQ(countOf(*book, {0, type, false, false}), 22) << addressTypeText(type).toStdString();
        EXPECT_EQ(countOf(*book, {0, type, true, false}), 17);
        const bool legacy = type != T::p2wpkh && type != T::p2wsh;
        EXPECT_EQ(countOf(*book, {0, type, false, true}), legacy ? 22 : 0);
        EXPECT_EQ(countOf(*book, {0, type, true, true}), legacy ? 17 : 0);
    }
    EXPECT_EQ(book->addressRecords.size(), 8u * 39u);
    // Numbered from 0 without gaps, each from its own node.
    const auto& main = btc::bitcoinMainnet();
    EXPECT_EQ(find(*book, {0, T::p2tr, false, false}, 21)->address,
              generateP2TRAddress(test::accountNode(T::p2tr, 0, main).derive(0), 21, main));
    EXPECT_EQ(find(*book, {0, T::p2pkh, true, true}, 16)->address,
              generateP2PKHAddress(test::testRoot().derivePath("m/0'/1"), 16, main));
    // The receive view holds the unused receive records; the Bitcoin change view P2WPKH alone.
    EXPECT_EQ(book->receiveAddressRecords.size(), 8u * 22u);
    EXPECT_EQ(book->changeAddressRecords.size(), 17u);
    for (const auto& r : book->changeAddressRecords.values())
        EXPECT_EQ(r->type, T::p2wpkh);
    EXPECT_EQ(book->selectedTypeAddresses.size(), 39u);
}

TEST_F(AddressBookTest, HardwareSecondAccountAndStoredTypes) {
    auto hw = bookParams();
    hw.isHardwareWallet = true;
    const auto hardware = initialisedBook(std::move(hw));
    EXPECT_EQ(hardware->addressRecords.size(), 39u);
    EXPECT_EQ(countOf(*hardware, {0, T::p2wpkh, false, false}), 22);
    EXPECT_EQ(hardware->receivePageOptions(), QList<ReceivePageOption>{BitcoinReceivePageOption::standard});

    auto two = bookParams();
    test::prepareAccount(two, 1, {T::p2wpkh});
    two.accountIndexes = {0, 1};
    two.currentAccountIndex = 1;
    two.walletInfo->addressPageType = QStringLiteral("P2TR");
    auto book = std::make_unique<BitcoinWalletAddresses>(std::move(two));
    // The second account has no taproot node: the stored type reads as P2WPKH.
    EXPECT_EQ(book->addressPageType(), T::p2wpkh);
    runTask(book->init());
    EXPECT_EQ(countOf(*book, {1, T::p2wpkh, false, false}), 22);
    EXPECT_EQ(countOf(*book, {1, T::p2wpkh, true, false}), 17);
    EXPECT_EQ(countOf(*book, {1, T::p2wpkh, false, true}) + countOf(*book, {1, T::p2pkh, false, false}), 0);
    for (const auto& r : book->receiveAddressRecords.values())
        EXPECT_EQ(r->accountIndex, 1);
    EXPECT_EQ(book->address(),
              generateP2WPKHAddress(test::accountNode(T::p2wpkh, 1, btc::bitcoinMainnet()).derive(0), 0,
                                    btc::bitcoinMainnet()));
}

TEST_F(AddressBookTest, StaleIndexesAreResetAndAnUnknownStoredTypeFails) {
    auto p = bookParams();
    p.initialRegularAddressIndex = {{QStringLiteral("P2WPKH"), 500}};
    p.initialChangeAddressIndex = {{QStringLiteral("P2WPKH"), 17}};
    const auto book = initialisedBook(std::move(p));
    EXPECT_EQ(book->currentReceiveAddressIndex(), 0);
    EXPECT_EQ(book->currentChangeAddressIndex(), 0);

    auto bad = bookParams();
    bad.walletInfo->addressPageType = QStringLiteral("P2QQ");
    EXPECT_THROW(BitcoinWalletAddresses{std::move(bad)}, ArgumentException);
}

TEST_F(AddressBookTest, AddAddressesKeepsTheHeldRecord) {
    const auto book = initialisedBook(bookParams());
    const auto held = find(*book, {0, T::p2wpkh, false, false}, 3);
    BitcoinAddressRecord::Options o;
    o.isUsed = true;
    o.name = QStringLiteral("copy");
    auto copy =
        std::make_shared<BitcoinAddressRecord>(held->address, 3, &btc::bitcoinMainnet(), T::p2wpkh, o);
    const auto before = book->addressRecords.size();
    book->addAddresses({copy});
    EXPECT_EQ(book->addressRecords.size(), before);
    EXPECT_EQ(find(*book, {0, T::p2wpkh, false, false}, 3), held);
    EXPECT_FALSE(held->isUsed());
    EXPECT_TRUE(held->name.isEmpty());
}

TEST_F(AddressBookTest, AddedRunsTouchOnlyThemselvesAndKeepTheViewsAndSets) {
    auto p = bookParams();
    test::prepareAccount(p, 1, {T::p2wpkh});
    p.accountIndexes = {0, 1};
    const auto book = initialisedBook(std::move(p));
    // The items the list and its views hand their observers: a run appended must not resend the rest.
    std::size_t touched = 0;
    const auto count = [&](const auto& change) { touched += change.removed.size() + change.added.size(); };
    const auto d1 = book->addressRecords.observe(count);
    const auto d2 = book->selectedTypeAddresses.observe(count);
    const auto d3 = book->receiveAddressRecords.observe(count);
    const auto d4 = book->changeAddressRecords.observe(count);

    constexpr int kRuns = 50;
    constexpr int kRun = ElectrumWalletAddresses::discoveryRunLength;
    std::vector<AddressRecordPtr> added;
    for (int run = 0; run < kRuns; ++run) {
        for (const bool change : {false, true}) {
            const auto records = book->createNewAddresses(kRun, 0, change, 22 + run * kRun, T::p2wpkh);
            book->addAddresses(records);
            added.insert(added.end(), records.begin(), records.end());
        }
    }
    // Another account's run joins the list and the sets but none of the current account's views.
    const auto other = book->createNewAddresses(kRun, 1, false, 22, T::p2wpkh);
    book->addAddresses(other);
    // Each receive record is in the list, the page's type view and the receive view; each change
    // record in the list, the type view and the change view.
    EXPECT_EQ(touched, std::size_t(3 * 2 * kRuns * kRun + kRun));

    // The views are what rebuilding them from every record gives.
    const auto receive = book->receiveAddressRecords.values();
    const auto change = book->changeAddressRecords.values();
    const auto selected = book->selectedTypeAddresses.values();
    book->updateReceiveAddresses();
    book->updateChangeAddresses();
    book->updateAddressesByMatch();
    EXPECT_EQ(receive, book->receiveAddressRecords.values());
    EXPECT_EQ(change, book->changeAddressRecords.values());
    EXPECT_EQ(selected, book->selectedTypeAddresses.values());

    const auto& own = book->ownAddressSets();
    for (const auto& r : added) {
        EXPECT_TRUE(own.of(0).contains(r->address));
        EXPECT_EQ(own.accountOf(r->address), 0);
    }
    for (const auto& r : other)
        EXPECT_TRUE(own.of(1).contains(r->address) && own.all.contains(r->address));
    EXPECT_EQ(own.all.size(), qsizetype(book->addressRecords.size()));

    // A removal rebuilds them.
    runTask(book->removeAddressesForAccount(1));
    EXPECT_TRUE(book->ownAddressSets().of(1).isEmpty());
    EXPECT_FALSE(book->ownAddressSets().all.contains(other.front()->address));
    EXPECT_EQ(book->ownAddressSets().all.size(), qsizetype(book->addressRecords.size()));
}

TEST_F(AddressBookTest, OwnSetsMatchTheRecordsAsASecondAccountJoinsAndDuplicatesAreLeftOut) {
    auto p = bookParams();
    test::prepareAccount(p, 1, {T::p2wpkh});
    const auto book = initialisedBook(std::move(p)); // addresses of account 0 only
    constexpr int kRun = ElectrumWalletAddresses::discoveryRunLength;
    const auto& own = book->ownAddressSets();
    // The sets as the records give them, the first record of an address deciding its account.
    const auto expectSetsOfTheRecords = [&] {
        QHash<QString, int> accountOf;
        std::map<int, QSet<QString>> byAccount;
        for (const auto& r : book->addressRecords.values()) {
            if (!accountOf.contains(r->address))
                accountOf.insert(r->address, r->accountIndex);
            byAccount[r->accountIndex].insert(r->address);
        }
        EXPECT_EQ(own.all.size(), accountOf.size());
        for (const auto& [a, account] : accountOf.asKeyValueRange())
            EXPECT_EQ(own.accountOf(a), account);
        for (int account : {0, 1, 2}) {
            const auto it = byAccount.find(account);
            EXPECT_EQ(own.of(account).toQSet(), it == byAccount.end() ? QSet<QString>() : it->second);
        }
    };
    for (int run = 0; run < 5; ++run)
        book->addAddresses(book->createNewAddresses(kRun, 0, false, 22 + run * kRun, T::p2wpkh));
    expectSetsOfTheRecords();
    const AddressTextSet accountZero = own.of(0);

    // Another account's run, with an address already held and one given twice: both left out.
    auto other = book->createNewAddresses(kRun, 1, false, 0, T::p2wpkh);
    const std::size_t held = book->addressRecords.size();
    other.push_back(other.front());
    other.push_back(book->addressRecords.values().front());
    book->addAddresses(other);
    EXPECT_EQ(book->addressRecords.size(), held + kRun);
    EXPECT_EQ(own.of(0), accountZero);
    EXPECT_EQ(own.of(1).size(), kRun);
    expectSetsOfTheRecords();

    // Account 0 grows alone again; a rebuild gives the same sets.
    const auto more = book->createNewAddresses(kRun, 0, false, 22 + 5 * kRun, T::p2wpkh);
    book->addAddresses(more);
    EXPECT_TRUE(own.of(0).contains(more.front()->address));
    EXPECT_FALSE(own.of(1).contains(more.front()->address));
    expectSetsOfTheRecords();
    runTask(book->removeAddressesForAccount(1));
    EXPECT_TRUE(own.of(1).isEmpty());
    expectSetsOfTheRecords();
    book->addAddresses(book->createNewAddresses(kRun, 0, false, 22 + 6 * kRun, T::p2wpkh));
    expectSetsOfTheRecords();
}

TEST_F(AddressBookTest, TheRecordOfAnAddressFollowsAppendsAndRemovals) {
    auto p = bookParams();
    test::prepareAccount(p, 1, {T::p2wpkh});
    const auto book = initialisedBook(std::move(p));
    constexpr int kRun = ElectrumWalletAddresses::discoveryRunLength;
    const auto first = book->addressRecords.values().front();
    EXPECT_EQ(book->recordOf(first->address), first);
    // Runs appended after the table was first asked for, of both accounts.
    const auto own = book->createNewAddresses(kRun, 0, false, 22, T::p2wpkh);
    const auto other = book->createNewAddresses(kRun, 1, false, 0, T::p2wpkh);
    book->addAddresses(own);
    book->addAddresses(other);
    EXPECT_EQ(book->recordOf(own.back()->address), own.back());
    EXPECT_EQ(book->recordOf(other.front()->address), other.front());
    EXPECT_EQ(book->recordOf(QStringLiteral("bc1qnotheld")), nullptr);
    runTask(book->removeAddressesForAccount(1));
    EXPECT_EQ(book->recordOf(other.front()->address), nullptr);
    EXPECT_EQ(book->recordOf(own.front()->address), own.front());
    // Appended again after the rebuild.
    const auto more = book->createNewAddresses(kRun, 0, false, 22 + kRun, T::p2wpkh);
    book->addAddresses(more);
    EXPECT_EQ(book->recordOf(more.back()->address), more.back());
}

TEST_F(AddressBookTest, RepairFlipsAWrongBranchOnceAndLeavesCheckedRecordsAlone) {
    const auto& main = btc::bitcoinMainnet();
    const HdNode change = test::accountNode(T::p2wpkh, 0, main).derive(1);
    // A change address stored as a receive record, not yet checked.
    BitcoinAddressRecord::Options wrong;
    wrong.isHidden = false;
    auto misfiled = std::make_shared<BitcoinAddressRecord>(generateP2WPKHAddress(change, 2, main), 2, &main,
                                                           T::p2wpkh, wrong);
    // The same mistake, but already checked: not derived again.
    BitcoinAddressRecord::Options checked;
    checked.isHiddenChecked = true;
    auto trusted = std::make_shared<BitcoinAddressRecord>(generateP2WPKHAddress(change, 3, main), 3, &main,
                                                          T::p2wpkh, checked);
    // A correct receive record, not yet checked.
    auto right = std::make_shared<BitcoinAddressRecord>(
        generateP2WPKHAddress(test::accountNode(T::p2wpkh, 0, main).derive(0), 0, main), 0, &main, T::p2wpkh,
        BitcoinAddressRecord::Options{});
    auto p = bookParams();
    p.initialAddresses = {misfiled, trusted, right};
    const auto book = initialisedBook(std::move(p));
    EXPECT_TRUE(misfiled->isHidden);
    EXPECT_TRUE(misfiled->isHiddenChecked);
    EXPECT_FALSE(trusted->isHidden);
    EXPECT_FALSE(right->isHidden);
    EXPECT_TRUE(right->isHiddenChecked);
    // Running the pass again changes nothing.
    runTask(book->validateAddresses());
    EXPECT_TRUE(misfiled->isHidden);
}

TEST_F(AddressBookTest, ChangeViewPerCoin) {
    const auto bch = initialisedBook<ElectrumWalletAddresses>(
        bookParams(btc::bitcoinCashMainnet(), WalletType::bitcoinCash));
    EXPECT_EQ(bch->addressRecords.size(), 39u);
    EXPECT_EQ(bch->changeAddressRecords.size(), 17u);
    for (const auto& r : bch->changeAddressRecords.values()) {
        EXPECT_EQ(r->type, T::p2pkh);
        EXPECT_TRUE(r->address.startsWith("bitcoincash:"));
    }
    EXPECT_TRUE(bch->primaryAddress().startsWith("bitcoincash:q"));

    const auto ltc =
        initialisedBook<ElectrumWalletAddresses>(bookParams(btc::litecoinMainnet(), WalletType::litecoin));
    EXPECT_EQ(ltc->changeAddressRecords.size(), 17u);
    EXPECT_TRUE(ltc->address().startsWith("ltc1q"));
}

// Discovery derives its runs off the window's thread: the records are those the book makes itself, for
// every coin and type, also for an account without a node of its own.
TEST_F(AddressBookTest, RunsDerivedOffTheThreadMatchTheBooksOwn) {
    struct Case {
        const btc::Network* network;
        WalletType type;
        BitcoinAddressType address;
    };
    const Case cases[] = {{&btc::bitcoinMainnet(), WalletType::bitcoin, T::p2wpkh},
                          {&btc::bitcoinMainnet(), WalletType::bitcoin, T::p2tr},
                          {&btc::bitcoinMainnet(), WalletType::bitcoin, T::p2pkh},
                          {&btc::bitcoinCashMainnet(), WalletType::bitcoinCash, T::p2pkh},
                          {&btc::litecoinMainnet(), WalletType::litecoin, T::p2wpkh}};
    for (const Case& c : cases) {
        const auto book = initialisedBook<ElectrumWalletAddresses>(bookParams(*c.network, c.type));
        for (const bool change : {false, true}) {
            const auto own = book->createNewAddresses(7, 0, change, 40, c.address);
            const auto derived = test::runTask(book->deriveNewAddresses(7, 0, change, 40, c.address));
            ASSERT_EQ(derived.size(), own.size());
            for (std::size_t i = 0; i < own.size(); ++i) {
                EXPECT_EQ(derived[i]->address, own[i]->address);
                EXPECT_EQ(derived[i]->index, own[i]->index);
                EXPECT_EQ(derived[i]->isHidden, change);
            }
        }
        // An account without its own node: none where the book makes none.
        EXPECT_EQ(test::runTask(book->deriveNewAddresses(3, 9, false, 0, c.address)).size(),
                  book->createNewAddresses(3, 9, false, 0, c.address).size());
    }
}

// --- receive address selection --------------------------------------------------------------------

TEST_F(AddressBookTest, ReceiveAddressSelectionTable) {
    const auto book = initialisedBook(bookParams());
    const auto r0 = find(*book, {0, T::p2wpkh, false, false}, 0);
    const auto r1 = find(*book, {0, T::p2wpkh, false, false}, 1);
    const auto r2 = find(*book, {0, T::p2wpkh, false, false}, 2);
    EXPECT_EQ(book->address(), r0->address);

    // Used addresses are skipped with auto-generation on.
    r0->setAsUsed();
    EXPECT_EQ(book->address(), r1->address);
    // Choosing a used address locks it until the engine clears the lock.
    book->setAddress(r0->address);
    EXPECT_EQ(book->address(), r0->address);
    book->clearLockIfMatches(T::p2wpkh, r1->address);
    EXPECT_EQ(book->address(), r0->address);
    book->clearLockIfMatches(T::p2wpkh, r0->address);
    EXPECT_EQ(book->address(), r1->address);
    // Choosing an unused address makes it the previous record; hiding it moves on.
    book->setAddress(r2->address);
    EXPECT_EQ(book->address(), r2->address);
    EXPECT_EQ(book->receiveAddressRecords.at(0), r2);
    book->hiddenAddresses.add(r2->address);
    EXPECT_EQ(book->address(), r1->address);
    // A locked address the user hid is not handed out.
    book->setAddress(r0->address);
    book->hiddenAddresses.add(r0->address);
    EXPECT_EQ(book->address(), r1->address);
    book->hiddenAddresses.clear();

    // Auto-generation off: the previous choice stays even when used; without one the first candidate.
    book->isEnabledAutoGenerateSubaddress.set(false);
    book->setAddress(r2->address);
    r2->setAsUsed();
    EXPECT_EQ(book->address(), r2->address);
    book->previousAddressRecord.set(nullptr);
    EXPECT_EQ(book->address(), r0->address);
    // An unknown text changes nothing.
    book->setAddress(QStringLiteral("bc1qnothing"));
    EXPECT_EQ(book->address(), r0->address);
}

TEST_F(AddressBookTest, FreshAddressIsStableWhileNothingChanges) {
    const auto book = initialisedBook(bookParams());
    EXPECT_EQ(book->getFreshAddress(), book->getFreshAddress());
}

TEST_F(AddressBookTest, NewAddressesContinueTheReceiveBranchNotPastTheLegacyRecords) {
    const auto& main = btc::bitcoinMainnet();
    for (const auto type : {T::p2pkh, T::p2tr, T::p2shP2wpkh, T::p2wpkh}) {
        const auto book = initialisedBook(bookParams());
        runTask(book->setAddressType(type));
        const auto first = book->generateNewAddress(QStringLiteral("a"));
        const auto second = book->generateNewAddress(QStringLiteral("b"));
        // Index 22 of the type's own receive branch: within the gap a restore looks at.
        EXPECT_EQ(first->index, 22) << addressTypeText(type).toStdString();
        EXPECT_EQ(first->address,
                  generateAddressOfType(type, test::accountNode(type, 0, main).derive(0), 22, main));
        // Two in one turn, before either joined the lists, are still two addresses.
        EXPECT_EQ(second->index, 23);
        EXPECT_NE(first->address, second->address);
        EXPECT_FALSE(book->addressRecords.contains(std::static_pointer_cast<BitcoinAddressRecord>(first)));
        AddressBookTest::nextTurn();
        EXPECT_TRUE(book->addressRecords.contains(std::static_pointer_cast<BitcoinAddressRecord>(first)));
        EXPECT_TRUE(book->addressRecords.contains(std::static_pointer_cast<BitcoinAddressRecord>(second)));
        EXPECT_EQ(first->name, QStringLiteral("a"));
    }
}

TEST_F(AddressBookTest, AllUsedGeneratesAndAppendsOnTheNextTurn) {
    const auto book = initialisedBook(bookParams());
    runTask(book->setAddressType(T::p2wsh));
    for (const auto& r : book->addressRecords.values())
        if (r->type == T::p2wsh && !r->isHidden)
            r->setAsUsed();
    const QString fresh = book->address();
    EXPECT_EQ(book->address(), fresh);
    EXPECT_EQ(countOf(*book, {0, T::p2wsh, false, false}), 22);
    AddressBookTest::nextTurn();
    EXPECT_EQ(countOf(*book, {0, T::p2wsh, false, false}), 23);
    const auto added = find(*book, {0, T::p2wsh, false, false}, 22);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->address, fresh);
    EXPECT_EQ(book->address(), fresh);

    runTask(book->setAddressType(T::lightning));
    EXPECT_THROW(book->generateNewAddress(), ArgumentException);
}

// --- change, fixed addresses, renaming --------------------------------------------------------------

TEST_F(AddressBookTest, ChangeAddressesRotateAndWrap) {
    const auto book = initialisedBook(bookParams());
    const auto first = runTask(book->getChangeAddress());
    const auto second = runTask(book->getChangeAddress());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isHidden);
    EXPECT_EQ(first->type, T::p2wpkh);
    for (int i = 2; i < 17; ++i)
        runTask(book->getChangeAddress());
    EXPECT_EQ(runTask(book->getChangeAddress()), first);

    // With every change record used, a run of 20 more continues the branch.
    for (const auto& r : book->addressRecords.values())
        if (r->isHidden)
            r->setAsUsed();
    const auto topped = runTask(book->getChangeAddress());
    EXPECT_GE(topped->index, 17);
    EXPECT_FALSE(topped->isUsed());
    EXPECT_EQ(countOf(*book, {0, T::p2wpkh, true, false}), 37);
}

TEST_F(AddressBookTest, FixedAddresses) {
    const auto& main = btc::bitcoinMainnet();
    const auto book = initialisedBook(bookParams());
    const QString p2wpkh0 = generateP2WPKHAddress(test::accountNode(T::p2wpkh, 0, main).derive(0), 0, main);
    runTask(book->setAddressType(T::p2tr));
    EXPECT_EQ(book->primaryAddress(),
              generateP2TRAddress(test::accountNode(T::p2tr, 0, main).derive(0), 0, main));
    EXPECT_EQ(book->payjoinCompatibleAddress(), book->primaryAddress());
    runTask(book->setAddressType(T::lightning));
    EXPECT_EQ(book->payjoinCompatibleAddress(), p2wpkh0);
    EXPECT_EQ(book->addressForBuy(), p2wpkh0);
    EXPECT_EQ(book->address(),
              "Error: Unable to fetch your Lightning address, please check your network connection.");
    runTask(book->setAddressType(T::p2sp));
    EXPECT_EQ(book->addressForExchange(), p2wpkh0);
    EXPECT_EQ(book->walletInfo()->addressPageType, QStringLiteral("P2SP"));
}

TEST_F(AddressBookTest, RenamingKeepsThePosition) {
    auto p = bookParams();
    p.masterHd = test::testRoot();
    const auto book = initialisedBook(std::move(p));
    const auto target = find(*book, {0, T::p2wpkh, false, false}, 5);
    const auto before = book->addressRecords.values();
    int notified = 0;
    auto disposer = book->addressRecords.observe([&](const auto&) { ++notified; });
    book->updateAddress(target->address, QStringLiteral("savings"));
    EXPECT_EQ(target->name, QStringLiteral("savings"));
    EXPECT_EQ(book->addressRecords.values(), before);
    EXPECT_GE(notified, 1);

    const auto silent = book->silentAddressRecords.at(2);
    book->updateAddress(silent->address, QStringLiteral("donations"));
    EXPECT_EQ(book->silentAddressRecords.at(2), silent);
    EXPECT_EQ(silent->name, QStringLiteral("donations"));
    book->updateAddress(QStringLiteral("unknown"), QStringLiteral("x"));
}

// --- discovery ------------------------------------------------------------------------------------

std::vector<AddressRecordPtr> receiveBranch(const ElectrumWalletAddresses& book) {
    std::vector<AddressRecordPtr> out;
    for (const auto& r : book.addressRecords.values())
        if (r->type == T::p2wpkh && !r->isHidden && r->accountIndex == 0)
            out.push_back(r);
    return out;
}

TEST_F(AddressBookTest, DiscoveryRulesAndNumbering) {
    // History on the 5th new address only.
    const auto fifth = [](int start) { return start + 4; };

    const auto one = initialisedBook(bookParams());
    auto branch = receiveBranch(*one);
    int calls = 0;
    runTask(one->discoverAddresses(
        branch, false,
        [&](AddressRecordPtr r) -> QCoro::Task<std::optional<QString>> {
            ++calls;
            co_return r->index == fifth(22) ? std::optional<QString>(r->address) : std::nullopt;
        },
        0, false, T::p2wpkh));
    // The last address of the run had no history: one run.
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(branch.size(), 42u);
    EXPECT_EQ(branch[22]->index, 22);
    EXPECT_EQ(branch.back()->index, 41);
    EXPECT_EQ(countOf(*one, {0, T::p2wpkh, false, false}), 42);

    const auto batch = initialisedBook(bookParams());
    int batches = 0;
    const auto derived = runTask(batch->discoverAddressesBatch(
        receiveBranch(*batch), false,
        [&](std::vector<AddressRecordPtr> run) -> QCoro::Task<QSet<QString>> {
            ++batches;
            QSet<QString> used;
            for (const auto& r : run)
                if (r->index == fifth(22))
                    used.insert(r->address);
            co_return used;
        },
        0, false, T::p2wpkh));
    // Any history in a run asks for one more run.
    EXPECT_EQ(batches, 2);
    ASSERT_EQ(derived.size(), 40u);
    for (std::size_t i = 0; i < derived.size(); ++i)
        EXPECT_EQ(derived[i]->index, int(22 + i));

    // A run that keeps finding history at its last address goes on.
    const auto more = initialisedBook(bookParams());
    auto grown = receiveBranch(*more);
    runTask(more->discoverAddresses(
        grown, true,
        [&](AddressRecordPtr r) -> QCoro::Task<std::optional<QString>> {
            co_return r->index < 50 ? std::optional<QString>(r->address) : std::nullopt;
        },
        0, false, T::p2wpkh));
    EXPECT_EQ(grown.size(), 22u + 40u);

    // An account without the node: the batch form ends empty, the one-by-one form fails.
    auto none = receiveBranch(*more);
    EXPECT_TRUE(runTask(more->discoverAddressesBatch(
                            none, false,
                            [](std::vector<AddressRecordPtr>) -> QCoro::Task<QSet<QString>> { co_return {}; },
                            3, false, T::p2wpkh))
                    .empty());
    EXPECT_ANY_THROW(runTask(more->discoverAddresses(
        none, false, [](AddressRecordPtr) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        3, false, T::p2wpkh)));
}

// --- silent payments ------------------------------------------------------------------------------

ElectrumWalletAddressesParams seededParams() {
    auto p = bookParams();
    p.masterHd = test::testRoot();
    return p;
}

TEST_F(AddressBookTest, FreshSeedWalletHasSixSilentPaymentRecords) {
    const auto book = initialisedBook(seededParams());
    const auto keys = qvcommon::bip352::deriveKeys(test::testRoot());
    const auto& records = book->silentAddressRecords.values();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0]->index, 0);
    EXPECT_FALSE(records[0]->isHidden);
    EXPECT_FALSE(records[0]->silentPaymentTweak.has_value());
    EXPECT_EQ(records[0]->address.toStdString(),
              qvcommon::bip352::encodeAddress("sp", keys.scanPublicKey, keys.spendPublicKey));
    for (int m = 0; m <= 4; ++m) {
        const auto& r = records[std::size_t(m + 1)];
        const auto tweak = qvcommon::bip352::labelTweak(keys.scanPrivateKey, std::uint32_t(m));
        EXPECT_EQ(r->index, m);
        EXPECT_EQ(r->isHidden, m == 0);
        EXPECT_EQ(r->silentPaymentTweak, QString::fromStdString(qvcommon::toHex(tweak)));
        EXPECT_EQ(
            r->address.toStdString(),
            qvcommon::bip352::encodeAddress("sp", keys.scanPublicKey,
                                            qvcommon::bip352::labelledSpendKey(keys.spendPublicKey, tweak)));
        EXPECT_EQ(r->spendDerivationPath, "m/352'/1'/0'/0'/0");
        EXPECT_EQ(r->type, T::p2sp);
    }
    // Five labelled own addresses for the scanner, none for the unlabelled one.
    const auto labels = book->labels();
    EXPECT_EQ(labels.size(), 5u);
    const auto tweak1 = qvcommon::bip352::labelTweak(keys.scanPrivateKey, 1);
    EXPECT_EQ(labels.at(QString::fromStdString(qvcommon::toHex(qvcommon::bip352::labelPublicKey(tweak1)))),
              QString::fromStdString(qvcommon::toHex(tweak1)));
}

TEST_F(AddressBookTest, RecordsOfOtherKeysAreReplacedAndNewLabelsFollow) {
    auto stale = std::make_shared<BitcoinSilentPaymentAddressRecord>(QStringLiteral("sp1qother"), 0,
                                                                     &btc::bitcoinMainnet());
    auto p = seededParams();
    p.initialSilentAddresses = {stale};
    const auto book = initialisedBook(std::move(p));
    ASSERT_EQ(book->silentAddressRecords.size(), 6u);
    EXPECT_FALSE(book->silentAddressRecords.contains(stale));

    // A received output does not shift the numbering.
    auto output = std::make_shared<BitcoinSilentPaymentAddressRecord>(QStringLiteral("bc1preceived"), 0,
                                                                      &btc::bitcoinMainnet(), T::p2tr);
    book->addSilentAddresses({output});
    runTask(book->setAddressType(T::p2sp));
    const auto five = book->generateNewAddress(QStringLiteral("shop"));
    const auto six = book->generateNewAddress();
    EXPECT_EQ(five->index, 5);
    EXPECT_EQ(six->index, 6);
    EXPECT_EQ(book->silentAddressIndex, 6);
    EXPECT_EQ(five->name, QStringLiteral("shop"));
    EXPECT_EQ(book->labels().size(), 7u);
    AddressBookTest::nextTurn();
    EXPECT_EQ(book->selectedTypeAddresses.size(), 9u);

    // Choosing a labelled address makes it the active one; a foreign text is refused.
    book->setAddress(five->address);
    EXPECT_EQ(book->address(), five->address);
    EXPECT_THROW(book->setAddress(QStringLiteral("sp1qnot-mine")), ArgumentException);
    EXPECT_EQ(book->address(), five->address);
}

// --- saving -----------------------------------------------------------------------------------------

TEST_F(AddressBookTest, SavedMapsNameTheActiveAddressAndOneAddressPerType) {
    const auto book = initialisedBook(seededParams());
    const QString active = book->address();
    EXPECT_EQ(book->addressesMap.get(active), QStringLiteral("Active"));
    EXPECT_EQ(book->allAddressesMap.size(), book->addressRecords.size());
    const auto p2pkh = find(*book, {0, T::p2pkh, false, false}, 0);
    EXPECT_EQ(book->addressesMap.get(p2pkh->address), QStringLiteral("P2PKH"));
    const auto lastP2wpkh = find(*book, {0, T::p2wpkh, false, false}, 21);
    EXPECT_EQ(book->addressesMap.get(lastP2wpkh->address), QStringLiteral("P2WPKH"));
    EXPECT_EQ(book->addressesMap.get(book->silentAddressRecords.at(0)->address),
              QStringLiteral("Silent Payments"));
    EXPECT_EQ(book->walletInfo()->address, active);
    EXPECT_TRUE(book->containsAddress(p2pkh->address));
}

TEST_F(AddressBookTest, AFailedSaveKeepsTheStoredMaps) {
    const auto bch = initialisedBook<ElectrumWalletAddresses>(
        bookParams(btc::bitcoinCashMainnet(), WalletType::bitcoinCash));
    const auto stored = bch->walletInfo()->getAddresses();
    ASSERT_FALSE(stored.empty());
    const QString storedAddress = bch->walletInfo()->address;
    // No unused P2PKH receive record is left: the save stops before writing anything.
    for (const auto& r : bch->addressRecords.values())
        if (!r->isHidden)
            r->setAsUsed();
    bch->isEnabledAutoGenerateSubaddress.set(false);
    runTask(bch->updateAddressesInBox());
    EXPECT_EQ(bch->walletInfo()->getAddresses(), stored);
    EXPECT_EQ(bch->walletInfo()->address, storedAddress);
}

TEST_F(AddressBookTest, StoredHiddenAddressesAreLoadedAndRespected) {
    const auto first = initialisedBook(bookParams());
    const auto r0 = find(*first, {0, T::p2wpkh, false, false}, 0);
    first->hiddenAddresses.add(r0->address);
    runTask(first->updateAddressesInBox());

    auto p = bookParams();
    p.walletInfo = first->walletInfo();
    const auto reopened = initialisedBook(std::move(p));
    EXPECT_TRUE(reopened->hiddenAddresses.contains(r0->address));
    EXPECT_NE(reopened->address(), r0->address);
}

TEST_F(AddressBookTest, RemovingAnAccountDropsItsRecords) {
    auto p = bookParams();
    test::prepareAccount(p, 1, {T::p2wpkh});
    p.accountIndexes = {0, 1};
    const auto book = initialisedBook(std::move(p));
    EXPECT_EQ(countOf(*book, {1, T::p2wpkh, false, false}), 22);
    runTask(book->removeAddressesForAccount(1));
    EXPECT_EQ(countOf(*book, {1, T::p2wpkh, false, false}) + countOf(*book, {1, T::p2wpkh, true, false}), 0);
    EXPECT_EQ(book->addressRecords.size(), 8u * 39u);
}

TEST_F(AddressBookTest, PaymentUriOfTheReceiveAddress) {
    const auto book = initialisedBook(bookParams());
    EXPECT_EQ(book->getPaymentUri(QStringLiteral("0.1"))->toString(),
              "bitcoin:" + book->address() + "?amount=0.1");
    EXPECT_EQ(book->toString(), QStringLiteral("payjoinEndpoint: "));
    EXPECT_EQ(BitcoinReceivePageOption::fromType(T::mweb).value, QStringLiteral("Private"));
    EXPECT_EQ(BitcoinReceivePageOption::toType(BitcoinReceivePageOption::mweb), T::mweb);
    EXPECT_EQ(BitcoinReceivePageOption::fromType(T::p2tr).description, QStringLiteral("P2TR"));
    EXPECT_EQ(book->receivePageOptions().size(), 7);
    EXPECT_EQ(book->receivePageOptions().front(), BitcoinReceivePageOption::lightning);
}

} // namespace
} // namespace qv
