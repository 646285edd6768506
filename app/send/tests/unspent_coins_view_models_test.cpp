// Coin control over a real "Unspent" box and the Bitcoin and Monero proxy doubles: rows only for coins
// with a record, the user's flags from the record, saves that land in the box (or put the record's
// values back when they cannot), the sending balance, and the detail rows.

#include "engine_boxes.h"
#include "proxy_doubles.h"
#include "run_task.h"
#include "send_test_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "send/coin_control/unspent_coins_details_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

const bool kDoubles = test::registerSendDoubles();

struct Coin {
    const char* hash;
    int vout;
    const char* address;
    qint64 value;
};

class CoinWallet : public test::StubWallet {
public:
    explicit CoinWallet(WalletType type, const QString& name = QStringLiteral("coins"))
        : StubWallet(test::walletInfoFor(name, type), nullptr, type, std::nullopt) {}
    int balanceUpdates = 0;
    QCoro::Task<void> updateBalance() override {
        ++balanceUpdates;
        co_return;
    }
};

class UnspentCoinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        box = boxes->openBox("Unspent");
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        *test::bitcoinDouble() = test::BitcoinProxyDouble();
        test::moneroDouble()->unspents.clear();
        open(WalletType::bitcoin);
    }

    void open(WalletType type) {
        wallet = std::make_shared<CoinWallet>(type);
        appStore->wallet.set(wallet);
    }

    // The engine lists the coin; with `recorded` its record is in the box with these flags.
    std::shared_ptr<Unspent> coin(const Coin& c, bool recorded = true, bool frozen = false,
                                  bool sending = true, const QString& note = {}) {
        auto unspent = std::make_shared<Unspent>(c.address, c.hash, c.value, c.vout);
        unspent->setIsFrozen(frozen);
        unspent->setIsSending(sending);
        test::bitcoinDouble()->unspents.push_back(unspent);
        if (recorded)
            box->add(qvbox::Value::object(UnspentCoinsInfo(wallet->walletInfo()->id, c.hash, frozen, sending,
                                                           note, c.address, c.value, c.vout, false)));
        return unspent;
    }

    std::shared_ptr<UnspentCoinsListViewModel> list(UnspentCoinType type = UnspentCoinType::any) {
        auto vm = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, box, type);
        test::runTask(vm->initialSetup());
        return vm;
    }

    // The stored record of a coin (the first of the wallet in box order).
    std::shared_ptr<UnspentCoinsInfo> record(const Coin& c) {
        for (const auto& key : box->keys()) {
            auto info = box->get(key)->as<UnspentCoinsInfo>();
            if (info && info->walletId == wallet->walletInfo()->id && info->hash() == c.hash &&
                info->vout() == c.vout)
                return info;
        }
        return nullptr;
    }

    void settle(const std::shared_ptr<UnspentCoinsListViewModel>& vm) {
        test::runTask([](std::shared_ptr<UnspentCoinsListViewModel> v) -> QCoro::Task<> {
            while (v->isSavingItems.get())
                co_await QCoro::sleepFor(1ms);
        }(vm));
    }

    QTemporaryDir dir;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> box;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<CoinWallet> wallet;
};

const Coin kSmall{"aa", 0, "bc1qsmall", 1000};
const Coin kLarge{"bb", 1, "bc1qlarge", 50000};
const Coin kMiddle{"cc", 0, "bc1qmiddle", 20000};

TEST_F(UnspentCoinsTest, ListsRecordedCoinsLargestFirstWithTheirStoredFlags) {
    coin(kSmall, true, false, true, QStringLiteral("rent"));
    coin(kLarge, true, true, false);
    coin(kMiddle, false); // no record yet
    // A record of another wallet for the same output does not count.
    box->add(qvbox::Value::object(UnspentCoinsInfo(QStringLiteral("bitcoin_other"), kMiddle.hash, true, false,
                                                   {}, kMiddle.address, kMiddle.value, kMiddle.vout, false)));
    const auto vm = list();
    EXPECT_EQ(test::bitcoinDouble()->unspentUpdates, 1);
    ASSERT_EQ(vm->items.size(), 2u);
    EXPECT_EQ(vm->items[0]->hash(), "bb");
    EXPECT_TRUE(vm->items[0]->isFrozen.get());
    EXPECT_FALSE(vm->items[0]->isSending.get());
    EXPECT_EQ(vm->items[1]->note.get(), "rent");
    EXPECT_EQ(vm->items[1]->amount, "0.00001 BTC");
    EXPECT_EQ(vm->frozenItems.get().size(), 1u);
    EXPECT_EQ(vm->nonFrozenItems.get().size(), 1u);
    EXPECT_TRUE(vm->isAllSelected.get());
}

