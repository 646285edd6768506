// The limit page over a ganache node of chain 56 with the test tokens and order contracts, the backend
// being the stateful order book that keeps only orders whose signature its contract recovers to the maker
// and fills them through that contract: approval first and then the signed order placed, the keeper's
// fill moving it to the history, a cancel, the salt sequence, the saved order kept or dropped by the
// backend's answer, the largest order, the price chips, the Russian texts. Sends go out as the node's
// unlocked maker account and the wallet's signature is made with the maker's test key, where the
// session would sign.

#include "ui/classic/corvane/dex_limit_page.h"

#include "corvane_dex/corvane_dex_order_book.h"
#include "corvane_test_chain.h"
#include "kit_themed_test.h"
#include "node_session.h"
#include "qstring_printer.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_typed.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::addressValue;
using test::waitUntil;
using test::words;
namespace abi = qvcommon::abi;

const BigInt kE18("1000000000000000000");
const QString kRouter = QStringLiteral("0x5555555555555555555555555555555555555555");
const qint64 kClock = 1900000000000; // ms, above every block time of the node

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

QString makerSignature(const DexJson& typed) {
    qvcommon::SecureBytes key;
    const std::string hex = test::kMakerKey.mid(2).toStdString();
    for (size_t i = 0; i < hex.size(); i += 2)
        key.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return dexSignDigest(key, dexTypedDataDigest(typed));
}

struct Side {
    DexMarket market;
    bool buy;
};

class DexLimitPageChainTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        usdt = chain->deploy("UsdtToken");
        wbnb = chain->deploy("UsdtToken");
        const auto orders = [](const QString& quote) {
            return chain->deploy("CorvaneOrders", words({addressValue(kvn), addressValue(quote),
                                                         addressValue(kRouter), abi::Value::integer(10)},
                                                        "(address,address,address,uint16)"));
        };
        usdtOrders = orders(usdt);
        wbnbOrders = orders(wbnb);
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
        config.usdtToken = usdt;
        config.wbnbToken = wbnb;
        config.router = kRouter;
        config.usdtOrderContract = usdtOrders;
        config.wbnbOrderContract = wbnbOrders;
        CorvaneConfig::replace(config);
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
        makeBook();
        for (const QString& token : {kvn, usdt, wbnb}) {
            mint(token, chain->maker, 1000 * kE18);
            mint(token, chain->helper, 1000 * kE18);
            // The keeper pays the maker's minimum through both order contracts.
            for (const QString& contract : {usdtOrders, wbnbOrders})
                chain->node.receipt(chain->helperSend(
                    token, test::abiCall("approve(address,uint256)",
                                         {addressValue(contract), abi::Value::integer(1000 * kE18)})));
        }
    }
    void TearDown() override {
        page.reset();
        book.reset();
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
        test::ThemedTest::TearDown();
    }

    // A fresh order book with both markets' tickers at 0.5 and gas prepayment off.
    void makeBook() {
        page.reset();
        book = std::make_unique<test::CorvaneDexOrderBook>(
            [](const QString& method, const QJsonArray& params) { return chain->node.rpc(method, params); },
            chain->helper,
            std::map<QString, QString>{{QStringLiteral("kvn-usdt"), usdtOrders},
                                       {QStringLiteral("kvn-wbnb"), wbnbOrders}});
        book->gasPrepay = false;
        for (const char* code : {"kvn-usdt", "kvn-wbnb"})
            book->tickers[QString::fromLatin1(code)] =
                QJsonObject{{QStringLiteral("price"), QStringLiteral("0.5")},
                            {QStringLiteral("stale"), false},
                            {QStringLiteral("minOrderQuote"), QStringLiteral("0")}};
    }
    // The maker lets the order contract take 100 KVN.
    void allowKvn(const QString& contract) {
        chain->node.receipt(chain->node
                                .rpc(QStringLiteral("eth_sendTransaction"),
                                     {QJsonObject{{QStringLiteral("from"), chain->maker},
                                                  {QStringLiteral("to"), kvn},
                                                  {QStringLiteral("data"),
                                                   test::abiCall("approve(address,uint256)",
                                                                 {addressValue(contract),
                                                                  abi::Value::integer(100 * kE18)})}}})
                                .toString());
    }
    void mint(const QString& token, const QString& to, const BigInt& amount) {
        chain->node.receipt(chain->helperSend(
            token, test::abiCall("mint(address,uint256)", {addressValue(to), abi::Value::integer(amount)})));
    }
    BigInt balanceOf(const QString& token) {
        return parseHexQuantity(chain->node.rpc(
            QStringLiteral("eth_call"),
            {QJsonObject{{QStringLiteral("to"), token},
                         {QStringLiteral("data"),
                          test::abiCall("balanceOf(address)", {addressValue(chain->maker)})}},
             QStringLiteral("latest")}));
    }
    DexActions actions() {
        DexActions a;
        a.canSign = true;
        a.authorize = [] { return answer(true); };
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
        a.sign = [this](DexJson typed) -> QCoro::Task<QString> {
            signedTypes.push_back(QString::fromStdString(typed["primaryType"].get<std::string>()));
            co_return makerSignature(typed);
        };
        return a;
    }
    void open(Side side, bool russian = false) {
        page.reset();
        DexLimitPageArguments args;
        args.client = std::make_shared<DexClient>(DexClient{std::make_shared<CorvaneClient>(session), book->request()});
        args.market = side.market;
        args.buy = side.buy;
        args.actions = actions();
        args.preferences = preferences;
        args.russian = russian;
        args.clock = [this] { return clock; };
        page = std::make_unique<DexLimitPage>(std::move(args));
        page->resize(440, 1000);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    }
    template <class W = QWidget> W* find(const QString& key) const { return page->findChild<W*>(key); }
    static QPushButton* dialogButton(const QString& key) {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == key && w->isVisible())
                if (auto* b = qobject_cast<QPushButton*>(w))
                    return b;
        return nullptr;
    }
    static QString dialogBody() {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("limit_dialog_body") && w->isVisible())
                if (auto* label = w->findChild<QLabel*>())
                    return label->text().remove(QChar(0x200B)); // without the long values' break opportunities
        return {};
    }
    // Presses the button, confirms the dialog it opens and waits for the page to be idle again; answers
    // the dialog's body, or "(no dialog)".
    QString pressAndConfirm(QPushButton* button) {
        button->click();
        if (!waitUntil([] { return dialogButton(DexLimitPage::dialogConfirmKey()) != nullptr; }))
            return QStringLiteral("(no dialog)");
        const QString body = dialogBody();
        dialogButton(DexLimitPage::dialogConfirmKey())->click();
        EXPECT_TRUE(waitUntil([&] { return page->idle(); }));
        return body;
    }
    void press(const QString& key) {
        find<QPushButton>(key)->click();
        ASSERT_TRUE(waitUntil([&] { return page->idle(); }));
    }
    // Places an order of the amount at the price, reviewing the approval first when one is asked; ends
    // once the order was submitted or an action failed.
    void placeOrder(const char* amount, const char* price) {
        find<QLineEdit>(DexLimitPage::amountKey())->setText(QString::fromLatin1(amount));
        find<QLineEdit>(DexLimitPage::priceKey())->setText(QString::fromLatin1(price));
        const qsizetype before = book->posted.size();
        for (int round = 0; round < 2; ++round) {
            pressAndConfirm(find<QPushButton>(DexLimitPage::placeKey()));
            if (book->posted.size() > before || page->error())
                return;
        }
    }
    QString savedText() const { return preferences->getString(page->orderKey()).value_or(QString()); }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString kvn, usdt, wbnb, usdtOrders, wbnbOrders;
    QString snapshot;
    CorvaneConfig configBefore;
    std::shared_ptr<test::NodeSession> session;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::unique_ptr<test::CorvaneDexOrderBook> book;
    std::unique_ptr<DexLimitPage> page;
    QStringList sent;
    QStringList signedTypes;
    qint64 clock = kClock;
};

