// The shared state of the DEX operation pages over a ganache node of chain 56: one action at a time and
// none before the first refresh ended, a failing refresh that still ends loading, declined reviews and
// authorisations that end quietly, the pending transaction that refuses a new one, a plain transfer sent
// and mined through the whole flow, the texts errors become, and the saved state in the preferences.
// Sends go out as the node's unlocked maker account, where the wallet's own send would sign.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_group.h"
#include "corvane/dex_operation_state.h"

#include <prefs/preferences.h>

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

// Completes once the test starts the gate: an action held open until the test lets it go.
QCoro::Task<void> heldUntil(QTimer* gate) {
    co_await qCoro(gate, &QTimer::timeout);
}

QCoro::Task<void> failing(const char* message) {
    throw CorvaneException(QString::fromLatin1(message));
    co_return;
}

class DexOperationStateChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { chain = new test::CorvaneChain(); }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        snapshot = chain->node.snapshot();
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        client = std::make_shared<CorvaneClient>(session);
        preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
    }
    void TearDown() override { chain->node.revert(snapshot); }

    // Authorisation, review and send as scripted; the send goes out from the maker and records its hash.
    DexActions actions() {
        DexActions a;
        a.authorize = [this]() {
            ++authorisations;
            return answer(authorises);
        };
        a.send = [this](CorvaneCall call, CorvaneBroadcastRecord record) -> QCoro::Task<QString> {
            QJsonObject tx = call.rpc();
            tx.insert(QString::fromLatin1("from"), chain->maker);
            const QString hash = chain->node.rpc(QString::fromLatin1("eth_sendTransaction"), {tx}).toString();
            session->pending = hash;
            sent.push_back(hash);
            QCoro::Task<void> recorded = record(hash);
            co_await std::move(recorded);
            co_return hash;
        };
        return a;
    }
    std::shared_ptr<DexOperationState> state(bool russian = false) {
        auto made = std::make_shared<DexOperationState>(client, actions(), preferences, russian);
        made->load = [this]() -> QCoro::Task<void> {
            ++loads;
            if (loadFails)
                throw CorvaneException(QString::fromLatin1("Could not read the balances."));
            co_return;
        };
        made->dialog = [this](QString title, QString body) {
            reviews.push_back(title + QLatin1Char('|') + body);
            return answer(confirms);
        };
        return made;
    }
    CorvaneCall transfer(const QString& wei) {
        CorvaneCall call;
        call.to = chain->helper;
        call.function = QStringLiteral("transfer");
        call.data = QStringLiteral("0x");
        call.description = QStringLiteral("Send ") + wei + QStringLiteral(" wei");
        call.value = BigInt(wei.toStdString());
        return call;
    }

    static test::CorvaneChain* chain;
    QString snapshot;
    std::shared_ptr<test::NodeSession> session;
    std::shared_ptr<CorvaneClient> client;
    std::shared_ptr<qvprefs::Preferences> preferences;
    bool authorises = true;
    bool confirms = true;
    bool loadFails = false;
    int authorisations = 0;
    int loads = 0;
    QStringList reviews;
    QStringList sent;
};

test::CorvaneChain* DexOperationStateChainTest::chain = nullptr;

