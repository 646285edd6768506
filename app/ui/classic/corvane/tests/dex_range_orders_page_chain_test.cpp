// The range sell page over a ganache node of chain 56 (KVN, WBNB and the WBNB market's order contract)
// with the backend answered by a small book of its own: the approval before the first review, the review,
// signing and delivery of every level with the salt counter saved, a delivery broken at its third level
// resumed without signing again, stopping a batch, the suggestion from the ticker, an open order of no
// amount, and the Russian texts. Sends go out as the node's unlocked maker account, and the signer counts
// what it signs.

#include "ui/classic/corvane/dex_range_orders_page.h"

#include "corvane_test_chain.h"
#include "kit_themed_test.h"
#include "node_session.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

using test::addressValue;
using test::waitUntil;
using test::words;
namespace abi = qvcommon::abi;

const BigInt kUnit("1000000000000000000");
const QString kRouter = QStringLiteral("0x5555555555555555555555555555555555555555");

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

// The node session with the backend's routes answered by the test.
class BookSession : public test::NodeSession {
public:
    using NodeSession::NodeSession;
    std::function<QJsonObject(QString, QString, std::optional<QJsonObject>)> backend;
    QCoro::Task<QJsonObject> dexRequest(QString method, QString path, std::optional<QMap<QString, QString>>,
                                        std::optional<QJsonObject> body) override {
        QJsonObject out = backend(method, path, body);
        co_return out;
    }
};

class DexRangeOrdersPageChainTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        wbnb = chain->deploy("UsdtToken");
        orders = chain->deploy("CorvaneOrders", words({addressValue(kvn), addressValue(wbnb), addressValue(kRouter),
                                                       abi::Value::integer(30)},
                                                      "(address,address,address,uint16)"));
    }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        test::ThemedTest::SetUp();
        snapshot = chain->node.snapshot();
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.kvnToken = kvn;
        config.wbnbToken = wbnb;
        config.router = kRouter;
        config.wbnbOrderContract = orders;
        CorvaneConfig::replace(config);
        session = std::make_shared<BookSession>(chain->node.hostPort(), chain->maker);
        session->backend = [this](QString method, QString path, std::optional<QJsonObject> body) {
            return backend(method, path, body);
        };
        preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
        chain->node.receipt(chain->helperSend(
            kvn, test::abiCall("mint(address,uint256)", {addressValue(chain->maker), abi::Value::integer(100 * kUnit)})));
    }
    void TearDown() override {
        page.reset();
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
        test::ThemedTest::TearDown();
    }

    QJsonObject backend(const QString& method, const QString& path, const std::optional<QJsonObject>& body) {
        if (path == QLatin1String("/api/corvane/config"))
            return QJsonObject{{QStringLiteral("chainId"), 56},
                               {QStringLiteral("kvn"), kvn},
                               {QStringLiteral("wbnb"), wbnb},
                               {QStringLiteral("contracts"),
                                QJsonObject{{QStringLiteral("limitOrders"), CorvaneConfig::current().wbnbOrderContract}}},
                               {QStringLiteral("rangeOrdersEnabled"), enabled},
                               {QStringLiteral("rangeMode"), QStringLiteral("wallet-limit-orders")}};
        if (path == QLatin1String("/api/ticker"))
            return QJsonObject{{QStringLiteral("stale"), false},
                               {QStringLiteral("price"), QStringLiteral("0.0001")},
                               {QStringLiteral("minOrderQuote"), QStringLiteral("1000000000000")}};
        if (path == QLatin1String("/api/orders") && method == QLatin1String("GET"))
            return QJsonObject{{QStringLiteral("open"), book}, {QStringLiteral("history"), QJsonArray()}};
        if (path == QLatin1String("/api/orders") && method == QLatin1String("POST")) {
            QJsonObject entry = *body;
            const QString hash = rangeOrderFrom(entry, chain->maker).hash();
            if (refusePost && refusePost(hash))
                throw DexApiException(503, QStringLiteral("DEX request failed"));
            ++posts[hash];
            entry.insert(QStringLiteral("orderHash"), hash);
            entry.insert(QStringLiteral("filledAmount"), QStringLiteral("0"));
            entry.remove(QStringLiteral("signature"));
            book.append(entry);
            return QJsonObject{{QStringLiteral("orderHash"), hash}};
        }
        return {};
    }

    DexActions actions(bool canSign = true) {
        DexActions a;
        a.authorize = [] { return answer(true); };
        a.send = [this](CorvaneCall call, CorvaneBroadcastRecord record) -> QCoro::Task<QString> {
            QJsonObject tx = call.rpc();
            tx.insert(QString::fromLatin1("from"), chain->maker);
            const QString hash = chain->node.rpc(QString::fromLatin1("eth_sendTransaction"), {tx}).toString();
            session->pending = hash;
            sent.push_back(call.function);
            QCoro::Task<void> recorded = record(hash);
            co_await std::move(recorded);
            co_return hash;
        };
        a.sign = [this](DexJson typed) -> QCoro::Task<QString> {
            const QString salt = QString::fromStdString(typed["message"]["salt"].get<std::string>());
            ++signatures[salt];
            const QString signature = QStringLiteral("0x") + salt.rightJustified(130, u'0');
            co_return signature;
        };
        a.canSign = canSign;
        return a;
    }
    void open(bool russian = false, bool canSign = true) {
        auto state = std::make_shared<DexOperationState>(std::make_shared<CorvaneClient>(session), actions(canSign),
                                                         preferences, russian);
        DexRangeOrdersPageArguments arguments;
        arguments.preferences = preferences;
        arguments.clock = [this] { return clock; };
        arguments.openLegacy = [this](QWidget*) -> QCoro::Task<void> {
            ++legacyOpened;
            co_return;
        };
        page = std::make_unique<DexRangeOrdersPage>(std::move(state), std::move(arguments));
        page->resize(440, 1400);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading().get(); }));
    }
    template <class W = QWidget> W* find(const QString& key) const { return page->findChild<W*>(key); }
    QString shown(const QString& key) const { return find<QLabel>(key)->text(); }
    static QPushButton* dialogButton(const QString& key) {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == key && w->isVisible())
                if (auto* b = qobject_cast<QPushButton*>(w))
                    return b;
        return nullptr;
    }
    static QString dialogBody() {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("dex_dialog_body") && w->isVisible())
                if (auto* label = w->findChild<QLabel*>())
                    return label->text().remove(QChar(0x200B)); // without the long values' break opportunities
        return {};
    }
    // Presses the button and answers each review in turn (true confirms); the bodies of the reviews.
    QStringList press(const QString& key, std::vector<bool> reviews) {
        auto* button = find<QAbstractButton>(key);
        if (!button)
            return {QStringLiteral("(no button)")};
        button->click();
        QStringList bodies;
        for (bool confirm : reviews) {
            if (!waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) != nullptr; }))
                return bodies << QStringLiteral("(no review)");
            bodies << dialogBody();
            dialogButton(confirm ? DexPageBase::dialogConfirmKey() : DexPageBase::dialogCancelKey())->click();
            waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) == nullptr; });
        }
        EXPECT_TRUE(waitUntil([&] { return page->state().idle(); }));
        return bodies;
    }
    void fill(const char* total, const char* levels, const char* lower, const char* upper) {
        find<QLineEdit>(DexRangeOrdersPage::totalKey())->setText(QString::fromLatin1(total));
        find<QLineEdit>(DexRangeOrdersPage::levelsKey())->setText(QString::fromLatin1(levels));
        find<QLineEdit>(DexRangeOrdersPage::lowerKey())->setText(QString::fromLatin1(lower));
        find<QLineEdit>(DexRangeOrdersPage::upperKey())->setText(QString::fromLatin1(upper));
    }
    void approveKvn(const BigInt& amount) {
        chain->node.receipt(chain->node
                                .rpc(QStringLiteral("eth_sendTransaction"),
                                     {QJsonObject{{QStringLiteral("from"), chain->maker},
                                                  {QStringLiteral("to"), kvn},
                                                  {QStringLiteral("data"),
                                                   test::abiCall("approve(address,uint256)",
                                                                 {addressValue(orders), abi::Value::integer(amount)})},
                                                  {QStringLiteral("gas"), QStringLiteral("0x100000")}}})
                                .toString());
    }
    QString saltKey() const { return page->state().storagePrefix() + QStringLiteral(".salt"); }
    std::optional<QString> error() const { return page->state().error().get(); }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString kvn, wbnb, orders;
    QString snapshot;
    CorvaneConfig configBefore;
    std::shared_ptr<BookSession> session;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::unique_ptr<DexRangeOrdersPage> page;
    QJsonArray book;
    bool enabled = true;
    std::function<bool(const QString&)> refusePost;
    std::map<QString, int> posts;
    std::map<QString, int> signatures;
    QStringList sent;
    qint64 clock = 1000;
    int legacyOpened = 0;
};