TEST_F(DexLimitPageChainTest, TheApprovalComesFirstThenTheOrderIsSignedPlacedAndFilledByTheKeeper) {
    for (const Side side : {Side{DexMarket::usdt, true}, Side{DexMarket::usdt, false}, Side{DexMarket::wbnb, true},
                            Side{DexMarket::wbnb, false}}) {
        const QString symbol = dexMarketSymbol(side.market);
        SCOPED_TRACE((symbol + (side.buy ? QStringLiteral(" buy") : QStringLiteral(" sell"))).toStdString());
        sent.clear();
        signedTypes.clear();
        makeBook();
        open(side);
        EXPECT_EQ(page->title(), QStringLiteral("Limit · KVN/") + symbol);
        EXPECT_EQ(find<QLineEdit>(DexLimitPage::priceKey())->text(), QStringLiteral("0.5"))
            << "the first refresh offers the ticker's price";
        find<QLineEdit>(DexLimitPage::amountKey())->setText(QStringLiteral("100"));
        find<QLineEdit>(DexLimitPage::priceKey())->setText(QStringLiteral("0.5"));

        const QString approval = pressAndConfirm(find<QPushButton>(DexLimitPage::placeKey()));
        EXPECT_TRUE(approval.startsWith((side.buy ? QStringLiteral("Buy") : QStringLiteral("Sell")) +
                                        QStringLiteral(" KVN · KVN/") + symbol + QStringLiteral("\nPay: ")))
            << approval.toStdString();
        EXPECT_TRUE(approval.contains(QStringLiteral("execution fee: 0.1%. Included in the minimum.")));
        EXPECT_TRUE(approval.contains(QStringLiteral("No execution gas prepayment is currently required.")));
        EXPECT_TRUE(approval.contains(QStringLiteral("\n\nApprove ")));
        EXPECT_TRUE(approval.contains(QStringLiteral("\n\nEstimated network fee: ")));
        ASSERT_EQ(sent.size(), 1) << "only the approval was sent";
        EXPECT_TRUE(signedTypes.isEmpty());
        EXPECT_TRUE(book->posted.isEmpty());
        EXPECT_EQ(page->notice(), std::optional<QString>(QStringLiteral("Confirmed. Refresh and review the next step.")));

        const BigInt before = balanceOf(side.buy ? kvn : dexMarketQuoteToken(side.market));
        const QString review = pressAndConfirm(find<QPushButton>(DexLimitPage::placeKey()));
        EXPECT_TRUE(review.contains(QStringLiteral("\nLimit price: 0.5 ") + symbol + QStringLiteral("/KVN\n")));
        EXPECT_TRUE(review.contains(QStringLiteral("\nContract: ") + dexMarketContract(side.market)));
        EXPECT_EQ(page->error(), std::nullopt);
        EXPECT_EQ(page->notice(), std::optional<QString>(QStringLiteral("Order placed")));
        EXPECT_EQ(sent.size(), 1) << "placing sends no transaction";
        EXPECT_EQ(signedTypes, QStringList{QStringLiteral("Order")});
        EXPECT_TRUE(savedText().isEmpty()) << "the accepted order is no longer saved";
        EXPECT_TRUE(find<QLineEdit>(DexLimitPage::amountKey())->text().isEmpty());
        ASSERT_EQ(page->openOrders().size(), 1);
        const QJsonObject placed = page->openOrders().at(0).toObject();
        const QString hash = placed.value(QStringLiteral("orderHash")).toString();
        EXPECT_NE(find<QPushButton>(DexLimitPage::cancelKey(hash)), nullptr) << "the open group shows its row";

        EXPECT_EQ(book->fillOpen(), 1);
        press(DexLimitPage::refreshKey());
        EXPECT_TRUE(page->openOrders().isEmpty());
        ASSERT_EQ(page->orderHistory().size(), 1);
        EXPECT_EQ(page->orderHistory().at(0).toObject().value(QStringLiteral("status")), QStringLiteral("filled"));
        EXPECT_EQ(balanceOf(side.buy ? kvn : dexMarketQuoteToken(side.market)) - before,
                  BigInt(placed.value(QStringLiteral("minTakerAmount")).toString().toStdString()))
            << "the contract paid the minimum";
        auto* history = page->findChild<QPushButton*>(page->orderKey() + QStringLiteral(".history_header"));
        ASSERT_NE(history, nullptr);
        history->click();
        auto* filled = page->findChild<QPushButton*>(page->orderKey() + QStringLiteral(".history.filled_header"));
        ASSERT_NE(filled, nullptr);
        EXPECT_TRUE(filled->text().endsWith(QStringLiteral("Filled (1)")));
        filled->click();
        EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("limit-order-hash-") + hash), nullptr);
        EXPECT_EQ(find<QPushButton>(DexLimitPage::cancelKey(hash)), nullptr) << "history rows cannot be cancelled";
    }
}

TEST_F(DexLimitPageChainTest, CancelSignsACancelAndShowsTheOrderStatus) {
    open(Side{DexMarket::usdt, false});
    placeOrder("10", "0.5");
    ASSERT_EQ(page->openOrders().size(), 1);
    const QString hash = page->openOrders().at(0).toObject().value(QStringLiteral("orderHash")).toString();
    const QString body = pressAndConfirm(find<QPushButton>(DexLimitPage::cancelKey(hash)));
    EXPECT_EQ(body, hash + QStringLiteral("\n\nCancel the remaining amount. Already executed fills cannot be "
                                          "reversed. No network fee for this signature."));
    EXPECT_EQ(page->notice(), std::optional<QString>(QStringLiteral("Order status: cancelled")));
    EXPECT_EQ(signedTypes.last(), QStringLiteral("Cancel"));
    EXPECT_EQ(book->orders[QStringLiteral("kvn-usdt")].at(0).value(QStringLiteral("status")), QStringLiteral("cancelled"))
        << "the book recovered the cancel to the maker";
    EXPECT_TRUE(page->openOrders().isEmpty());

    // Another maker's order is refused before any dialog.
    QJsonObject foreign = page->orderHistory().at(0).toObject();
    foreign.insert(QStringLiteral("maker"), chain->helper);
    QCoro::Task<void> refused = page->work([&]() { return page->cancel(foreign); });
    ASSERT_TRUE(waitUntil([&] { return page->idle(); }));
    EXPECT_EQ(page->error(), std::optional<QString>(QStringLiteral("Wrong order owner.")));
    EXPECT_EQ(dialogButton(DexLimitPage::dialogConfirmKey()), nullptr);
}

