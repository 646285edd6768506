// The limit-order client against order contracts and tokens on a ganache node of chain 56, with the
// backend's answers scripted per path: the market check, the open amounts an order's side still holds,
// the exact approval, the checks before signing, and the cancel and placement routes.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_client.h"
#include "corvane/dex_utilities.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::failureOf;
using test::words;
using test::addressValue;
namespace abi = qvcommon::abi;

const QString kRouter = QStringLiteral("0x5555555555555555555555555555555555555555");
const QString kOther = QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690");

abi::Value amountValue(const BigInt& v) {
    return abi::Value::integer(v);
}

const BigInt kUnit = BigInt(1000000000000000000ULL);

struct Sent {
    QString method, path;
    std::optional<QMap<QString, QString>> query;
    std::optional<QJsonObject> body;
};

class DexClientChainTest : public ::testing::Test {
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
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.kvnToken = kvn;
        config.usdtToken = usdt;
        config.wbnbToken = wbnb;
        config.router = kRouter;
        config.usdtOrderContract = usdtOrders;
        config.wbnbOrderContract = wbnbOrders;
        CorvaneConfig::replace(config);
        snapshot = chain->node.snapshot();
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        dex.client = std::make_shared<CorvaneClient>(session);
        dex.request = [this](QString method, QString path, std::optional<QMap<QString, QString>> query,
                             std::optional<QJsonObject> body) -> QCoro::Task<QJsonObject> {
            sent.push_back({method, path, query, body});
            const QString key =
                path == QLatin1String("/api/orders") && query && query->contains(QStringLiteral("market"))
                    ? path + u'?' + query->value(QStringLiteral("market"))
                    : path;
            QJsonObject answer = answers.value(key);
            co_return answer;
        };
        blockTime = chain->latestTimestamp();
    }
    void TearDown() override {
        chain->node.revert(snapshot);
        CorvaneConfig::replace(configBefore);
    }

    void makerSends(const QString& to, const QString& data) {
        chain->node.receipt(chain->node
                                .rpc(QStringLiteral("eth_sendTransaction"),
                                     {QJsonObject{{QStringLiteral("from"), chain->maker},
                                                  {QStringLiteral("to"), to},
                                                  {QStringLiteral("data"), data},
                                                  {QStringLiteral("gas"), QStringLiteral("0x100000")}}})
                                .toString());
    }
    void configure(const QString& contract, const QString& router, int fee, bool paused) {
        const QString quote = contract == usdtOrders ? usdt : wbnb;
        chain->node.receipt(chain->helperSend(
            contract, test::abiCall("configure(address,address,address,uint16,bool)",
                                    {addressValue(kvn), addressValue(quote), addressValue(router),
                                     abi::Value::integer(fee), abi::Value::boolean(paused)})));
    }
    void mint(const QString& token, const BigInt& amount) {
        chain->node.receipt(
            chain->helperSend(token, test::abiCall("mint(address,uint256)",
                                                   {addressValue(chain->maker), amountValue(amount)})));
    }
    // An open order of the book as the backend lists it.
    QJsonObject open(bool isSell, const BigInt& amount, const BigInt& filled, qint64 expiry,
                     const QString& maker = {}) const {
        return QJsonObject{
            {QStringLiteral("orderHash"), QStringLiteral("0x") + QString(64, u'a')},
            {QStringLiteral("maker"), maker.isEmpty() ? chain->maker.toUpper().replace(u'X', u'x') : maker},
            {QStringLiteral("isSell"), isSell},
            {QStringLiteral("makerAmount"), QString::fromStdString(amount.str())},
            {QStringLiteral("filledAmount"), double(filled.convert_to<qint64>())},
            {QStringLiteral("expiry"), expiry}};
    }
    void book(DexMarket market, QJsonArray openOrders) {
        answers.insert(
            QStringLiteral("/api/orders?") + dexMarketCode(market),
            QJsonObject{{QStringLiteral("open"), openOrders}, {QStringLiteral("history"), QJsonArray()}});
    }
    DexOrder order(bool isSell, DexMarket market = DexMarket::usdt,
                   const QString& amount = QStringLiteral("100")) {
        return buildDexOrder(amount, 7, 10, chain->maker, market, blockTime, QStringLiteral("0.5"), 5,
                             isSell);
    }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString kvn, usdt, wbnb, usdtOrders, wbnbOrders;
    CorvaneConfig configBefore;
    QString snapshot;
    std::shared_ptr<test::NodeSession> session;
    DexClient dex;
    QMap<QString, QJsonObject> answers;
    std::vector<Sent> sent;
    qint64 blockTime = 0;
};