TEST_F(DexRangeOrdersPageChainTest, TheFirstReviewApprovesAndTheNextSignsAndDeliversEveryLevel) {
    open();
    EXPECT_EQ(shown(DexRangeOrdersPage::balanceKey()), QStringLiteral("Wallet balance: 100 KVN"));
    EXPECT_FALSE(find(DexRangeOrdersPage::unavailableKey())->isVisible());
    EXPECT_FALSE(find(DexRangeOrdersPage::savedKey())->isVisible());
    EXPECT_EQ(shown(DexRangeOrdersPage::emptyKey()), QStringLiteral("No open sell orders."));
    fill("3", "3", "0.001", "0.002");

    // No allowance: the press only approves, after its own review.
    const QStringList approval = press(DexRangeOrdersPage::reviewKey(), {true});
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(sent, QStringList{QStringLiteral("approve")});
    EXPECT_TRUE(approval.value(0).startsWith(QStringLiteral("Approve 3 KVN\nSpender: ") + orders.toLower())) << approval.value(0).toStdString();
    EXPECT_TRUE(signatures.empty());
    EXPECT_FALSE(preferences->containsKey(saltKey()));
    EXPECT_EQ(page->state().notice().get(),
              std::optional<QString>(QStringLiteral("Confirmed. Review the next step with a fresh quote.")));
    session->pending.reset();

    // Declining the range's review saves nothing.
    preferences->setInt(saltKey(), 41);
    EXPECT_EQ(press(DexRangeOrdersPage::reviewKey(), {false}).size(), 1);
    EXPECT_EQ(preferences->getInt(saltKey()), std::optional<qint64>(41));
    EXPECT_FALSE(preferences->containsKey(page->batchKey()));
    EXPECT_TRUE(signatures.empty());

    const QStringList review = press(DexRangeOrdersPage::reviewKey(), {true});
    ASSERT_EQ(review.size(), 1);
    const QStringList lines = review[0].split(u'\n');
    ASSERT_GE(lines.size(), 7) << review[0].toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1 KVN → ≥ 0.001 WBNB"));
    EXPECT_EQ(lines[1], QStringLiteral("1 KVN → ≥ 0.0015 WBNB"));
    EXPECT_EQ(lines[2], QStringLiteral("1 KVN → ≥ 0.002 WBNB"));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QStringLiteral("Net minimums after KVN tax, pool and execution fees."));
    EXPECT_EQ(lines[5], QStringLiteral("Execution fee: 0.3%"));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Expires: ")) && lines[6].endsWith(u'Z')) << lines[6].toStdString();
    EXPECT_EQ(error(), std::nullopt);
    // The clock's 1000 ms is above the saved 41 + 1: salts 1000 to 1002, the last one saved.
    EXPECT_EQ(preferences->getInt(saltKey()), std::optional<qint64>(1002));
    EXPECT_EQ(signatures, (std::map<QString, int>{{QStringLiteral("1000"), 1},
                                                  {QStringLiteral("1001"), 1},
                                                  {QStringLiteral("1002"), 1}}));
    EXPECT_EQ(posts.size(), 3u);
    for (const auto& [hash, count] : posts)
        EXPECT_EQ(count, 1) << hash.toStdString();
    EXPECT_FALSE(preferences->containsKey(page->batchKey()));
    EXPECT_EQ(page->status(),
              std::optional<QString>(QStringLiteral("Range orders submitted. See open KVN/WBNB sell orders below.")));
    EXPECT_TRUE(find(DexRangeOrdersPage::statusKey())->isVisible());
    ASSERT_EQ(page->openSells().size(), 3);
    EXPECT_EQ(shown(DexRangeOrdersPage::sellKey(1)),
              QStringLiteral("1 KVN remaining\nNet price ≥ 0.0015 WBNB/KVN"));
    EXPECT_EQ(find(DexRangeOrdersPage::emptyKey()), nullptr);
}