TEST_F(DexLimitPageChainTest, SaltsRiseWithinOneMillisecondAndNeverFallBelowTheContractsMinimum) {
    // An allowance for all three orders, so that each review signs at once.
    allowKvn(usdtOrders);
    open(Side{DexMarket::usdt, false});
    placeOrder("10", "0.5");
    placeOrder("11", "0.5");
    const QString contractMin = QString::number(kClock + 500);
    chain->node.receipt(chain->helperSend(
        usdtOrders, test::abiCall("setMinSalt(address,uint64)",
                                  {addressValue(chain->maker), abi::Value::integer(BigInt(kClock + 500))})));
    placeOrder("12", "0.5");
    QStringList salts;
    for (const QJsonObject& posted : book->posted)
        salts << posted.value(QStringLiteral("salt")).toString();
    EXPECT_EQ(salts, (QStringList{QString::number(kClock), QString::number(kClock + 1), contractMin}))
        << page->error().value_or(QString()).toStdString();
    EXPECT_TRUE(sent.isEmpty()) << "no approval was asked";
    EXPECT_EQ(preferences->getInt(page->baseKey() + QStringLiteral(".salt")), std::optional<qint64>(kClock + 500))
        << "one native integer entry";
    EXPECT_EQ(page->openOrders().size(), 3);
}