TEST_F(DexClientChainTest, TheMarketCheckReadsTheContractsConfiguration) {
    EXPECT_EQ(runTask(dex.verifyMarket(DexMarket::usdt)), 10);
    struct Case {
        const char* what;
        QString router;
        int fee;
        bool paused;
        QString failure;
    };
    const Case cases[] = {
        {"fee 100", kRouter, 100, false, {}},
        {"fee 101", kRouter, 101, false, QStringLiteral("Unexpected DEX fee.")},
        {"paused", kRouter, 10, true, QStringLiteral("This market is paused.")},
        {"another router", kOther, 10, false, QStringLiteral("Unexpected DEX contract configuration.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(usdtOrders, c.router, c.fee, c.paused);
        if (c.failure.isEmpty())
            EXPECT_EQ(runTask(dex.verifyMarket(DexMarket::usdt)), c.fee);
        else
            EXPECT_EQ(failureOf([&] { runTask(dex.verifyMarket(DexMarket::usdt)); }), c.failure);
    }
    // The WBNB market's contract must name WBNB, not USDT.
    CorvaneConfig swapped = CorvaneConfig::current();
    swapped.wbnbToken = usdt;
    CorvaneConfig::replace(swapped);
    EXPECT_EQ(failureOf([&] { runTask(dex.verifyMarket(DexMarket::wbnb)); }),
              QStringLiteral("Unexpected DEX contract configuration."));

    // A KVN whose tax is not 3 % stops every order, even on a market configured for it.
    const QString changedTax = chain->deploy("ChangedTaxToken").toLower();
    CorvaneConfig taxed = CorvaneConfig::current();
    taxed.wbnbToken = wbnb;
    taxed.kvnToken = changedTax;
    CorvaneConfig::replace(taxed);
    chain->node.receipt(chain->helperSend(
        usdtOrders, test::abiCall("configure(address,address,address,uint16,bool)",
                                  {addressValue(changedTax), addressValue(usdt), addressValue(kRouter),
                                   abi::Value::integer(10), abi::Value::boolean(false)})));
    EXPECT_EQ(failureOf([&] { runTask(dex.verifyMarket(DexMarket::usdt)); }),
              QStringLiteral("KVN tax changed. Refresh the application."));
}

TEST_F(DexClientChainTest, CommittedCountsTheLiveOpenOrdersOfTheOrdersSide) {
    const qint64 later = blockTime + 3600;
    book(DexMarket::usdt, {open(true, 10 * kUnit, 4 * kUnit, later), open(true, 7 * kUnit, 0, blockTime),
                           open(false, 3 * kUnit, 0, later), open(true, 1 * kUnit, 0, blockTime + 1)});
    book(DexMarket::wbnb, {open(true, 20 * kUnit, 0, later), open(false, 2 * kUnit, 1 * kUnit, later)});
    // The order expiring at the block time and the other side's order do not count.
    EXPECT_EQ(runTask(dex.committed(order(true))), 7 * kUnit);
    EXPECT_EQ(runTask(dex.committed(order(true), true)), 27 * kUnit);
    EXPECT_EQ(runTask(dex.committed(order(false), true)), 3 * kUnit);
    EXPECT_EQ(runTask(dex.committed(order(false, DexMarket::wbnb), true)), 1 * kUnit);
    EXPECT_EQ(sent.back().query->value(QStringLiteral("maker")), chain->maker);

    book(DexMarket::wbnb, {open(true, 1 * kUnit, 0, later, kOther)});
    EXPECT_EQ(failureOf([&] { runTask(dex.committed(order(true), true)); }),
              QStringLiteral("Unexpected order owner in DEX response."));
    book(DexMarket::wbnb, {open(true, 1 * kUnit, 2 * kUnit, later)});
    EXPECT_EQ(failureOf([&] { runTask(dex.committed(order(true), true)); }),
              QStringLiteral("Invalid order balance."));
    book(DexMarket::usdt, {});
    EXPECT_EQ(runTask(dex.committed(order(true))), 0);
}

TEST_F(DexClientChainTest, TheApprovalIsExactAndASmallerAllowanceIsResetFirst) {
    const qint64 later = blockTime + 3600;
    book(DexMarket::usdt, {open(true, 5 * kUnit, 0, later)});
    const DexOrder sell = order(true);
    const BigInt needed = sell.makerAmount + 5 * kUnit;
    const auto approve = [&](const BigInt& value) {
        makerSends(kvn,
                   test::abiCall("approve(address,uint256)", {addressValue(usdtOrders), amountValue(value)}));
    };
    const std::optional<CorvaneCall> full = runTask(dex.approval(sell));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->to.toLower(), kvn.toLower());
    EXPECT_TRUE(full->description.startsWith(QStringLiteral("Approve 105 KVN for Corvane DEX.\nSpender: ") +
                                             usdtOrders));
    EXPECT_TRUE(full->description.endsWith(
        QStringLiteral("\nThis does not place an order. Review again after confirmation.")));
    approve(needed - 1);
    const std::optional<CorvaneCall> reset = runTask(dex.approval(sell));
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset->description.startsWith(QStringLiteral("Reset 0 KVN")))
        << reset->description.toStdString();
    approve(needed);
    EXPECT_FALSE(runTask(dex.approval(sell)));
    // A buy order pays the quote token.
    book(DexMarket::usdt, {});
    const std::optional<CorvaneCall> buy = runTask(dex.approval(order(false)));
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->to.toLower(), usdt.toLower());
    EXPECT_TRUE(buy->description.startsWith(QStringLiteral("Approve 50 USDT")))
        << buy->description.toStdString();
}

