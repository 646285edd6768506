// The home screen and coin control of a real Monero wallet through the Monero proxy the pages use, on a
// regtest monerod whose pre-mined chain pays the wallet, refereed by monero-wallet-rpc restored from the same
// words on the same node: the front card shows what the referee can spend and the unconfirmed row what is
// still locked; the history lists every transfer the referee lists, in and out, as the home draws them; the
// coin-control list holds the referee's unspent outputs with their key images, and freezing and thawing one
// there reaches the library's coin.

#include "app_core/fiat_conversion_store.h"
#include "core/node.h"
#include "core/sync_status.h"
#include "core/transaction_priority.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/transaction_list_item.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "proxies/wallet_service_table.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/home/new_home_page.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_credentials.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet_api.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "dashboard_boxes.h"
#include "engine_boxes.h"
#include "home_front.h"
#include "installation_test.h"
#include "monero_regtest.h"
#include "run_task.h"
#include "wait_until.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace qv {
namespace {

using nlohmann::json;
using test::runTask;

// The wallet the pre-mined chain pays (made by monero-wallet-rpc): 100 blocks of coinbase.
const QString kWords = QStringLiteral(
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches");
constexpr std::uint64_t kXmr = 1000000000000;
// The home shows eight of the twelve decimals, cut.
constexpr std::uint64_t kShownUnit = 10000;

// One transfer as both sides can state it.
struct Entry {
    TransactionDirection direction = TransactionDirection::incoming;
    std::uint64_t amount = 0;
    std::optional<std::uint64_t> fee; // outgoing only
    std::uint64_t confirmations = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
        return out << (e.direction == TransactionDirection::incoming ? "in " : "out ") << e.amount << " fee "
                   << (e.fee ? std::to_string(*e.fee) : "-") << " conf " << e.confirmations;
    }
};
using History = std::map<std::string, Entry>;

struct Output {
    std::uint64_t amount = 0;
    bool unlocked = false;
    friend bool operator==(const Output&, const Output&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Output& o) {
        return out << o.amount << (o.unlocked ? " unlocked" : " locked");
    }
};

class MoneroHomeRegtest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::InstallationTest::SetUp());
        // The library keeps its own files below HOME: inside this test's folder.
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        m_node = std::make_unique<test::MoneroRegtest>(m_nodeDir.path(), true);
        ASSERT_TRUE(m_node->started()) << m_node->error();
        m_referee =
            std::make_unique<test::MoneroWalletRpc>(m_nodeDir.path() + "/referee", m_node->rpcAddress());
        ASSERT_TRUE(m_referee->started()) << m_referee->error();
        m_referee->rpc(
            "restore_deterministic_wallet",
            {{"filename", "same"}, {"password", ""}, {"seed", kWords.toStdString()}, {"restore_height", 0}});
        m_payee = std::make_unique<test::MoneroWalletRpc>(m_nodeDir.path() + "/payee", m_node->rpcAddress());
        ASSERT_TRUE(m_payee->started()) << m_payee->error();
        m_payee->rpc("create_wallet", {{"filename", "payee"}, {"password", ""}, {"language", "English"}});
        m_payeeAddress = m_payee->rpc("get_address")["address"];

        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        inputs.unspentCoinsInfo = boxes->openBox(UnspentCoinsInfo::boxName);
        Node::Params params;
        params.uri = QString::fromStdString(m_node->rpcAddress());
        params.type = WalletType::monero;
        params.trusted = true;
        node = std::make_shared<Node>(params);
        settings->saveCurrentNode(*node, WalletType::monero);
        reactive::runInAction([&] { settings->languageCode.set(QStringLiteral("en")); });
    }
    void TearDown() override {
        front.window.reset();
        list.reset();
        dashboard.reset();
        balances.reset();
        if (wallet)
            runTask(wallet->close(true));
        wallet.reset();
        // Stores, coins and history workers of the engine end before the library goes.
        test::waitUntil([] {
            return !monero::storeMutex().isLocked() && !monero::coinsMutex().isLocked() &&
                   !monero::txHistoryMutex().isLocked();
        });
        boxes.reset();
        test::InstallationTest::TearDown();
        m_payee.reset();
        m_referee.reset();
        m_node.reset();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return createWalletServiceFor(type, inputs); };
    }

    // The words restored from the chain's start through the lifecycle, the wallet connected to the node and
    // synced to its tip, and the home's view models over it.
    void openWallet() {
        auto vm =
            std::make_shared<WalletRestoreViewModel>(WalletType::monero, std::nullopt, std::nullopt, appStore,
                                                     creationService(WalletType::monero), seedSettings());
        reactive::runInAction([&] { vm->name.set(QStringLiteral("Mined")); });
        runTask(vm->create(RestoreCredentialMap{{QStringLiteral("walletType"), WalletType::monero},
                                                {QStringLiteral("name"), QStringLiteral("Mined")},
                                                {QStringLiteral("seed"), kWords},
                                                {QStringLiteral("height"), 1},
                                                {QStringLiteral("derivationInfo"), std::any()}}));
        ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        ASSERT_NE(wallet, nullptr);
        runTask(wallet->connectToNode(node));
        runTask(wallet->startSync());
        fiat = std::make_shared<FiatConversionStore>();
        balances = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        ASSERT_TRUE(homeBoxes.dir.isValid());
        dashboard = std::make_shared<DashboardViewModel>(
            homeBoxes.services(appStore, settings, preferences, balances, clock));
        ASSERT_NO_FATAL_FAILURE(settle());
    }

    int tip() const { return m_node->rpc("get_block_count")["count"].get<int>() - 1; }
    void mine(int blocks) const { m_node->generateBlocks(blocks, m_payeeAddress); }

    // The referee's answers as of its last refresh (settle() refreshes it): asking the node for every poll
    // of a wait would crowd out the wallet under test.
    json referee(const std::string& method, const json& params = json::object()) const {
        return m_referee->rpc(method, params);
    }
    std::uint64_t refereeUnlocked() const {
        return referee("get_balance", {{"account_index", 0}})["unlocked_balance"].get<std::uint64_t>();
    }
    std::uint64_t refereeLocked() const {
        const json b = referee("get_balance", {{"account_index", 0}});
        return b["balance"].get<std::uint64_t>() - b["unlocked_balance"].get<std::uint64_t>();
    }
    History refereeHistory() const {
        const json transfers =
            referee("get_transfers",
                    {{"in", true}, {"out", true}, {"pending", true}, {"pool", true}, {"account_index", 0}});
        History out;
        for (const char* kind : {"in", "out", "pending", "pool"}) {
            for (const json& t : transfers.value(kind, json::array())) {
                Entry entry;
                entry.direction = t["type"] == "out" || t["type"] == "pending"
                                      ? TransactionDirection::outgoing
                                      : TransactionDirection::incoming;
                entry.amount = t["amount"].get<std::uint64_t>();
                if (entry.direction == TransactionDirection::outgoing)
                    entry.fee = t["fee"].get<std::uint64_t>();
                entry.confirmations = t.value("confirmations", std::uint64_t(0));
                const std::string id = t["txid"];
                EXPECT_FALSE(out.contains(id)) << "one transfer per transaction in this walk: " << id;
                out[id] = entry;
            }
        }
        return out;
    }
    // The unspent outputs by key image.
    std::map<QString, Output> refereeOutputs() const {
        const json answer =
            referee("incoming_transfers", {{"transfer_type", "available"}, {"account_index", 0}});
        std::map<QString, Output> out;
        for (const json& t : answer.value("transfers", json::array()))
            out[QString::fromStdString(t["key_image"])] = Output{t["amount"], t["unlocked"]};
        return out;
    }

    // The history rows the dashboard lists for the current account, by transaction, and the row the engine
    // adds for locked funds that no unconfirmed transfer explains.
    History walletHistory(std::optional<std::uint64_t>* lockedRow = nullptr) const {
        History out;
        for (const auto& item : dashboard->transactions.values()) {
            const TransactionInfo& tx = *item->walletTransaction();
            const auto amount = tx.amount().amount().convert_to<std::uint64_t>();
            if (tx.txHash() == QLatin1String("pending")) {
                if (lockedRow)
                    *lockedRow = amount;
                continue;
            }
            Entry entry{tx.direction(), amount, std::nullopt, std::uint64_t(tx.confirmations())};
            if (tx.direction() == TransactionDirection::outgoing && tx.fee())
                entry.fee = tx.fee()->amount().convert_to<std::uint64_t>();
            out[tx.txHash().toStdString()] = entry;
        }
        return out;
    }

    // Until the wallet is synced to the node's tip and its rows, confirmations and balances are the
    // referee's; the caller compares the rest.
    void settle() {
        m_referee->rpc("refresh");
        const int height = tip() + 1;
        const std::uint64_t unlocked = refereeUnlocked();
        const std::uint64_t locked = refereeLocked();
        const History expected = refereeHistory();
        const auto caughtUp = [&] {
            clock.advance(std::chrono::milliseconds(300));
            QApplication::processEvents();
            // Only what the engine has published is read here: a read of the library at every poll would
            // stop its refresh at each block to let the reader in, and the wallet would not get there.
            if (!isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
                return false;
            const auto record = balances->getMainBalanceRecord(false);
            if (!record || record->balance->available().amount() != BigInt(unlocked) ||
                balances->additionalBalance(record->asset).amount() != BigInt(locked))
                return false;
            const History actual = walletHistory();
            if (actual.size() != expected.size())
                return false;
            for (const auto& [id, entry] : expected) {
                const auto it = actual.find(id);
                if (it == actual.end() || it->second.confirmations != entry.confirmations)
                    return false;
            }
            return true;
        };
        const auto record = [&] { return balances->getMainBalanceRecord(false); };
        ASSERT_TRUE(test::waitUntil(caughtUp, 180000))
            << "the wallet did not catch up with the referee: at " << monero::getSyncingHeight() << " of "
            << height << ", " << wallet->syncStatus.get()->toString().toStdString() << ", "
            << (record() ? record()->balance->available().toString().toStdString()
                         : std::string("no balance"))
            << " spendable of " << unlocked << ", " << walletHistory().size() << " rows of "
            << expected.size();
    }

    std::uint64_t parsed(const QString& text) const {
        return Money::parse(QString(text).remove(QLatin1Char(',')), wallet->currency())
            .amount()
            .convert_to<std::uint64_t>();
    }
    static std::uint64_t cut(std::uint64_t piconero) { return piconero - piconero % kShownUnit; }

    struct Shown {
        bool outgoing = false;
        bool pending = false;
        std::uint64_t amount = 0;
    };
    // The transfers of the home's full history list by transaction; each once.
    std::map<std::string, Shown> shownRows() const {
        newui::HistorySectionOptions options;
        options.shortList = false;
        options.openDetailsAsPage = true;
        const newui::HistorySection section(dashboard, nullptr, options);
        const auto* model = section.list()->historyModel();
        std::map<std::string, Shown> out;
        for (int row = 0; row < int(model->items().size()); ++row) {
            const newui::HistoryRowView& view = model->view(row);
            if (view.kind != newui::HistoryRowKind::transaction)
                continue;
            const QString key = view.key.mid(int(qstrlen("home_page_transaction_")));
            const std::string hash = key.left(key.indexOf(QLatin1Char('_'))).toStdString();
            if (hash == "pending")
                continue;
            EXPECT_TRUE(view.amount.endsWith(QStringLiteral(" XMR"))) << view.amount.toStdString();
            EXPECT_FALSE(out.contains(hash)) << hash;
            out[hash] = Shown{view.outgoing, view.pending, parsed(view.amount.chopped(4))};
        }
        return out;
    }

    // The home's front card and unconfirmed row over the dashboard.
    void buildHome() {
        HomeServices s;
        s.dashboard = dashboard;
        s.appStore = appStore;
        s.settings = settings;
        s.scheduler = &clock;
        front.build(s);
    }

    // The library's own frozen mark of the coin with this key image; none when it has no such coin.
    static std::optional<bool> libraryFrozen(const QString& keyImage) {
        return runTask([](QString image) -> QCoro::Task<std::optional<bool>> {
            AsyncMutex::Lock held = co_await monero::coinsMutex().lock();
            void* const coins = DRAZMEL(MONERO_Wallet_coins)(monero::currentWallet());
            DRAZMEL(MONERO_Coins_refresh)(coins);
            for (int i = 0; i < DRAZMEL(MONERO_Coins_count)(coins); ++i) {
                void* const coin = DRAZMEL(MONERO_Coins_coin)(coins, i);
                if (monero::takeText(DRAZMEL(MONERO_CoinsInfo_keyImage)(coin)) == image)
                    co_return DRAZMEL(MONERO_CoinsInfo_frozen)(coin);
            }
            co_return std::nullopt;
        }(keyImage));
    }

    // The coin-control list as the page opens it.
    void openCoinControl() {
        list = std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        runTask(list->initialSetup());
    }
    std::shared_ptr<UnspentCoinsItem> listed(const QString& keyImage) const {
        for (const auto& item : list->items.values())
            if (item->keyImage() == keyImage)
                return item;
        return nullptr;
    }
    // The list's coins by key image, each once.
    std::map<QString, std::uint64_t> listedCoins() const {
        std::map<QString, std::uint64_t> out;
        for (const auto& item : list->items.values()) {
            const QString image = item->keyImage().value_or(QString());
            EXPECT_FALSE(out.contains(image)) << image.toStdString();
            out[image] = std::uint64_t(item->value());
        }
        return out;
    }
    // Frozen or thawed on the list, saved, and the page closed.
    void setFrozen(const QString& keyImage, bool frozen) {
        const auto item = listed(keyImage);
        ASSERT_NE(item, nullptr);
        reactive::runInAction([&] { item->isFrozen.set(frozen); });
        runTask(list->saveUnspentCoinInfo(item));
        runTask(list->dispose());
    }

    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    std::shared_ptr<Node> node;
    std::shared_ptr<WalletBase> wallet;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<BalanceViewModel> balances;
    test::DashboardBoxes homeBoxes;
    reactive::ManualScheduler clock;
    std::shared_ptr<DashboardViewModel> dashboard;
    std::shared_ptr<UnspentCoinsListViewModel> list;
    test::HomeFront front;
    std::string m_payeeAddress;
    test::MoneroTempDir m_nodeDir;
    std::unique_ptr<test::MoneroRegtest> m_node;
    std::unique_ptr<test::MoneroWalletRpc> m_referee;
    std::unique_ptr<test::MoneroWalletRpc> m_payee;
};