TEST_F(DexRangeOrdersPageChainTest, ABrokenDeliveryResumesWithTheSavedSignatures) {
    approveKvn(100 * kUnit);
    clock = 5000;
    open();
    fill("4", "4", "0.001", "0.002");
    int tries = 0;
    refusePost = [&](const QString&) { return ++tries == 3; };
    press(DexRangeOrdersPage::reviewKey(), {true});
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral(
                           "Still awaiting confirmation or DEX is unavailable. Check the saved operation before "
                           "retrying.")));
    ASSERT_TRUE(page->batch());
    EXPECT_EQ(shown(DexRangeOrdersPage::acceptedKey()), QStringLiteral("2/4 levels accepted"));
    EXPECT_TRUE(find(DexRangeOrdersPage::savedKey())->isVisible());
    EXPECT_FALSE(find(DexRangeOrdersPage::reviewKey())->isEnabled()) << "no new range while one is saved";
    EXPECT_EQ(signatures.size(), 3u);

    // A new page finds the saved batch; resume posts the third level as signed and signs only the fourth.
    page.reset();
    open();
    ASSERT_TRUE(page->batch());
    EXPECT_EQ(page->batch()->parts[2].signature, std::optional<QString>(QStringLiteral("0x") +
                                                                       QStringLiteral("5002").rightJustified(130, u'0')));
    EXPECT_TRUE(find(DexRangeOrdersPage::resumeKey())->isEnabled());
    const QStringList bodies = press(DexRangeOrdersPage::resumeKey(), {true});
    EXPECT_EQ(bodies, QStringList{QStringLiteral(
                          "Retry the same orders and signatures. Already accepted levels remain active.")});
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_FALSE(page->batch());
    EXPECT_FALSE(preferences->containsKey(page->batchKey()));
    EXPECT_EQ(signatures.size(), 4u);
    for (const auto& [salt, count] : signatures)
        EXPECT_EQ(count, 1) << salt.toStdString();
    EXPECT_EQ(posts.size(), 4u);
    for (const auto& [hash, count] : posts)
        EXPECT_EQ(count, 1) << hash.toStdString();
}

TEST_F(DexRangeOrdersPageChainTest, StoppingClosesUnsignedAndFinishedLevelsWithoutATransaction) {
    approveKvn(100 * kUnit);
    open();
    // A saved batch: level 0 signed but expired, levels 1 and 2 never signed.
    const qint64 now = chain->latestTimestamp();
    QList<DexOrder> ladder = buildRangeOrders(3, now + 86400, kUnit / 1000, chain->maker, 1, now, 7, 3 * kUnit,
                                              kUnit / 500);
    RangeOrderBatch batch;
    batch.maker = chain->maker;
    batch.fee = 30;
    for (DexOrder& order : ladder) {
        RangeOrderPart part;
        part.order = order;
        batch.parts.append(part);
    }
    batch.parts[0].order.expiry = now - 10;
    batch.parts[0].signature = QStringLiteral("0x") + QString(130, u'b');
    test::runTask(page->state().save(page->batchKey(), batch.object()));
    page.reset();
    open();
    ASSERT_TRUE(page->batch());
    EXPECT_EQ(shown(DexRangeOrdersPage::acceptedKey()), QStringLiteral("0/3 levels accepted"));
    press(DexRangeOrdersPage::stopKey(), {});
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(page->batch());
    EXPECT_FALSE(preferences->containsKey(page->batchKey()));
    EXPECT_FALSE(find(DexRangeOrdersPage::savedKey())->isVisible());
}