TEST_F(DexClientChainTest, ValidatePassesAtEveryExactBoundAndNamesTheFirstThatFails) {
    const qint64 later = blockTime + 3600;
    const DexOrder sell = order(true); // 100 KVN for at least 48.209545321875 USDT
    book(DexMarket::usdt, {open(true, 3 * kUnit, 0, later)});
    book(DexMarket::wbnb, {open(true, 2 * kUnit, 0, later)});
    mint(kvn, sell.makerAmount + 5 * kUnit);
    answers.insert(
        QStringLiteral("/api/ticker"),
        QJsonObject{{QStringLiteral("minOrderQuote"), QString::fromStdString(sell.minTakerAmount.str())}});
    chain->node.receipt(
        chain->helperSend(usdtOrders, test::abiCall("setMinSalt(address,uint64)",
                                                    {addressValue(chain->maker), abi::Value::integer(5)})));
    runTask(dex.validate(sell, 10));

    struct Case {
        const char* what;
        std::function<void(DexOrder&, int&)> edit;
        QString failure;
    };
    const Case cases[] = {
        {"another fee", [](DexOrder&, int& fee) { fee = 30; },
         QStringLiteral("Execution fee changed. Review again.")},
        {"another wallet", [](DexOrder& o, int&) { o.maker = kOther; }, QStringLiteral("Wallet changed.")},
        {"a salt below the minimum", [](DexOrder& o, int&) { o.salt = 4; },
         QStringLiteral("Order expired or invalidated. Review again.")},
        {"expired at the block", [&](DexOrder& o, int&) { o.expiry = chain->latestTimestamp(); },
         QStringLiteral("Order expired or invalidated. Review again.")},
        {"one wei more than the balance", [](DexOrder& o, int&) { o.makerAmount += 1; },
         QStringLiteral("Insufficient uncommitted token balance. Cancel open orders or reduce the amount.")},
        {"one wei below the minimum", [](DexOrder& o, int&) { o.minTakerAmount -= 1; },
         QStringLiteral("Minimum order: 48.209545321875 USDT.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DexOrder edited = sell;
        int fee = 10;
        c.edit(edited, fee);
        EXPECT_EQ(failureOf([&] { runTask(dex.validate(edited, fee)); }), c.failure);
    }
    answers.insert(QStringLiteral("/api/ticker"),
                   QJsonObject{{QStringLiteral("minOrderQuote"), QStringLiteral("5e18")}});
    EXPECT_EQ(failureOf([&] { runTask(dex.validate(sell, 10)); }),
              QStringLiteral("Market minimum unavailable. Try again."));
    session->pending = QStringLiteral("0x") + QString(64, u'b');
    EXPECT_EQ(failureOf([&] { runTask(dex.validate(sell, 10)); }),
              QStringLiteral("Check the pending transaction first."));
}

TEST_F(DexClientChainTest, CancelAndPostUseTheirRoutesAndCheckTheAnswer) {
    answers.insert(QStringLiteral("/api/orders/0x") + QString(64, u'A'),
                   QJsonObject{{QStringLiteral("status"), QStringLiteral("cancelled")}});
    EXPECT_EQ(failureOf([&] {
                  runTask(dex.cancel(QStringLiteral("0x") + QString(63, u'a'), QStringLiteral("0xsig")));
              }),
              QStringLiteral("Invalid order hash."));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(runTask(dex.cancel(QStringLiteral("0x") + QString(64, u'A'), QStringLiteral("0xsig"))),
              QStringLiteral("cancelled"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, QStringLiteral("DELETE"));
    EXPECT_EQ(sent[0].body, (QJsonObject{{QStringLiteral("signature"), QStringLiteral("0xsig")}}));

    const DexOrder placed = order(true, DexMarket::wbnb);
    answers.insert(QStringLiteral("/api/orders?kvn-wbnb"),
                   QJsonObject{{QStringLiteral("orderHash"), placed.hash().toUpper().replace(u'X', u'x')}});
    runTask(dex.post(placed, QStringLiteral("0xsig")));
    EXPECT_EQ(sent.back().method, QStringLiteral("POST"));
    EXPECT_EQ(sent.back().query->value(QStringLiteral("market")), QStringLiteral("kvn-wbnb"));
    QJsonObject expected = QJsonDocument::fromJson(dexJsonText(placed.message()).toUtf8()).object();
    expected.insert(QStringLiteral("signature"), QStringLiteral("0xsig"));
    EXPECT_EQ(sent.back().body, expected);
    answers.insert(QStringLiteral("/api/orders?kvn-wbnb"),
                   QJsonObject{{QStringLiteral("orderHash"), QStringLiteral("0x") + QString(64, u'0')}});
    EXPECT_EQ(failureOf([&] { runTask(dex.post(placed, QStringLiteral("0xsig"))); }),
              QStringLiteral("Order response could not be verified. Check order status before retrying."));
}

TEST_F(DexClientChainTest, TheGasRoutesCarryTheMaker) {
    answers.insert(QStringLiteral("/api/gas/balance"),
                   QJsonObject{{QStringLiteral("freeWei"), QStringLiteral("7")}});
    EXPECT_EQ(runTask(dex.gas()).value(QStringLiteral("freeWei")), QStringLiteral("7"));
    runTask(dex.ledger());
    runTask(dex.credit(QStringLiteral("0x") + QString(64, u'c')));
    mint(usdt, 3 * kUnit);
    EXPECT_EQ(runTask(dex.balance(usdt)), 3 * kUnit);
    ASSERT_EQ(sent.size(), 3u);
    const QMap<QString, QString> maker{{QStringLiteral("maker"), chain->maker}};
    EXPECT_EQ(sent[0].method + u' ' + sent[0].path, QStringLiteral("GET /api/gas/balance"));
    EXPECT_EQ(sent[0].query, maker);
    EXPECT_EQ(sent[1].method + u' ' + sent[1].path, QStringLiteral("GET /api/gas/ledger"));
    EXPECT_EQ(sent[1].query, maker);
    EXPECT_EQ(sent[2].method + u' ' + sent[2].path, QStringLiteral("POST /api/gas/topup"));
    EXPECT_FALSE(sent[2].query);
    EXPECT_EQ(sent[2].body,
              (QJsonObject{{QStringLiteral("maker"), chain->maker},
                           {QStringLiteral("txHash"), QStringLiteral("0x") + QString(64, u'c')}}));
}

TEST_F(DexClientChainTest, TheMostToPutInLeavesTheReserveOfBnbOnly) {
    const BigInt bnb = parseHexQuantity(
        chain->node.rpc(QStringLiteral("eth_getBalance"), {chain->maker, QStringLiteral("latest")}));
    EXPECT_EQ(runTask(dexMaxBalance(*dex.client)), bnb - dexBnbReserve);
    mint(usdt, 7 * kUnit);
    EXPECT_EQ(runTask(dexMaxBalance(*dex.client, usdt)), 7 * kUnit);
    session->answers[QStringLiteral("eth_getBalance")] = QStringLiteral("0xe35fa931a000"); // 0.00025 BNB
    EXPECT_EQ(runTask(dexMaxBalance(*dex.client)), 0);
    session->current = false;
    EXPECT_EQ(failureOf([&] { runTask(dexMaxBalance(*dex.client)); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
}

} // namespace
} // namespace qv