// The front card, the unconfirmed row and the history of the mined wallet, then of the same wallet after it
// paid another: unconfirmed, then mined.
TEST_F(MoneroHomeRegtest, TheCardTheConfirmingRowAndTheHistoryAreWhatTheRefereeSees) {
    ASSERT_NO_FATAL_FAILURE(openWallet());
    ASSERT_NO_FATAL_FAILURE(buildHome());
    const auto expectHome = [&] {
        QApplication::processEvents();
        const newui::BalanceCard* card = front.frontCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->data().shownAssetText(), QStringLiteral("XMR"));
        EXPECT_EQ(parsed(card->data().mainAmount()), cut(refereeUnlocked()))
            << card->data().mainAmount().toStdString();
        // Young coinbase and change outputs are locked: the row under the cards says how much confirms.
        const std::uint64_t locked = refereeLocked();
        ASSERT_EQ(front.unconfirmed->isVisible(), locked > 0);
        if (locked > 0) {
            ASSERT_TRUE(front.unconfirmed->amountText().endsWith(QStringLiteral(" XMR")))
                << front.unconfirmed->amountText().toStdString();
            EXPECT_EQ(parsed(front.unconfirmed->amountText().chopped(4)), cut(locked))
                << front.unconfirmed->amountText().toStdString();
            EXPECT_EQ(front.unconfirmed->stateText(), QStringLiteral("confirming"));
        }
    };
    const auto expectHistory = [&] {
        const History expected = refereeHistory();
        std::optional<std::uint64_t> lockedRow;
        EXPECT_EQ(walletHistory(&lockedRow), expected);
        // Locked funds that no transfer short of its ten confirmations explains get a row of their own.
        bool unconfirmedTransfer = false;
        for (const auto& [id, entry] : expected)
            unconfirmedTransfer = unconfirmedTransfer || entry.confirmations < 10;
        if (unconfirmedTransfer || refereeLocked() == 0)
            EXPECT_FALSE(lockedRow) << *lockedRow;
        else
            EXPECT_EQ(lockedRow, refereeLocked());

        // The home's full history list shows each transfer once, in its direction, its amount cut to eight
        // decimals.
        const std::map<std::string, Shown> listed = shownRows();
        EXPECT_EQ(listed.size(), expected.size());
        for (const auto& [hash, entry] : expected) {
            SCOPED_TRACE(hash);
            ASSERT_TRUE(listed.contains(hash));
            EXPECT_EQ(listed.at(hash).outgoing, entry.direction == TransactionDirection::outgoing);
            EXPECT_EQ(listed.at(hash).pending, entry.confirmations < 10);
            EXPECT_EQ(listed.at(hash).amount, cut(entry.amount));
        }
    };
    {
        SCOPED_TRACE("the mined wallet");
        ASSERT_GT(refereeLocked(), 0u);
        expectHome();
        expectHistory();
    }

    // A payment out through the engine, left unconfirmed.
    auto credentials = std::make_shared<MoneroTransactionCreationCredentials>();
    credentials->outputs.push_back(OutputInfo{Money::fromInt(BigInt(2 * kXmr + 12345), wallet->currency()),
                                              QString::fromStdString(m_payeeAddress),
                                              std::nullopt,
                                              false,
                                              false,
                                              std::nullopt,
                                              {}});
    credentials->priority = &MoneroTransactionPriority::slow();
    const auto pending = runTask(wallet->createTransaction(credentials));
    runTask(pending->commit());
    const std::string paid = pending->id().toStdString();
    {
        // The referee learns of a spend by another copy of its wallet only from a block: until then the
        // row is the engine's word, with what the payment was built with.
        SCOPED_TRACE("the payment out in the pool");
        ASSERT_TRUE(test::waitUntil(
            [&] {
                clock.advance(std::chrono::milliseconds(300));
                QApplication::processEvents();
                return walletHistory().contains(paid);
            },
            60000));
        const Entry row = walletHistory().at(paid);
        EXPECT_EQ(row.direction, TransactionDirection::outgoing);
        EXPECT_EQ(row.amount, 2 * kXmr + 12345);
        EXPECT_EQ(row.fee, pending->fee().amount().convert_to<std::uint64_t>());
        EXPECT_EQ(row.confirmations, 0u);
        const std::map<std::string, Shown> listed = shownRows();
        ASSERT_TRUE(listed.contains(paid));
        EXPECT_TRUE(listed.at(paid).outgoing);
        EXPECT_TRUE(listed.at(paid).pending);
        EXPECT_EQ(listed.at(paid).amount, cut(2 * kXmr + 12345));
    }

    ASSERT_TRUE(m_node->mineTransaction(paid, m_payeeAddress));
    mine(2);
    ASSERT_NO_FATAL_FAILURE(settle());
    {
        SCOPED_TRACE("the payment out in a block");
        const History refereed = refereeHistory();
        ASSERT_TRUE(refereed.contains(paid));
        EXPECT_EQ(refereed.at(paid), (Entry{TransactionDirection::outgoing, 2 * kXmr + 12345,
                                            pending->fee().amount().convert_to<std::uint64_t>(), 3}));
        expectHome();
        expectHistory();
    }
}