TEST_F(UnspentCoinsTest, EmptyForWalletsWithoutCoins) {
    for (WalletType type :
         {WalletType::bitcoin, WalletType::ethereum, WalletType::solana, WalletType::zcash}) {
        open(type);
        const auto vm = list();
        EXPECT_TRUE(vm->items.empty());
        EXPECT_TRUE(vm->isAllSelected.get());
        EXPECT_TRUE(vm->frozenItems.get().empty());
        EXPECT_EQ(test::runTask(vm->getSendingBalance(UnspentCoinType::any)), 0);
    }
}

TEST_F(UnspentCoinsTest, FreezingClearsSendingAndThawingLeavesItCleared) {
    coin(kSmall);
    const auto vm = list();
    UnspentCoinsDetailsViewModel details(vm->items[0], vm);
    test::runTask(details.setFrozen(true));
    EXPECT_TRUE(vm->items[0]->isFrozen.get());
    EXPECT_FALSE(vm->items[0]->isSending.get());
    EXPECT_TRUE(record(kSmall)->isFrozen);
    EXPECT_FALSE(record(kSmall)->isSending);
    test::runTask(details.setFrozen(false));
    EXPECT_FALSE(record(kSmall)->isFrozen);
    EXPECT_FALSE(record(kSmall)->isSending) << "a thawed coin stays unselected";
    EXPECT_FALSE(vm->isAllSelected.get());
}

TEST_F(UnspentCoinsTest, SelectAllSkipsFrozenCoinsAndCountsItsSaves) {
    coin(kSmall, true, false, false);
    coin(kLarge, true, true, false);
    coin(kMiddle, true, false, false);
    const auto vm = list();
    vm->toggleSelectAll(true);
    // Both saves are running: the page must not close until the last one ends.
    EXPECT_EQ(vm->savesInFlight.get(), 2);
    EXPECT_TRUE(vm->isSavingItems.get());
    EXPECT_TRUE(vm->items[1]->isBeingSaved.get());
    const auto revision = box->revision();
    settle(vm);
    EXPECT_EQ(box->revision(), revision + 1) << "the saves of one turn are one write";
    EXPECT_TRUE(vm->isAllSelected.get());
    EXPECT_TRUE(record(kSmall)->isSending);
    EXPECT_TRUE(record(kMiddle)->isSending);
    EXPECT_FALSE(record(kLarge)->isSending) << "a frozen coin keeps its flag";
    EXPECT_FALSE(vm->items[1]->isBeingSaved.get());

    vm->toggleSelectAll(false);
    settle(vm);
    EXPECT_FALSE(record(kSmall)->isSending);
    vm->resetUnspentCoinsInfoSelections();
    settle(vm);
    EXPECT_TRUE(record(kSmall)->isSending);
    EXPECT_FALSE(record(kLarge)->isSending);
}

TEST_F(UnspentCoinsTest, SavesStartedJustBeforeTheListEndsAreWritten) {
    coin(kSmall);
    auto vm = list();
    vm->toggleSelectAll(false);
    vm.reset(); // the page closed in the same turn
    EXPECT_FALSE(record(kSmall)->isSending);
    const auto revision = box->revision();
    // The pending save resumes after its turn of the loop and ends quietly; a timer started after that turn
    // fires later.
    ASSERT_TRUE(test::passTimersOf(1));
    EXPECT_FALSE(record(kSmall)->isSending);
    EXPECT_EQ(box->revision(), revision) << "written once, when the list went";
}