TEST_F(DexRangeOrdersPageChainTest, StoppingCancelsSignedLevelsOnChainOnePerPress) {
    // An order contract that cancels by the order's typed-data hash and whose fills the test sets.
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/corvane/range_orders/contracts.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    chain->code.insert(QStringLiteral("CorvaneRangeOrders"), QJsonDocument::fromJson(file.readAll())
                                                                 .object()[QStringLiteral("contracts")]
                                                                 .toObject()[QStringLiteral("CorvaneRangeOrders")]);
    const QString cancels = chain->deploy("CorvaneRangeOrders");
    CorvaneConfig config = CorvaneConfig::current();
    config.wbnbOrderContract = cancels;
    CorvaneConfig::replace(config);
    const qint64 now = chain->latestTimestamp();
    const QList<DexOrder> ladder =
        buildRangeOrders(3, now + 86400, kUnit / 1000, chain->maker, 1, now, 7, 3 * kUnit, kUnit / 500);
    RangeOrderBatch batch;
    batch.maker = chain->maker;
    batch.fee = 30;
    for (const DexOrder& order : ladder) {
        RangeOrderPart part;
        part.order = order;
        batch.parts.append(part);
    }
    for (int i : {0, 1}) {
        batch.parts[i].signature = QStringLiteral("0x") + QString(130, u'c');
        batch.parts[i].accepted = true;
    }
    preferences->setString(QStringLiteral("corvane.dex.56.") + chain->maker.toLower() +
                               QStringLiteral(".range.orders.v1"),
                           QString::fromUtf8(QJsonDocument(batch.object()).toJson(QJsonDocument::Compact)));
    open();
    ASSERT_TRUE(page->batch());
    EXPECT_TRUE(find(DexRangeOrdersPage::resumeKey())->isEnabled());

    // Declining the first level's cancel leaves the batch stopping for good.
    EXPECT_EQ(press(DexRangeOrdersPage::stopKey(), {false}).size(), 1);
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_TRUE(page->batch());
    EXPECT_TRUE(page->batch()->stopping);
    EXPECT_FALSE(find(DexRangeOrdersPage::resumeKey())->isEnabled());
    EXPECT_TRUE(RangeOrderBatch::load(*test::runTask(page->state().saved(page->batchKey())), chain->maker).stopping);

    // The next press cancels level 0 on chain, and only it.
    const QStringList review = press(DexRangeOrdersPage::stopKey(), {true});
    ASSERT_EQ(review.size(), 1);
    EXPECT_TRUE(review[0].contains(ladder[0].hash())) << review[0].toStdString();
    EXPECT_EQ(sent, QStringList{QStringLiteral("cancelOrder")});
    ASSERT_TRUE(page->batch());
    EXPECT_EQ(QList<bool>({page->batch()->parts[0].closed, page->batch()->parts[1].closed,
                           page->batch()->parts[2].closed}),
              QList<bool>({true, false, false}));

    // Level 1 filled meanwhile and level 2 never signed: the last press closes both without a transaction.
    chain->node.receipt(chain->helperSend(
        cancels, test::abiCall("setFilled(bytes32,uint256)",
                               {abi::Value::bytes(qvcommon::fromHex(ladder[1].hash().mid(2).toStdString())),
                                abi::Value::integer(ladder[1].makerAmount)})));
    EXPECT_TRUE(press(DexRangeOrdersPage::stopKey(), {}).isEmpty());
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_FALSE(page->batch());
    EXPECT_FALSE(preferences->containsKey(page->batchKey()));

    // A listed order is cancelled on chain from its row once its fields give its hash.
    QJsonObject listed = batch.object()[QStringLiteral("parts")].toArray()[2].toObject()[QStringLiteral("order")].toObject();
    listed.insert(QStringLiteral("orderHash"), ladder[1].hash());
    listed.insert(QStringLiteral("filledAmount"), QStringLiteral("0"));
    book = QJsonArray{listed};
    press(DexPageBase::refreshKey(), {});
    press(DexRangeOrdersPage::cancelKey(0), {});
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Order hash mismatch.")));
    listed.insert(QStringLiteral("orderHash"), ladder[2].hash().toUpper().replace(u'X', u'x'));
    book = QJsonArray{listed};
    press(DexPageBase::refreshKey(), {});
    EXPECT_EQ(press(DexRangeOrdersPage::cancelKey(0), {true}).size(), 1);
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(sent, (QStringList{QStringLiteral("cancelOrder"), QStringLiteral("cancelOrder")}));
}