// The coin-control list over the engine's coins: the referee's unspent outputs with their key images;
// a coin frozen on the list is frozen in the library and leaves the spendable card; thawed, it comes back.
TEST_F(MoneroHomeRegtest, CoinControlListsTheRefereesOutputsAndItsFreezeReachesTheLibrary) {
    ASSERT_NO_FATAL_FAILURE(openWallet());
    ASSERT_NO_FATAL_FAILURE(openCoinControl());
    const std::map<QString, Output> outputs = refereeOutputs();
    ASSERT_GT(outputs.size(), 60u);
    std::map<QString, std::uint64_t> expected;
    for (const auto& [image, output] : outputs)
        expected[image] = output.amount;
    EXPECT_EQ(listedCoins(), expected);
    for (const auto& item : list->items.values()) {
        EXPECT_TRUE(item->amount.endsWith(QStringLiteral(" XMR"))) << item->amount.toStdString();
        EXPECT_EQ(parsed(item->amount.chopped(4)), cut(std::uint64_t(item->value())));
        EXPECT_FALSE(item->isFrozen.get());
    }

    // An unlocked coin, frozen on the list.
    QString chosen;
    for (const auto& [image, output] : outputs)
        if (output.unlocked)
            chosen = image;
    ASSERT_FALSE(chosen.isEmpty());
    const std::uint64_t value = outputs.at(chosen).amount;
    const std::uint64_t unlocked = refereeUnlocked();
    EXPECT_EQ(libraryFrozen(chosen), false);
    ASSERT_NO_FATAL_FAILURE(setFrozen(chosen, true));
    EXPECT_TRUE(test::waitUntil([&] { return libraryFrozen(chosen) == true; }));
    const auto spendable = [&] {
        const auto record = balances->getMainBalanceRecord(false);
        return record ? record->balance->available().amount().convert_to<std::uint64_t>() : 0;
    };
    EXPECT_TRUE(test::waitUntil([&] {
        runTask(wallet->updateBalance());
        return spendable() == unlocked - value;
    })) << spendable()
        << " spendable of " << unlocked << " with " << value << " frozen";
    ASSERT_NO_FATAL_FAILURE(openCoinControl());
    ASSERT_NE(listed(chosen), nullptr);
    EXPECT_TRUE(listed(chosen)->isFrozen.get());

    ASSERT_NO_FATAL_FAILURE(setFrozen(chosen, false));
    EXPECT_TRUE(test::waitUntil([&] { return libraryFrozen(chosen) == false; }));
    EXPECT_TRUE(test::waitUntil([&] {
        runTask(wallet->updateBalance());
        return spendable() == unlocked;
    })) << spendable()
        << " spendable of " << unlocked;
}

} // namespace
} // namespace qv