TEST_F(UnspentCoinsTest, AFailedSavePutsTheStoredValuesBackOnTheRow) {
    coin(kSmall);
    const auto vm = list();
    const auto item = vm->items[0];
    boxes->closeBox("Unspent"); // every write now fails
    item->isFrozen.set(true);
    item->isSending.set(false);
    item->note.set(QStringLiteral("kept?"));
    test::runTask(vm->saveUnspentCoinInfo(item));
    EXPECT_FALSE(item->isFrozen.get()) << "the engine spends by the record: the row must not show it frozen";
    EXPECT_TRUE(item->isSending.get());
    EXPECT_EQ(item->note.get(), "");
    EXPECT_FALSE(vm->isSavingItems.get());
    EXPECT_FALSE(item->isBeingSaved.get());
}

TEST_F(UnspentCoinsTest, ASaveWhoseRecordIsGoneWritesNothing) {
    coin(kSmall);
    coin(kLarge);
    const auto vm = list();
    // The engine drops the spent coin's record and rewrites the other one after the list was built.
    for (const auto& key : box->keys()) {
        auto info = box->get(key)->as<UnspentCoinsInfo>();
        if (info->hash() == kLarge.hash)
            box->remove(key);
        else {
            info->note = QStringLiteral("engine");
            box->put(key, qvbox::Value::object(*info));
        }
    }
    const auto revision = box->revision();
    test::runTask(vm->saveUnspentCoinInfo(vm->items[0])); // kLarge
    EXPECT_EQ(box->revision(), revision);
    EXPECT_EQ(record(kLarge), nullptr);
    vm->items[1]->isSending.set(false);
    test::runTask(vm->saveUnspentCoinInfo(vm->items[1]));
    EXPECT_FALSE(record(kSmall)->isSending);
}

TEST_F(UnspentCoinsTest, SendingBalanceFollowsTheGivenCoinTypeAndCountsADuplicateOnce) {
    const Coin mweb{"dd", 0, "ltcmweb1qq", 7000};
    open(WalletType::litecoin);
    test::bitcoinDouble()->mwebAddresses.insert(mweb.address);
    coin(kSmall);
    coin(kLarge, true, true, false);
    coin(kMiddle, true, false, false);
    coin(mweb);
    // The engine lists the small coin twice.
    test::bitcoinDouble()->unspents.push_back(
        std::make_shared<Unspent>(kSmall.address, kSmall.hash, kSmall.value, kSmall.vout));
    const auto nonMweb = list(UnspentCoinType::nonMweb);
    EXPECT_EQ(nonMweb->items.size(), 4u) << "the duplicate is listed as the engine lists it";
    for (const auto& item : nonMweb->items.values())
        EXPECT_NE(item->address(), mweb.address);
    const auto onlyMweb = list(UnspentCoinType::mweb);
    ASSERT_EQ(onlyMweb->items.size(), 1u);
    EXPECT_EQ(onlyMweb->items[0]->address(), mweb.address);
    EXPECT_EQ(test::runTask(nonMweb->getSendingBalance(UnspentCoinType::nonMweb)), kSmall.value);
    EXPECT_EQ(test::runTask(nonMweb->getSendingBalance(UnspentCoinType::any)), kSmall.value + mweb.value);
    EXPECT_EQ(test::runTask(nonMweb->getSendingBalance(UnspentCoinType::mweb)), mweb.value);
}

TEST_F(UnspentCoinsTest, FiatAmountsNeedAUsablePrice) {
    coin(kSmall);
    coin(kLarge);
    coin({"ee", 3, "bc1qsame", 1000}); // same amount text as kSmall: one entry
    const auto vm = list();
    EXPECT_TRUE(vm->fiatAmounts.get().isEmpty()) << "no price";
    const auto btc = wallet->currency();
    fiat->prices.set(btc, 0);
    EXPECT_TRUE(vm->fiatAmounts.get().isEmpty()) << "price 0";
    fiat->prices.set(btc, 50000);
    const auto amounts = vm->fiatAmounts.get();
    EXPECT_EQ(amounts.size(), 2);
    const QString code = settings->fiatCurrency.get()->title();
    EXPECT_EQ(amounts.value(QStringLiteral("0.0005 BTC")), code + QStringLiteral(" 25.00"));
    EXPECT_EQ(amounts.value(QStringLiteral("0.00001 BTC")), code + QStringLiteral(" 0.50"));
    settings->fiatApiMode.set(&FiatApiMode::disabled());
    EXPECT_TRUE(vm->fiatAmounts.get().isEmpty()) << "fiat prices disabled";
}