TEST_F(DexLimitPageChainTest, TheSavedOrderStaysUntilTheBackendAnswersItOrListsIt) {
    struct Case {
        int status;
        const char* reason;
        bool stored; // the book kept the order although the answer failed
        bool keptAfterRefresh;
        const char* error;
    };
    const Case cases[] = {
        {400, "duplicate", false, true, "This order was already submitted. Refresh to check its status."},
        {504, "timeout", false, true,
         "DEX is temporarily unavailable or awaiting confirmation. Refresh to check the status."},
        {504, "timeout", true, false,
         "DEX is temporarily unavailable or awaiting confirmation. Refresh to check the status."},
        {400, "invalid_amount", false, false, "invalid_amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reason) + (c.stored ? " stored" : ""));
        makeBook();
        preferences->remove(QStringLiteral("corvane.dex.56.") + chain->maker.toLower() + QStringLiteral(".kvn-usdt.order"));
        book->postFailures.push_back({c.status, QString::fromLatin1(c.reason)});
        book->keepFailed = c.stored;
        open(Side{DexMarket::usdt, false});
        placeOrder("10", "0.5");
        EXPECT_EQ(page->error(), std::optional<QString>(QString::fromLatin1(c.error)));
        EXPECT_EQ(page->savedOrder().has_value(), c.keptAfterRefresh);
        EXPECT_EQ(!savedText().isEmpty(), c.keptAfterRefresh);
        EXPECT_EQ(find(DexLimitPage::savedKey())->isVisible(), c.keptAfterRefresh);
        EXPECT_EQ(find(DexLimitPage::placeKey())->isEnabled(), !c.keptAfterRefresh)
            << "a saved order blocks new ones";
        if (!c.keptAfterRefresh)
            continue;
        // Kept across a new visit, and retried with the very same signed payload.
        open(Side{DexMarket::usdt, false});
        EXPECT_TRUE(page->savedOrder().has_value());
        press(DexLimitPage::retryKey());
        EXPECT_EQ(page->notice(), std::optional<QString>(QStringLiteral("Order placed")));
        EXPECT_FALSE(page->savedOrder().has_value());
        EXPECT_TRUE(savedText().isEmpty());
        ASSERT_EQ(book->posted.size(), 2);
        EXPECT_EQ(book->posted.at(0), book->posted.at(1));
        EXPECT_EQ(signedTypes.count(QStringLiteral("Order")), 1);
        signedTypes.clear();
    }
}

TEST_F(DexLimitPageChainTest, MaxOnTheBuySideNeedsAPriceAndBuysWhatTheFreeQuoteAffords) {
    // 10 USDT free: the maker's balance is brought down to it.
    chain->node.receipt(chain->node.rpc(QStringLiteral("eth_sendTransaction"),
                                        {QJsonObject{{QStringLiteral("from"), chain->maker},
                                                     {QStringLiteral("to"), usdt},
                                                     {QStringLiteral("data"),
                                                      test::abiCall("transfer(address,uint256)",
                                                                    {addressValue(chain->helper),
                                                                     abi::Value::integer(990 * kE18)})}}})
                            .toString());
    open(Side{DexMarket::usdt, true});
    find<QLineEdit>(DexLimitPage::priceKey())->setText(QString());
    press(DexLimitPage::maxKey());
    EXPECT_EQ(page->error(), std::optional<QString>(QStringLiteral("Enter the limit price first")));
    find<QLineEdit>(DexLimitPage::priceKey())->setText(QStringLiteral("0.5"));
    press(DexLimitPage::maxKey());
    EXPECT_EQ(page->error(), std::nullopt);
    EXPECT_EQ(find<QLineEdit>(DexLimitPage::amountKey())->text(), QStringLiteral("20"));
}

TEST_F(DexLimitPageChainTest, MaxOnTheSellSideLeavesWhatOpenSellOrdersOfBothMarketsHold) {
    allowKvn(usdtOrders);
    open(Side{DexMarket::usdt, false});
    placeOrder("10", "0.5");
    ASSERT_EQ(page->openOrders().size(), 1);
    // The WBNB market's page holds back the USDT market's open sell order too.
    open(Side{DexMarket::wbnb, false});
    press(DexLimitPage::maxKey());
    EXPECT_EQ(page->error(), std::nullopt);
    EXPECT_EQ(find<QLineEdit>(DexLimitPage::amountKey())->text(), QStringLiteral("990"));
}

TEST_F(DexLimitPageChainTest, ADeclinedReviewSignsNothingAndThePageCannotBeLeftWhileItIsOpen) {
    allowKvn(usdtOrders);
    open(Side{DexMarket::usdt, false});
    find<QLineEdit>(DexLimitPage::amountKey())->setText(QStringLiteral("10"));
    find<QPushButton>(DexLimitPage::placeKey())->click();
    ASSERT_TRUE(waitUntil([] { return dialogButton(DexLimitPage::dialogCancelKey()) != nullptr; }));
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(page->onBackRequest());
    for (const QString& key : {DexLimitPage::placeKey(), DexLimitPage::maxKey(), DexLimitPage::amountKey(),
                               DexLimitPage::priceKey(), DexLimitPage::chipKey(0), DexLimitPage::daysKey(),
                               DexLimitPage::refreshKey(), DexLimitPage::refreshIconKey()})
        EXPECT_FALSE(find(key)->isEnabled()) << key.toStdString();
    dialogButton(DexLimitPage::dialogCancelKey())->click();
    ASSERT_TRUE(waitUntil([&] { return page->idle(); }));
    EXPECT_TRUE(page->onBackRequest());
    EXPECT_TRUE(signedTypes.isEmpty());
    EXPECT_TRUE(book->posted.isEmpty());
    EXPECT_TRUE(savedText().isEmpty());
    EXPECT_EQ(page->error(), std::nullopt);
    EXPECT_TRUE(find(DexLimitPage::placeKey())->isEnabled());
}

TEST_F(DexLimitPageChainTest, PriceChipsFollowTheSideAndTheTickersAge) {
    struct Case {
        bool buy;
        QList<int> chips;
    };
    for (const Case& c : {Case{true, {0}}, Case{false, {0, 100, 500}}}) {
        SCOPED_TRACE(c.buy);
        clock = kClock;
        open(Side{DexMarket::usdt, c.buy});
        for (int premium : {0, 100, 500})
            EXPECT_EQ(find(DexLimitPage::chipKey(premium)) != nullptr, c.chips.contains(premium)) << premium;
        const QStringList expected{QStringLiteral("0.5"), QStringLiteral("0.505"), QStringLiteral("0.525")};
        for (int i = 0; i < c.chips.size(); ++i) {
            find<QLineEdit>(DexLimitPage::priceKey())->setText(QStringLiteral("1"));
            ASSERT_TRUE(find(DexLimitPage::chipKey(c.chips[i]))->isEnabled());
            find<QPushButton>(DexLimitPage::chipKey(c.chips[i]))->click();
            EXPECT_EQ(find<QLineEdit>(DexLimitPage::priceKey())->text(), expected[i]);
        }
        // A minute and a second after the refresh no chip is offered.
        clock = kClock + 61000;
        ASSERT_TRUE(waitUntil([&] { return !find(DexLimitPage::chipKey(0))->isEnabled(); }));
        EXPECT_EQ(page->suggestedPrice(0), std::nullopt);
        page->applyPrice(0);
        EXPECT_EQ(page->error(), std::optional<QString>(QStringLiteral("Refresh the pool price first.")));
    }
}

TEST_F(DexLimitPageChainTest, AFirstRefreshFillsThePriceOnlyOnce) {
    open(Side{DexMarket::usdt, false});
    EXPECT_EQ(find<QLineEdit>(DexLimitPage::priceKey())->text(), QStringLiteral("0.5"));
    find<QLineEdit>(DexLimitPage::priceKey())->setText(QString());
    book->tickers[QStringLiteral("kvn-usdt")][QStringLiteral("price")] = QStringLiteral("0.7");
    press(DexLimitPage::refreshKey());
    EXPECT_TRUE(find<QLineEdit>(DexLimitPage::priceKey())->text().isEmpty()) << "a cleared field stays cleared";
    EXPECT_EQ(find<QLabel>(DexLimitPage::priceLineKey())->text(), QStringLiteral("Current market price: 0.7 USDT"));
}

TEST_F(DexLimitPageChainTest, TabReachesEveryControlInVisualOrder) {
    allowKvn(wbnbOrders);
    open(Side{DexMarket::wbnb, false});
    placeOrder("10", "0.5");
    const QString hash = page->openOrders().at(0).toObject().value(QStringLiteral("orderHash")).toString();
    const QString order = page->orderKey();
    const QStringList expected{DexLimitPage::backKey(), DexLimitPage::refreshIconKey(), DexLimitPage::amountKey(),
                               DexLimitPage::maxKey(), DexLimitPage::priceKey(), DexLimitPage::chipKey(0),
                               DexLimitPage::chipKey(100), DexLimitPage::chipKey(500), DexLimitPage::daysKey(),
                               DexLimitPage::placeKey(), DexLimitPage::wrapAmountKey(), DexLimitPage::maxBnbKey(),
                               DexLimitPage::maxWbnbKey(), DexLimitPage::wrapKey(), DexLimitPage::unwrapKey(),
                               page->baseKey() + QStringLiteral(".limit-gas-history_header"),
                               order + QStringLiteral(".open_header"), DexLimitPage::cancelKey(hash),
                               order + QStringLiteral(".history_header"), DexLimitPage::refreshKey()};
    QWidget* first = find(DexLimitPage::backKey());
    QStringList reached;
    QWidget* at = first;
    do {
        reached << at->objectName();
        do
            at = at->nextInFocusChain();
        while (at != first && !(at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)));
    } while (at != first && reached.size() <= expected.size());
    EXPECT_EQ(reached, expected);
}