TEST_F(DexRangeOrdersPageChainTest, ASuggestionFillsBothPricesFromTheTicker) {
    open();
    press(DexRangeOrdersPage::suggestKey(), {});
    EXPECT_EQ(error(), std::nullopt);
    // 0.0001 less 3 % tax, 0.25 % pool fee and 0.3 % execution fee, then +10 % and +30 %.
    EXPECT_EQ(page->lower(), QStringLiteral("0.00010611395025"));
    EXPECT_EQ(page->upper(), QStringLiteral("0.00012540739575"));
    EXPECT_EQ(find<QLineEdit>(DexRangeOrdersPage::lowerKey())->text(), page->lower());

    // Switched off by the backend: nothing new can start.
    enabled = false;
    page.reset();
    open();
    EXPECT_TRUE(find(DexRangeOrdersPage::unavailableKey())->isVisible());
    EXPECT_FALSE(find(DexRangeOrdersPage::suggestKey())->isEnabled());
    EXPECT_FALSE(find(DexRangeOrdersPage::reviewKey())->isEnabled());
    EXPECT_TRUE(find(DexRangeOrdersPage::legacyKey())->isEnabled());
    press(DexRangeOrdersPage::legacyKey(), {});
    EXPECT_EQ(legacyOpened, 1);
}

TEST_F(DexRangeOrdersPageChainTest, AnOpenOrderOfNoAmountShowsNoPriceAndKeepsItsCancel) {
    book.append(QJsonObject{{QStringLiteral("orderHash"), QStringLiteral("0x") + QString(64, u'a')},
                            {QStringLiteral("maker"), chain->maker},
                            {QStringLiteral("isSell"), true},
                            {QStringLiteral("makerAmount"), QStringLiteral("0")},
                            {QStringLiteral("minTakerAmount"), QStringLiteral("5")},
                            {QStringLiteral("filledAmount"), QStringLiteral("0")},
                            {QStringLiteral("expiry"), 2000000000},
                            {QStringLiteral("salt"), QStringLiteral("3")}});
    book.append(QJsonObject{{QStringLiteral("orderHash"), QStringLiteral("0x") + QString(64, u'b')},
                            {QStringLiteral("maker"), chain->maker},
                            {QStringLiteral("isSell"), false},
                            {QStringLiteral("makerAmount"), QStringLiteral("1")}});
    open();
    EXPECT_EQ(error(), std::nullopt);
    ASSERT_EQ(page->openSells().size(), 1) << "buys are not listed";
    EXPECT_EQ(shown(DexRangeOrdersPage::sellKey(0)), QStringLiteral("0 KVN remaining\nNet price ≥ — WBNB/KVN"));
    ASSERT_NE(find(DexRangeOrdersPage::cancelKey(0)), nullptr);
    EXPECT_TRUE(find(DexRangeOrdersPage::cancelKey(0))->isEnabled());
    // Its cancel reads the order first and refuses it without sending.
    press(DexRangeOrdersPage::cancelKey(0), {});
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Invalid saved Range order.")));
    EXPECT_TRUE(sent.isEmpty());

    // A listed order of another maker is refused as a whole.
    book.append(QJsonObject{{QStringLiteral("maker"), kRouter}, {QStringLiteral("isSell"), true}});
    page.reset();
    open();
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Unexpected order owner.")));
    EXPECT_FALSE(page->available());
    EXPECT_FALSE(find(DexRangeOrdersPage::suggestKey())->isEnabled());
    EXPECT_FALSE(find(DexRangeOrdersPage::reviewKey())->isEnabled());
}

TEST_F(DexRangeOrdersPageChainTest, TabReachesEveryControlInVisualOrder) {
    for (int i = 0; i < 2; ++i)
        book.append(QJsonObject{{QStringLiteral("orderHash"), QStringLiteral("0x") + QString(64, QChar(u'a' + i))},
                                {QStringLiteral("maker"), chain->maker},
                                {QStringLiteral("isSell"), true},
                                {QStringLiteral("makerAmount"), QStringLiteral("10")},
                                {QStringLiteral("minTakerAmount"), QStringLiteral("5")},
                                {QStringLiteral("filledAmount"), QStringLiteral("0")}});
    open();
    const QStringList order{DexPageBase::backKey(),          DexPageBase::refreshKey(),
                            DexRangeOrdersPage::totalKey(),  DexRangeOrdersPage::levelsKey(),
                            DexRangeOrdersPage::lowerKey(),  DexRangeOrdersPage::upperKey(),
                            DexRangeOrdersPage::suggestKey(), DexRangeOrdersPage::daysKey(),
                            DexRangeOrdersPage::reviewKey(), DexRangeOrdersPage::cancelKey(0),
                            DexRangeOrdersPage::cancelKey(1), DexRangeOrdersPage::legacyKey()};
    QWidget* first = find(DexPageBase::backKey());
    QStringList reached;
    QWidget* at = first;
    do {
        reached << at->objectName();
        do
            at = at->nextInFocusChain();
        while (at != first && !(at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)));
    } while (at != first && reached.size() <= order.size());
    EXPECT_EQ(reached, order);
}