TEST_F(UnspentCoinsTest, MoneroCoinsAreToldApartByKeyImage) {
    open(WalletType::monero);
    const QString address = QStringLiteral("4Amonero");
    for (const char* image : {"k1", "k2"}) {
        test::moneroDouble()->unspents.push_back(
            std::make_shared<Unspent>(address, QStringLiteral("tx"), 5, 0, QString::fromLatin1(image)));
        box->add(qvbox::Value::object(UnspentCoinsInfo(wallet->walletInfo()->id, QStringLiteral("tx"),
                                                       std::strcmp(image, "k2") == 0, true, {}, address, 5, 0,
                                                       false, 0, false, QString::fromLatin1(image))));
    }
    const auto vm = list();
    ASSERT_EQ(vm->items.size(), 2u);
    EXPECT_EQ(vm->frozenItems.get().size(), 1u);
    EXPECT_EQ(vm->frozenItems.get().front()->keyImage(), "k2");
    UnspentCoinsDetailsViewModel details(vm->items[0], vm);
    EXPECT_EQ(details.items().size(), 5u) << "no block explorer for Monero";
}

TEST_F(UnspentCoinsTest, DetailRowsAndTheirActions) {
    coin(kSmall);
    const auto vm = list();
    QList<QUrl> opened;
    UnspentCoinsDetailsViewModel details(vm->items[0], vm, [&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto& rows = details.items();
    ASSERT_EQ(rows.size(), 6u);
    QStringList titles;
    for (const auto& row : rows)
        titles << row->title;
    EXPECT_EQ(titles.join(QLatin1Char('|')),
              "Amount|Transaction ID|Address|Note (tap to change)|Freeze|View in Block Explorer");
    EXPECT_EQ(rows[1]->value, kSmall.hash);
    EXPECT_EQ(rows[5]->value, "View Transaction on Ordinals.com");
    static_cast<const BlockExplorerListItem&>(*rows[5]).onTap();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "https://ordinals.com/tx/aa");
    static_cast<const TextFieldListItem&>(*rows[3]).onSubmit(QStringLiteral("for taxes"));
    settle(vm);
    EXPECT_EQ(record(kSmall)->note, "for taxes");
    EXPECT_EQ(details.note.get(), "") << "the details keep the note they opened with";

    ASSERT_EQ(coinExplorerFor(WalletType::litecoin, "ff")->url,
              "https://blockchair.com/litecoin/transaction/ff");
    ASSERT_EQ(coinExplorerFor(WalletType::bitcoinCash, "ff")->url,
              "https://blockchair.com/bitcoin-cash/transaction/ff");
    EXPECT_EQ(coinExplorerFor(WalletType::dogecoin, "ff")->name, "Dogechain.info");
    EXPECT_FALSE(coinExplorerFor(WalletType::monero, "ff"));
}

TEST_F(UnspentCoinsTest, DisposeRefreshesAndRecomputesTheBalance) {
    coin(kSmall);
    const auto vm = list();
    test::runTask(vm->dispose());
    EXPECT_EQ(test::bitcoinDouble()->unspentUpdates, 2);
    EXPECT_EQ(wallet->balanceUpdates, 1);
    // updateWallet keeps the rows until the next refresh.
    const auto other = std::make_shared<CoinWallet>(WalletType::bitcoin, QStringLiteral("other"));
    vm->updateWallet(other);
    EXPECT_EQ(vm->items.size(), 1u);
    test::runTask(vm->initialSetup());
    EXPECT_TRUE(vm->items.empty()) << "the other wallet has no records";
}

} // namespace
} // namespace qv