TEST_F(DexLimitPageChainTest, FailuresAreDescribedByTheBackendsReasonsAndStatuses) {
    struct Case {
        std::exception_ptr failure;
        const char* english;
        const char* russian;
    };
    const auto api = [](int status, const char* reason) {
        return std::make_exception_ptr(DexApiException(status, QString::fromLatin1(reason)));
    };
    const Case cases[] = {
        {api(400, "gas_prepay_required"), "Top up execution gas below, then review the order again.",
         "Пополните газ исполнения ниже и проверьте заявку заново."},
        {api(409, "balance_reserved"), "Open orders already commit this balance. Reduce the amount or cancel an order.",
         "Баланс уже занят открытыми заявками. Уменьшите сумму или отмените заявку."},
        {api(400, "allowance_reserved"), "Open orders already use this allowance. Refresh and review approval again.",
         "Разрешение уже используется открытыми заявками. Обновите данные и проверьте разрешение."},
        {api(503, "market_closed"), "This market is not accepting new orders. Existing orders can still be cancelled.",
         "Приём новых заявок приостановлен. Существующие заявки можно отменить."},
        {api(400, "duplicate"), "This order was already submitted. Refresh to check its status.",
         "Эта заявка уже отправлена. Обновите её статус."},
        {api(400, "below_minimum"), "The amount is below the current market minimum. Refresh and increase it.",
         "Сумма ниже текущего минимума рынка. Обновите данные и увеличьте сумму."},
        {api(425, "not_confirmed"), "DEX is temporarily unavailable or awaiting confirmation. Refresh to check the status.",
         "DEX временно недоступен или ожидает подтверждения. Обновите статус."},
        {api(429, "slow down"), "DEX is temporarily unavailable or awaiting confirmation. Refresh to check the status.",
         "DEX временно недоступен или ожидает подтверждения. Обновите статус."},
        {api(400, "bad_maker"), "bad_maker", "bad_maker"},
        {std::make_exception_ptr(CorvaneException(QStringLiteral("Wrong order owner."))), "Wrong order owner.",
         "Wrong order owner."},
        {std::make_exception_ptr(std::runtime_error("socket")),
         "Request not completed. Refresh to check its status before retrying.",
         "Запрос не завершён. Обновите статус перед повторной попыткой."},
    };
    for (const bool russian : {false, true}) {
        open(Side{DexMarket::usdt, true}, russian);
        for (const Case& c : cases)
            EXPECT_EQ(page->describe(c.failure), QString::fromUtf8(russian ? c.russian : c.english));
    }
}