TEST_F(DexOperationStateChainTest, AFailingFirstRefreshEndsLoadingAndNothingRunsBeforeIt) {
    auto s = state();
    EXPECT_TRUE(s->loading().get());
    bool ran = false;
    runTask(s->work([&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    }));
    EXPECT_FALSE(ran) << "an action before the first refresh ended";

    loadFails = true;
    runTask(s->refresh());
    EXPECT_FALSE(s->loading().get());
    EXPECT_EQ(s->error().get(), std::optional<QString>(QStringLiteral("Could not read the balances.")));
    loadFails = false;
    runTask(s->work([&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(s->error().get(), std::nullopt) << "the next action clears the error";
    EXPECT_FALSE(s->busy().get());
}

TEST_F(DexOperationStateChainTest, APressWhileAnActionRunsDoesNothing) {
    auto s = state();
    runTask(s->refresh());
    auto gate = std::make_unique<QTimer>();
    gate->setSingleShot(true);
    bool first = false;
    QCoro::Task<void> running = s->work([&]() -> QCoro::Task<void> {
        first = true;
        QCoro::Task<void> held = heldUntil(gate.get());
        co_await std::move(held);
    });
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_TRUE(s->busy().get());
    EXPECT_FALSE(s->idle());
    bool second = false;
    runTask(s->work([&]() -> QCoro::Task<void> {
        second = true;
        co_return;
    }));
    EXPECT_FALSE(second);
    const int loadsBefore = loads;
    gate->start(0);
    runTask(std::move(running));
    EXPECT_FALSE(s->busy().get());
    EXPECT_EQ(loads, loadsBefore + 1) << "every action ends in a refresh";
}

TEST_F(DexOperationStateChainTest, ADeclinedReviewOrAuthorisationEndsQuietlyAndRefreshes) {
    struct Case {
        const char* name;
        bool confirms;
        bool authorises;
        int authorisations;
    };
    for (const Case& c : {Case{"review declined", false, true, 0}, Case{"PIN declined", true, false, 1}}) {
        SCOPED_TRACE(c.name);
        confirms = c.confirms;
        authorises = c.authorises;
        authorisations = 0;
        auto s = state();
        runTask(s->refresh());
        const int loadsBefore = loads;
        runTask(s->work([s, this]() { return s->transaction(transfer(QStringLiteral("1000"))); }));
        EXPECT_EQ(authorisations, c.authorisations);
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_EQ(s->error().get(), std::nullopt);
        EXPECT_EQ(s->notice().get(), std::nullopt);
        EXPECT_EQ(loads, loadsBefore + 1);
    }
}

TEST_F(DexOperationStateChainTest, ATransferIsReviewedSentAndMined) {
    auto s = state();
    runTask(s->refresh());
    QStringList recorded;
    const BigInt before = parseHexQuantity(
        chain->node.rpc(QStringLiteral("eth_getBalance"), {chain->helper, QStringLiteral("latest")})
            .toString());
    std::optional<QString> pendingWhileWaiting;
    session->onCall = [&](const QString& method) {
        if (method == QLatin1String("eth_getTransactionReceipt"))
            pendingWhileWaiting = s->pending().get();
    };
    runTask(s->work([&, s]() {
        return s->transaction(transfer(QStringLiteral("1500000000000000000")),
                              [&](QString hash) -> QCoro::Task<void> {
                                  recorded.push_back(hash);
                                  co_return;
                              });
    }));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(recorded, sent);
    EXPECT_EQ(pendingWhileWaiting, std::optional<QString>(sent.front()));
    EXPECT_EQ(s->error().get(), std::nullopt);
    EXPECT_EQ(s->notice().get(),
              std::optional<QString>(QStringLiteral("Confirmed. Review the next step with a fresh quote.")));
    EXPECT_EQ(s->pending().get(), std::nullopt) << "the refresh after the receipt";
    EXPECT_EQ(chain->node.receipt(sent.front())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    const BigInt after = parseHexQuantity(
        chain->node.rpc(QStringLiteral("eth_getBalance"), {chain->helper, QStringLiteral("latest")})
            .toString());
    EXPECT_EQ(after - before, BigInt("1500000000000000000"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_TRUE(reviews.front().startsWith(
        QStringLiteral("Review transaction|Send 1500000000000000000 wei\n\nEstimated network fee: ")));
    EXPECT_TRUE(reviews.front().endsWith(QStringLiteral(" BNB")));
}

TEST_F(DexOperationStateChainTest, APendingTransactionRefusesANewOne) {
    session->pending = QStringLiteral("0x") + QString(64, QLatin1Char('a'));
    auto s = state();
    runTask(s->refresh());
    EXPECT_EQ(s->pending().get(), session->pending);
    runTask(s->work([s, this]() { return s->transaction(transfer(QStringLiteral("1000"))); }));
    EXPECT_EQ(s->error().get(),
              std::optional<QString>(QStringLiteral("Check the pending transaction first.")));
    EXPECT_TRUE(reviews.isEmpty());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(DexOperationStateChainTest, ErrorsBecomeTheirTexts) {
    struct Case {
        std::exception_ptr error;
        const char* english;
        const char* russian;
    };
    const char* unavailable =
        "Still awaiting confirmation or DEX is unavailable. Check the saved operation before retrying.";
    const char* unavailableRu =
        "Ожидается подтверждение или DEX недоступен. Проверьте сохранённую операцию перед повтором.";
    const Case cases[] = {
        {std::make_exception_ptr(DexApiException(425, QStringLiteral("too early"))), unavailable,
         unavailableRu},
        {std::make_exception_ptr(DexApiException(429, QStringLiteral("slow down"))), unavailable,
         unavailableRu},
        {std::make_exception_ptr(DexApiException(500, QStringLiteral("broken"))), unavailable, unavailableRu},
        {std::make_exception_ptr(DexApiException(503, QStringLiteral("down"))), unavailable, unavailableRu},
        {std::make_exception_ptr(DexApiException(499, QStringLiteral("duplicate"))), "duplicate",
         "duplicate"},
        {std::make_exception_ptr(DexApiException(400, QStringLiteral("bad"))), "bad", "bad"},
        {std::make_exception_ptr(CorvaneException(QStringLiteral("Amount is out of range."))),
         "Amount is out of range.", "Amount is out of range."},
        {std::make_exception_ptr(std::runtime_error("socket")),
         "Operation not completed. Refresh its status.", "Операция не завершена. Обновите статус."},
    };
    auto english = state(false);
    auto russian = state(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(english->describe(c.error), QString::fromUtf8(c.english));
        EXPECT_EQ(russian->describe(c.error), QString::fromUtf8(c.russian));
    }
}

TEST_F(DexOperationStateChainTest, SavedStateIsWrittenReadAndRemovedUnderTheWalletsPrefix) {
    auto s = state();
    EXPECT_EQ(s->storagePrefix(), QStringLiteral("corvane.dex.56.") + chain->maker.toLower());
    const QString key = s->storagePrefix() + QStringLiteral(".plan");
    EXPECT_EQ(runTask(s->saved(key)), std::nullopt);
    QJsonObject value;
    value.insert(QStringLiteral("hash"), QStringLiteral("0xab"));
    value.insert(QStringLiteral("parts"), 4);
    runTask(s->save(key, value));
    EXPECT_EQ(preferences->getString(key),
              std::optional<QString>(QStringLiteral("{\"hash\":\"0xab\",\"parts\":4}")));
    EXPECT_EQ(runTask(s->saved(key)), std::optional<QJsonObject>(value));
    runTask(s->save(key, std::nullopt));
    EXPECT_FALSE(preferences->containsKey(key)) << "removed, not emptied";

    for (const char* text : {"[1,2]", "\"text\"", "{broken"}) {
        SCOPED_TRACE(text);
        preferences->setString(key, QString::fromLatin1(text));
        EXPECT_THROW(runTask(s->saved(key)), std::runtime_error);
    }
}

TEST_F(DexOperationStateChainTest, ARefusedWriteShowsItsText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("prefs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    preferences = std::shared_ptr<qvprefs::Preferences>(
        qvprefs::Preferences::open(folder + QStringLiteral("/preferences.json")));
    // The store's folder turns into a file, so nothing can be written inside it any more.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto s = state();
    runTask(s->refresh());
    QJsonObject value;
    value.insert(QStringLiteral("hash"), QStringLiteral("0xab"));
    const QString key = s->storagePrefix() + QStringLiteral(".order");
    for (const std::optional<QJsonObject>& written :
         {std::optional<QJsonObject>(value), std::optional<QJsonObject>()}) {
        runTask(s->work([s, key, written]() { return s->save(key, written); }));
        EXPECT_EQ(s->error().get(),
                  std::optional<QString>(QStringLiteral("Could not save operation status.")));
    }
}

TEST_F(DexOperationStateChainTest, NothingChangesOnceThePageIsGone) {
    auto s = state();
    runTask(s->refresh());
    auto gate = std::make_unique<QTimer>();
    gate->setSingleShot(true);
    bool started = false;
    QCoro::Task<void> running = s->work([&]() -> QCoro::Task<void> {
        started = true;
        QCoro::Task<void> held = heldUntil(gate.get());
        co_await std::move(held);
        QCoro::Task<void> failed = failing("late");
        co_await std::move(failed);
    });
    ASSERT_TRUE(waitUntil([&] { return started; }));
    s->detach();
    const int loadsBefore = loads;
    gate->start(0);
    runTask(std::move(running));
    EXPECT_EQ(s->error().get(), std::nullopt);
    EXPECT_EQ(loads, loadsBefore) << "no refresh for a page that is gone";
    EXPECT_FALSE(runTask(s->confirm(QStringLiteral("Review transaction"), QStringLiteral("body"))));
    EXPECT_TRUE(reviews.isEmpty()) << "no dialog over a page that is gone";
}

TEST(DexGroupTest, KeepsItsStatePerKeyAndMakesRowsOnlyWhileOpen) {
    auto storage = std::make_shared<DexGroupStorage>();
    int made = 0;
    auto rows = [&made]() {
        ++made;
        return std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")};
    };
    DexGroup<QString> open(storage, QStringLiteral("open"), QStringLiteral("Open orders"), 2, true, rows);
    DexGroup<QString> closed(storage, QStringLiteral("done"), QStringLiteral("Filled"), 0, false, rows);
    EXPECT_EQ(open.title(), QStringLiteral("Open orders (2)"));
    EXPECT_EQ(closed.title(), QStringLiteral("Filled (0)"));
    EXPECT_TRUE(open.expanded());
    EXPECT_FALSE(closed.expanded());
    EXPECT_TRUE(closed.children().empty());
    EXPECT_EQ(made, 0);
    EXPECT_EQ(open.children().size(), 2u);
    EXPECT_EQ(made, 1);

    open.setExpanded(false);
    closed.setExpanded(true);
    // A rebuilt page makes its groups again with the same keys; they keep what the user chose.
    DexGroup<QString> openAgain(storage, QStringLiteral("open"), QStringLiteral("Open orders"), 3, true,
                                rows);
    DexGroup<QString> closedAgain(storage, QStringLiteral("done"), QStringLiteral("Filled"), 1, false, rows);
    EXPECT_FALSE(openAgain.expanded());
    EXPECT_TRUE(openAgain.children().empty());
    EXPECT_TRUE(closedAgain.expanded());
    EXPECT_EQ(closedAgain.children().size(), 2u);
    // Another page's storage starts from the initial flag.
    DexGroup<QString> elsewhere(std::make_shared<DexGroupStorage>(), QStringLiteral("open"),
                                QStringLiteral("Open orders"), 3, true, rows);
    EXPECT_TRUE(elsewhere.expanded());
}

} // namespace
} // namespace qv