TEST_F(DexRangeOrdersPageChainTest, TheTextsAreRussianWhenAsked) {
    open(true, false);
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    for (const char* expected :
         {"Продажа в диапазоне цен", "Баланс кошелька: 100 KVN", "Для подписи заявок нужен программный кошелёк.",
          "Всего KVN", "Уровни цены · 2–20", "Нижняя ЧИСТАЯ цена WBNB за KVN", "Верхняя ЧИСТАЯ цена WBNB за KVN",
          "Срок", "Открытые продажи KVN/WBNB", "Открытых продаж нет."})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(find<QPushButton>(DexRangeOrdersPage::reviewKey())->text(), QStringLiteral("Проверить диапазон"));
    EXPECT_FALSE(find(DexRangeOrdersPage::reviewKey())->isEnabled()) << "a hardware wallet signs nothing";
    EXPECT_EQ(find<QPushButton>(DexRangeOrdersPage::suggestKey())->text(), QStringLiteral("Предложить +10% – +30%"));
    EXPECT_EQ(find<QComboBox>(DexRangeOrdersPage::daysKey())->itemText(0), QStringLiteral("1 дней"));
    EXPECT_EQ(find<QComboBox>(DexRangeOrdersPage::daysKey())->currentText(), QStringLiteral("30 дней"));
    EXPECT_EQ(page->title(), QStringLiteral("Range sell · KVN / WBNB"));
}

// Not a check: the range's review, the saved range beside its listed sells and the same range stopping,
// in both brightnesses when QV_ROAD_SHOTS names a folder.
TEST_F(DexRangeOrdersPageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    approveKvn(100 * kUnit);
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        book = QJsonArray();
        preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
        int tries = 0;
        refusePost = [&](const QString&) { return ++tries == 2; };
        open();
        fill("10", "4", "0.0011", "0.0013");
        find<QPushButton>(DexRangeOrdersPage::reviewKey())->click();
        ASSERT_TRUE(waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) != nullptr; }));
        EXPECT_TRUE(page->window()->grab().save(folder + QStringLiteral("/dex_range_review_%1.png").arg(QLatin1String(name))));
        dialogButton(DexPageBase::dialogConfirmKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
        // The saved range and the listed sells, scrolled into view.
        QWidget* saved = find(DexRangeOrdersPage::savedKey());
        for (QScrollArea* area : page->findChildren<QScrollArea*>())
            if (area->isAncestorOf(saved))
                area->ensureWidgetVisible(saved, 0, 0);
        ASSERT_TRUE(waitUntil([&] { return saved->visibleRegion().boundingRect().height() == saved->height(); }));
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/dex_range_saved_%1.png").arg(QLatin1String(name))));
        // The same batch once stopping: resume is off for good.
        ASSERT_TRUE(page->batch());
        RangeOrderBatch stopping = *page->batch();
        stopping.stopping = true;
        test::runTask(page->state().save(page->batchKey(), stopping.object()));
        page.reset();
        open();
        saved = find(DexRangeOrdersPage::savedKey());
        for (QScrollArea* area : page->findChildren<QScrollArea*>())
            if (area->isAncestorOf(saved))
                area->ensureWidgetVisible(saved, 0, 0);
        ASSERT_TRUE(waitUntil([&] { return saved->visibleRegion().boundingRect().height() == saved->height(); }));
        EXPECT_FALSE(find(DexRangeOrdersPage::resumeKey())->isEnabled());
        EXPECT_TRUE(find(DexRangeOrdersPage::stopKey())->isEnabled());
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/dex_range_stopping_%1.png").arg(QLatin1String(name))));
        page.reset();
    }
}

} // namespace
} // namespace qv