TEST_F(DexLimitPageChainTest, TheTextsAreRussianWhenAsked) {
    open(Side{DexMarket::wbnb, false}, true);
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"Продать KVN по вашей цене", "Количество KVN", "Установить лимитную цену",
                             "Начальная цена для редактирования. Исполнение не гарантировано.", "Срок заявки",
                             "Для заявок используется WBNB. MAX BNB оставляет 0.005 BNB на комиссии сети.",
                             "Газ исполнения", "Предоплата газа сейчас отключена."})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(find<QPushButton>(DexLimitPage::placeKey())->text(), QStringLiteral("Проверить заявку"));
    EXPECT_EQ(find<QPushButton>(DexLimitPage::chipKey(0))->text(), QStringLiteral("Текущая цена"));
    EXPECT_EQ(find<QComboBox>(DexLimitPage::daysKey())->currentText(), QStringLiteral("7 дней"));
    EXPECT_EQ(find<QPushButton>(DexLimitPage::wrapKey())->text(), QStringLiteral("Wrap"));
    EXPECT_EQ(page->title(), QStringLiteral("Limit · KVN/WBNB"));
}

TEST_F(DexLimitPageChainTest, AGasTopUpIsRememberedBeforeItsBroadcastUntilTheBackendCreditsIt) {
    book->gasPrepay = true;
    open(Side{DexMarket::usdt, true});
    EXPECT_TRUE(find(DexLimitPage::topupKey())->isVisible());
    EXPECT_EQ(find<QLineEdit>(DexLimitPage::gasAmountKey())->text(), QStringLiteral("0.0006"));
    const QString review = pressAndConfirm(find<QPushButton>(DexLimitPage::topupKey()));
    EXPECT_TRUE(review.startsWith(QStringLiteral("Transfer 0.0006 BNB to the DEX keeper gas account.\nKeeper: ") +
                                  chain->helper + QStringLiteral("\nThis is a custodial gas prepayment, not a swap.")))
        << review.toStdString();
    ASSERT_EQ(sent.size(), 1);
    // Written by the send's record callback, which the session runs before the broadcast.
    EXPECT_EQ(preferences->getString(page->gasKey()),
              std::optional<QString>(QStringLiteral("{\"hash\":\"") + sent.at(0) + QStringLiteral("\"}")));

    // A new visit still shows the saved transfer and refuses a second top-up.
    open(Side{DexMarket::usdt, true});
    EXPECT_EQ(page->gasTransfer(), std::optional<QString>(sent.at(0)));
    EXPECT_TRUE(find(DexLimitPage::gasTransferKey())->isVisible());
    EXPECT_FALSE(find(DexLimitPage::topupKey())->isEnabled());
    press(DexLimitPage::creditKey());
    EXPECT_EQ(page->notice(), std::optional<QString>(QStringLiteral("Gas payment credited")));
    EXPECT_EQ(page->gasTransfer(), std::nullopt);
    EXPECT_FALSE(preferences->getString(page->gasKey()).has_value());
    EXPECT_EQ(find<QLabel>(DexLimitPage::gasFreeKey())->text(), QStringLiteral("Available: 0.0006 BNB"));

    // A transfer the backend already credited clears as credited.
    preferences->setString(page->gasKey(), QStringLiteral("{\"hash\":\"") + sent.at(0) + QStringLiteral("\"}"));
    open(Side{DexMarket::usdt, true});
    press(DexLimitPage::creditKey());
    EXPECT_EQ(page->notice(), std::optional<QString>(QStringLiteral("Gas payment credited")));
    EXPECT_EQ(page->error(), std::nullopt);
    EXPECT_FALSE(preferences->getString(page->gasKey()).has_value());

    // A reverted transfer clears with its text.
    const QString reverting = chain->deploy("RevertingTarget");
    const QString reverted = chain->helperSend(reverting, QStringLiteral("0x01"));
    ASSERT_EQ(chain->node.receipt(reverted)[QStringLiteral("status")].toString(), QStringLiteral("0x0"));
    preferences->setString(page->gasKey(), QStringLiteral("{\"hash\":\"") + reverted + QStringLiteral("\"}"));
    open(Side{DexMarket::usdt, true});
    press(DexLimitPage::creditKey());
    EXPECT_EQ(page->error(), std::optional<QString>(QStringLiteral("Transaction reverted on BSC. No action was completed.")));
    EXPECT_EQ(page->gasTransfer(), std::nullopt);
    EXPECT_FALSE(preferences->getString(page->gasKey()).has_value());
}

// The keeper turns into a contract that reverts on any call while the top-up waits in the node's pool,
// so the page's own transfer is mined and reverted.
TEST_F(DexLimitPageChainTest, AGasTopUpRevertedOnChainIsForgottenWithItsTextAndANewTopUpCanBeSent) {
    const QString reverted = QStringLiteral("Transaction reverted on BSC. No action was completed.");
    book->gasPrepay = true;
    open(Side{DexMarket::usdt, true});
    const QString freeBefore = find<QLabel>(DexLimitPage::gasFreeKey())->text();
    test::HeldMining mining(chain->node);
    find<QPushButton>(DexLimitPage::topupKey())->click();
    ASSERT_TRUE(waitUntil([] { return dialogButton(DexLimitPage::dialogConfirmKey()) != nullptr; }));
    dialogButton(DexLimitPage::dialogConfirmKey())->click();
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1 && page->gasTransfer().has_value(); }));
    const QString hash = sent.at(0);
    EXPECT_TRUE(chain->node.rpc(QStringLiteral("eth_getTransactionReceipt"), {hash}).isNull());
    mining.mineWithRevertingContract(chain->helper);
    ASSERT_EQ(chain->node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x0"));
    ASSERT_TRUE(waitUntil([&] { return page->idle(); }));
    // The top-up's own wait reports the revert; the saved transfer stays until it is checked.
    EXPECT_EQ(page->error(), std::optional<QString>(reverted));
    EXPECT_EQ(page->gasTransfer(), std::optional<QString>(hash));
    EXPECT_EQ(preferences->getString(page->gasKey()),
              std::optional<QString>(QStringLiteral("{\"hash\":\"") + hash + QStringLiteral("\"}")));

    press(DexLimitPage::creditKey());
    EXPECT_EQ(page->error(), std::optional<QString>(reverted));
    EXPECT_EQ(page->notice(), std::nullopt);
    EXPECT_EQ(page->gasTransfer(), std::nullopt);
    EXPECT_FALSE(preferences->getString(page->gasKey()).has_value());
    EXPECT_FALSE(find(DexLimitPage::gasTransferKey())->isVisible());
    EXPECT_EQ(find<QLabel>(DexLimitPage::gasFreeKey())->text(), freeBefore);

    // A new visit finds nothing saved, and a new top-up to a plain keeper again is sent and saved.
    open(Side{DexMarket::usdt, true});
    EXPECT_EQ(page->gasTransfer(), std::nullopt);
    EXPECT_FALSE(find(DexLimitPage::gasTransferKey())->isVisible());
    ASSERT_TRUE(find(DexLimitPage::topupKey())->isEnabled());
    chain->node.rpc(QStringLiteral("evm_setAccountCode"), {chain->helper, QStringLiteral("0x")});
    pressAndConfirm(find<QPushButton>(DexLimitPage::topupKey()));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(page->error(), std::nullopt);
    EXPECT_EQ(page->gasTransfer(), std::optional<QString>(sent.at(1)));
    EXPECT_EQ(preferences->getString(page->gasKey()),
              std::optional<QString>(QStringLiteral("{\"hash\":\"") + sent.at(1) + QStringLiteral("\"}")));
}

// Not a check: the page with an open order, a saved order and the review in both brightnesses when
// QV_ROAD_SHOTS names a folder.
TEST_F(DexLimitPageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        makeBook();
        allowKvn(wbnbOrders);
        open(Side{DexMarket::wbnb, false});
        placeOrder("10", "0.5");
        page->resize(440, 2600);
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/dex_limit_%1.png").arg(QLatin1String(name))));
        find<QLineEdit>(DexLimitPage::amountKey())->setText(QStringLiteral("5"));
        find<QPushButton>(DexLimitPage::placeKey())->click();
        ASSERT_TRUE(waitUntil([] { return dialogButton(DexLimitPage::dialogCancelKey()) != nullptr; }));
        EXPECT_TRUE(page->window()->grab().save(
            folder + QStringLiteral("/dex_limit_review_%1.png").arg(QLatin1String(name))));
        dialogButton(DexLimitPage::dialogCancelKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->idle(); }));
        book->postFailures.push_back({400, QStringLiteral("duplicate")});
        placeOrder("5", "0.5");
        EXPECT_TRUE(
            page->grab().save(folder + QStringLiteral("/dex_limit_saved_%1.png").arg(QLatin1String(name))));
        preferences->remove(page->orderKey());
    }
}

} // namespace
} // namespace qv
