// The TWAP page over a ganache node of chain 56 with the test TWAP contract, and the backend's TWAP
// stand-in over the loopback test server answering from its own state: the duration bounds, the approval
// before the quote, an input change hiding the quote, a quote gone stale before signing, a schedule saved
// before its submission (retried, found by a later load, or cancelled on chain), the keeper's slices
// moving a schedule to the completed ones, a plan's gas budget topped up or allocated, a refund, and a
// saved gas request dropped only after its deadline. The clock is the test's own; sends go out as the
// node's unlocked maker account, where the wallet's own send would sign, and signatures are made with the
// maker's key.

#include "ui/classic/corvane/dex_twap_page.h"

#include "corvane_dex/corvane_dex_twap_book.h"
#include "corvane_test_chain.h"
#include "kit_themed_test.h"
#include "node_session.h"
#include "qstring_printer.h"
#include "wait_until.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/dex_answer.h"

#include "core_services/http_request_client.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <prefs/preferences.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::addressValue;
using test::waitUntil;
using test::words;
namespace abi = qvcommon::abi;

const BigInt kE18("1000000000000000000");
const QString kWbnb = QStringLiteral("0x3333333333333333333333333333333333333333");
const QString kPair = QStringLiteral("0x4444444444444444444444444444444444444444");
const QString kRouter = QStringLiteral("0x5555555555555555555555555555555555555555");

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

QUrl backendUrl(const QString& base, const QString& path, const std::optional<QMap<QString, QString>>& query) {
    QUrl url(base);
    url.setPath(path);
    if (query && !query->isEmpty()) {
        QUrlQuery q;
        for (auto it = query->cbegin(); it != query->cend(); ++it)
            q.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value())));
        url.setQuery(q);
    }
    return url;
}

HttpHeaders jsonHeaders() {
    HttpHeaders headers;
    headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    return headers;
}

// "0x", r, s and v (27 or 28) of the maker's key over the hash.
QString signature(const qvcommon::Bytes& hash) {
    const qvcommon::Bytes key = qvcommon::fromHex(test::kMakerKey.mid(2).toStdString());
    qvcommon::Bytes made = qvcommon::secp256k1::signRecoverable(key, hash);
    made[64] += 27;
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(made));
}

class DexTwapPageChainTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        usdt = chain->deploy("UsdtToken");
        const auto twap = [] {
            return chain->deploy("CorvaneTwap",
                                 words({addressValue(kvn), addressValue(kWbnb), addressValue(kPair),
                                        addressValue(kRouter), addressValue(chain->helper), addressValue(usdt)},
                                       "(address,address,address,address,address,address)"));
        };
        usdtTwap = twap();
        wbnbTwap = twap();
        for (const QString& contract : {usdtTwap, wbnbTwap})
            chain->node.receipt(chain->helperSend(
                contract, test::abiCall("setQuote(uint256,uint256,uint16)",
                                        {abi::Value::integer(BigInt("1000000000000000000000000")),
                                         abi::Value::integer(0), abi::Value::integer(30)})));
        chain->node.receipt(chain->helperSend(
            usdt, test::abiCall("mint(address,uint256)",
                                {addressValue(chain->maker), abi::Value::integer(BigInt(1000) * kE18)})));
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
        config.wbnbToken = kWbnb;
        config.pair = kPair;
        config.router = kRouter;
        config.usdtTwapContract = usdtTwap;
        config.wbnbTwapContract = wbnbTwap;
        CorvaneConfig::replace(config);
        now = chain->latestTimestamp();
        book = std::make_unique<test::CorvaneDexTwapBook>(
            [](const QString& method, const QJsonArray& params) { return chain->node.rpc(method, params); },
            chain->helper,
            std::map<QString, QString>{{QStringLiteral("kvn-usdt"), usdtTwap}, {QStringLiteral("kvn-wbnb"), wbnbTwap}},
            [this] { return now; });
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
    }
    void TearDown() override {
        page.reset();
        book.reset();
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
        test::ThemedTest::TearDown();
    }

    DexClient dexClient() {
        DexClient dex;
        dex.client = std::make_shared<CorvaneClient>(session);
        const QString base = book->url();
        dex.request = [base](QString method, QString path, std::optional<QMap<QString, QString>> query,
                             std::optional<QJsonObject> body) -> QCoro::Task<QJsonObject> {
            HttpRequestClient http(std::make_unique<QNetworkAccessManager>());
            std::optional<QByteArray> payload;
            if (body)
                payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
            QCoro::Task<HttpResponse> sending =
                http.send(method.toLatin1(), backendUrl(base, path, query), 1 << 20, jsonHeaders(), payload);
            const HttpResponse response = co_await std::move(sending);
            co_return dexAnswer(response.statusCode, response.body);
        };
        return dex;
    }
    DexActions actions(bool canSign) {
        DexActions a;
        a.authorize = [] { return answer(true); };
        a.send = [this](CorvaneCall call, CorvaneBroadcastRecord record) -> QCoro::Task<QString> {
            QJsonObject tx = call.rpc();
            tx.insert(QString::fromLatin1("from"), chain->maker);
            const QString hash = chain->node.rpc(QString::fromLatin1("eth_sendTransaction"), {tx}).toString();
            session->pending = hash;
            sent.push_back(hash);
            // What the record callback saved before the broadcast.
            QCoro::Task<void> recorded = record(hash);
            co_await std::move(recorded);
            recordedBefore.push_back(preferences->getString(gasKey()).value_or(QString()));
            co_return hash;
        };
        a.viewTransaction = [this](QString hash) { viewed.push_back(hash); };
        a.sign = [this](DexJson typed) -> QCoro::Task<QString> {
            ++signatures;
            const QString hash = twapHash(market, typed["message"]);
            co_return signature(qvcommon::fromHex(hash.mid(2).toStdString()));
        };
        a.signGas = [this](QJsonObject message, QString keeper) -> QCoro::Task<QString> {
            ++signatures;
            const QByteArray text = twapGasMessage(message, keeper).toUtf8();
            const auto digest = qvcommon::personalMessageHash(
                qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(text.constData()), std::size_t(text.size())));
            co_return signature(qvcommon::Bytes(digest.begin(), digest.end()));
        };
        a.canSign = canSign;
        return a;
    }
    void open(bool buy = true, bool russian = false, bool canSign = true) {
        page.reset();
        auto state = std::make_shared<DexOperationState>(std::make_shared<CorvaneClient>(session), actions(canSign),
                                                         preferences, russian);
        DexTwapPageArguments arguments;
        arguments.client = std::make_shared<DexTwapClient>(dexClient(), market, [this] { return now; });
        arguments.buy = buy;
        arguments.unixNow = [this] { return now; };
        arguments.openWrap = [this] { ++wrapsOpened; };
        page = std::make_unique<DexTwapPage>(std::move(state), std::move(arguments));
        page->resize(420, 1400);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading().get(); }));
    }
    QString gasKey() const {
        return QStringLiteral("corvane.dex.56.") + chain->maker.toLower() + QStringLiteral(".twap.gas");
    }
    template <class W = QWidget> W* find(const QString& key) const { return page->findChild<W*>(key); }
    QString shown(const QString& key) const { return find<QLabel>(key)->text(); }
    std::optional<QString> error() const { return page->state().error().get(); }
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
    // Presses the control and answers each review that comes up, until the page is idle; the bodies of
    // the reviews in order.
    QStringList press(const QString& key, bool confirm = true) {
        auto* button = find<QAbstractButton>(key);
        EXPECT_TRUE(button && button->isEnabled()) << key.toStdString();
        if (!button || !button->isEnabled())
            return {};
        button->click();
        QStringList bodies;
        while (true) {
            const bool settled = waitUntil([&] {
                return page->state().idle() || dialogButton(DexPageBase::dialogConfirmKey()) != nullptr;
            });
            EXPECT_TRUE(settled);
            QPushButton* answerButton =
                dialogButton(confirm ? DexPageBase::dialogConfirmKey() : DexPageBase::dialogCancelKey());
            if (!settled || !answerButton)
                break;
            bodies.push_back(dialogBody());
            answerButton->click();
            waitUntil([&] { return dialogButton(DexPageBase::dialogConfirmKey()) == nullptr; });
        }
        EXPECT_TRUE(waitUntil([&] { return page->state().idle(); }));
        return bodies;
    }
    void type(const QString& key, const char* text) { find<QLineEdit>(key)->setText(QString::fromUtf8(text)); }
    void approveUsdt() {
        QJsonObject tx{{QStringLiteral("from"), chain->maker},
                       {QStringLiteral("to"), usdt},
                       {QStringLiteral("data"), test::abiCall("approve(address,uint256)",
                                                              {addressValue(usdtTwap),
                                                               abi::Value::integer(BigInt(1000) * kE18)})}};
        chain->node.receipt(chain->node.rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString());
    }
    // A quote of 10 USDT over the hours, reviewed with the allowance in place.
    void quoted(const char* hours = "24") {
        approveUsdt();
        type(DexTwapPage::amountKey(), "10");
        type(DexTwapPage::hoursKey(), hours);
        press(DexTwapPage::reviewKey());
        ASSERT_TRUE(page->preview().has_value()) << error().value_or(QString()).toStdString();
    }
    // A quoted schedule signed and, unless the book fails it, submitted.
    void placed(const char* hours = "24") {
        quoted(hours);
        press(DexTwapPage::signKey());
    }
    int backendCalls(const char* method, const char* path) const {
        int count = 0;
        for (const test::FakeHttpRequest& r : book->requests)
            count += r.method == method && QString::fromUtf8(r.target).startsWith(QString::fromUtf8(path));
        return count;
    }
    BigInt nativeBalance(const QString& address) {
        return parseHexQuantity(chain->node.rpc(QStringLiteral("eth_getBalance"), {address, QStringLiteral("latest")}));
    }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString kvn, usdt, usdtTwap, wbnbTwap;
    QString snapshot;
    CorvaneConfig configBefore;
    qint64 now = 0;
    DexMarket market = DexMarket::usdt;
    std::unique_ptr<test::CorvaneDexTwapBook> book;
    std::shared_ptr<test::NodeSession> session;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::unique_ptr<DexTwapPage> page;
    QStringList sent;
    QStringList recordedBefore;
    QStringList viewed;
    int signatures = 0;
    int wrapsOpened = 0;
};

TEST_F(DexTwapPageChainTest, TheDurationIsBoundedAndTheFirstReviewSendsOnlyTheApproval) {
    open();
    EXPECT_EQ(page->title(), QStringLiteral("TWAP · KVN / USDT"));
    type(DexTwapPage::amountKey(), "10");
    const QString bounds = QStringLiteral("Choose a duration from 2 minutes to 720 hours.");
    for (const char* hours : {"0.03", "720.001"}) {
        SCOPED_TRACE(hours);
        type(DexTwapPage::hoursKey(), hours);
        press(DexTwapPage::reviewKey());
        EXPECT_EQ(error(), std::optional<QString>(bounds));
        EXPECT_EQ(backendCalls("GET", "/api/corvane/schedule-preview"), 0);
    }
    // 0.034 h is 122.4 s, cut to 122; no allowance yet: the approval goes out and no quote is shown.
    type(DexTwapPage::hoursKey(), "0.034");
    const QStringList approval = press(DexTwapPage::reviewKey());
    ASSERT_EQ(approval.size(), 1);
    EXPECT_TRUE(approval.first().contains(QStringLiteral("USDT"))) << approval.first().toStdString();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(page->preview().has_value());
    EXPECT_FALSE(find(DexTwapPage::quoteKey())->isVisible());
    ASSERT_EQ(backendCalls("GET", "/api/corvane/schedule-preview"), 1);
    EXPECT_TRUE(std::any_of(book->requests.cbegin(), book->requests.cend(), [](const test::FakeHttpRequest& r) {
                    return r.target.contains("schedule-preview") && r.target.contains("duration=122");
                }));
    // The second review shows the quote; 720 hours still passes.
    for (const char* hours : {"0.034", "720"}) {
        SCOPED_TRACE(hours);
        type(DexTwapPage::hoursKey(), hours);
        press(DexTwapPage::reviewKey());
        ASSERT_TRUE(page->preview().has_value()) << error().value_or(QString()).toStdString();
        EXPECT_TRUE(find(DexTwapPage::quoteKey())->isVisible());
        EXPECT_TRUE(find(DexTwapPage::signKey())->isVisible());
    }
    EXPECT_EQ(sent.size(), 1) << "no second approval";
    EXPECT_EQ(shown(DexTwapPage::expectedKey()), QStringLiteral("Expected output: 20 KVN"));
    EXPECT_EQ(shown(DexTwapPage::minimumKey()), QStringLiteral("Minimum if fully filled: 19.4 KVN"));
    EXPECT_EQ(shown(DexTwapPage::feeKey()), QStringLiteral("Execution fee: 0.3%"));
    EXPECT_FALSE(find(DexTwapPage::fundQuoteKey())->isVisible()) << "no gas prepaid";
}

TEST_F(DexTwapPageChainTest, ChangingAnyInputHidesTheQuote) {
    open();
    for (const auto& [key, value] : {std::pair{DexTwapPage::amountKey(), "11"}, std::pair{DexTwapPage::hoursKey(), "12"},
                                     std::pair{DexTwapPage::toleranceKey(), "2"}}) {
        SCOPED_TRACE(key.toStdString());
        quoted(key == DexTwapPage::hoursKey() ? "24" : "6");
        type(key, value);
        EXPECT_FALSE(page->preview().has_value());
        EXPECT_FALSE(find(DexTwapPage::quoteKey())->isVisible());
        EXPECT_FALSE(find(DexTwapPage::signKey())->isVisible());
    }
}

TEST_F(DexTwapPageChainTest, AQuoteOlderThanAMinuteIsNeverSigned) {
    // Gone stale before the press (the first check), or while the review was open (the second).
    for (const bool duringReview : {false, true}) {
        SCOPED_TRACE(duringReview);
        open();
        quoted();
        if (!duringReview) {
            now += 61;
            EXPECT_TRUE(press(DexTwapPage::signKey()).isEmpty());
        } else {
            find<QPushButton>(DexTwapPage::signKey())->click();
            ASSERT_TRUE(waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) != nullptr; }));
            now += 61;
            dialogButton(DexPageBase::dialogConfirmKey())->click();
            ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
        }
        EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Quote expired. Review again.")));
        EXPECT_EQ(signatures, 0);
        EXPECT_TRUE(book->schedules.isEmpty());
        EXPECT_FALSE(preferences->getString(page->orderKey()).has_value());
    }
}

TEST_F(DexTwapPageChainTest, ASignedScheduleIsSubmittedAndListedActive) {
    open();
    quoted();
    const QStringList reviews = press(DexTwapPage::signKey());
    ASSERT_EQ(reviews.size(), 1);
    const QString body = reviews.first();
    EXPECT_TRUE(body.startsWith(QStringLiteral("Buy KVN · kvn-usdt\nPay: 10 USDT\nMinimum total if fully executed: "
                                               "19.4 KVN\n10 parts; every ")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("\nMaximum per part: 1 USDT\nUntil (UTC): ")));
    EXPECT_TRUE(body.contains(QStringLiteral("Z\nService fee: 0.3%; 3% KVN tax and pool fees included. Gas is separate.\n")));
    EXPECT_EQ(signatures, 1);
    EXPECT_EQ(page->state().notice().get(), std::optional<QString>(QStringLiteral("Schedule submitted.")));
    ASSERT_EQ(book->schedules.size(), 1) << "the book took the signature";
    EXPECT_FALSE(page->savedPlan().has_value());
    EXPECT_FALSE(preferences->getString(page->orderKey()).has_value());
    ASSERT_EQ(page->schedules().size(), 1);
    EXPECT_TRUE(page->schedules().first().active());
    auto* active = find<DexGroupTile>(page->orderKey() + QStringLiteral(".Active"));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->header()->text(), QStringLiteral("▾ Active schedules (1)"));
    EXPECT_NE(find(DexTwapPage::rowCancelKey(page->schedules().first().hash())), nullptr);
}

TEST_F(DexTwapPageChainTest, AScheduleWhoseSubmissionFailedIsSavedUntilResolved) {
    struct Case {
        const char* what;
        bool storedAnyway; // the book kept it though its answer was lost
    };
    for (const Case& c : {Case{"retried", false}, Case{"found by a later load", true}}) {
        SCOPED_TRACE(c.what);
        open();
        book->submitFailures = 1;
        book->keepFailed = c.storedAnyway;
        placed();
        EXPECT_EQ(error(), std::optional<QString>(QStringLiteral(
                               "Still awaiting confirmation or DEX is unavailable. Check the saved operation before retrying.")));
        if (c.storedAnyway) {
            // The refresh after the failure found the hash among the backend's rows.
            EXPECT_FALSE(page->savedPlan().has_value());
            EXPECT_FALSE(find(DexTwapPage::savedKey())->isVisible());
            EXPECT_EQ(backendCalls("POST", "/api/corvane/schedules"), 1) << "no resubmission";
        } else {
            ASSERT_TRUE(page->savedPlan().has_value());
            EXPECT_TRUE(preferences->getString(page->orderKey()).has_value());
            EXPECT_TRUE(find(DexTwapPage::savedKey())->isVisible());
            EXPECT_FALSE(find(DexTwapPage::reviewKey())->isEnabled());
            EXPECT_FALSE(find(DexTwapPage::wrapKey())->isEnabled());
            // A page opened again shows the same saved schedule.
            open();
            ASSERT_TRUE(page->savedPlan().has_value());
            press(DexTwapPage::retryKey());
            EXPECT_EQ(page->state().notice().get(), std::optional<QString>(QStringLiteral("Schedule submitted.")));
            EXPECT_EQ(backendCalls("POST", "/api/corvane/schedules"), 2);
            EXPECT_FALSE(find(DexTwapPage::savedKey())->isVisible());
        }
        EXPECT_FALSE(preferences->getString(page->orderKey()).has_value());
        EXPECT_EQ(book->schedules.size(), 1);
        EXPECT_EQ(signatures, 1);
        book->schedules.clear();
        book->requests.clear();
        signatures = 0;
    }
}

TEST_F(DexTwapPageChainTest, CancellingTheSavedScheduleMinesItsNonceCancellation) {
    open();
    book->submitFailures = 1;
    placed();
    ASSERT_TRUE(page->savedPlan().has_value());
    const QString nonce =
        page->savedPlan()->value(QStringLiteral("body"))[QStringLiteral("plan")][QStringLiteral("nonce")].toString();
    // Declined: the record stays.
    press(DexTwapPage::cancelSavedKey(), false);
    EXPECT_TRUE(page->savedPlan().has_value());
    const QStringList reviews = press(DexTwapPage::cancelSavedKey());
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_TRUE(reviews.first().startsWith(QStringLiteral("Cancel the unfilled remainder of this TWAP schedule on BSC.")));
    EXPECT_TRUE(reviews.first().contains(QStringLiteral("Nonce: ") + nonce));
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_FALSE(page->savedPlan().has_value());
    EXPECT_FALSE(preferences->getString(page->orderKey()).has_value());
    EXPECT_FALSE(find(DexTwapPage::savedKey())->isVisible());
    EXPECT_TRUE(find(DexTwapPage::reviewKey())->isEnabled());
}

TEST_F(DexTwapPageChainTest, TheKeepersTwoSlicesMoveTheScheduleToCompleted) {
    book->maxParts = 2;
    open();
    placed("0.034");
    ASSERT_EQ(book->schedules.size(), 1);
    EXPECT_EQ(book->executeSlices(), 1);
    press(DexPageBase::refreshKey());
    ASSERT_EQ(page->schedules().size(), 1);
    EXPECT_EQ(page->schedules().first().spent, 5 * kE18);
    EXPECT_TRUE(page->schedules().first().active());
    EXPECT_EQ(book->executeSlices(), 1);
    EXPECT_EQ(book->executeSlices(), 0) << "nothing left";
    press(DexPageBase::refreshKey());
    EXPECT_EQ(find(page->orderKey() + QStringLiteral(".Active")), nullptr);
    auto* completed = find<DexGroupTile>(page->orderKey() + QStringLiteral(".Completed"));
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(completed->header()->text(), QStringLiteral("▸ Completed (1)")) << "only Active starts open";
    completed->header()->click();
    const QString hash = page->schedules().first().hash();
    auto* row = find(QStringLiteral("dex_twap_row_") + hash);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChildren<QLabel*>().first()->text(), QStringLiteral("Buy KVN · Completed"));
    EXPECT_EQ(find(DexTwapPage::rowCancelKey(hash)), nullptr) << "a closed schedule has nothing to cancel";
}

TEST_F(DexTwapPageChainTest, APlansGasBudgetIsToppedUpOrAllocated) {
    struct Case {
        const char* free;
        const char* review;
    };
    const BigInt tenth = kE18 / 10;
    for (const Case& c : {Case{"0.05", "Top up TWAP execution gas: 0.15 BNB\nKeeper: "},
                          Case{"0.3", "0.2 BNB\nThis is the total reserved budget for this plan;"}}) {
        SCOPED_TRACE(c.free);
        book->requiredWei = 2 * tenth;
        book->freeWei = parseAmount(QString::fromLatin1(c.free));
        book->reservedWei = 0;
        open();
        if (page->schedules().isEmpty())
            placed();
        ASSERT_EQ(page->schedules().size(), 1);
        const QString hash = page->schedules().first().hash();
        sent.clear();
        const QStringList reviews = press(DexTwapPage::rowBudgetKey(hash));
        ASSERT_EQ(reviews.size(), 1);
        EXPECT_TRUE(reviews.first().startsWith(QString::fromLatin1(c.review))) << reviews.first().toStdString();
        EXPECT_EQ(error(), std::nullopt);
        if (book->allocated.count(hash.toLower())) {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(book->reservedWei, 2 * tenth);
            EXPECT_EQ(book->freeWei, tenth);
            EXPECT_FALSE(page->savedGasRequest().has_value());
        } else {
            ASSERT_EQ(sent.size(), 1);
            // The payment's hash was saved before its broadcast, then the credit cleared it.
            EXPECT_TRUE(recordedBefore.last().contains(sent.first()));
            EXPECT_EQ(book->freeWei, 2 * tenth);
            EXPECT_FALSE(page->gasPaymentHash().has_value());
            EXPECT_FALSE(preferences->getString(gasKey()).has_value());
            EXPECT_EQ(shown(DexTwapPage::freeKey()), QStringLiteral("Free: 0.2 BNB"));
        }
        // Once the budget is in place the button says so.
        if (book->allocated.count(hash.toLower())) {
            press(DexTwapPage::rowBudgetKey(hash));
            EXPECT_EQ(page->state().notice().get(), std::optional<QString>(QStringLiteral("Gas budget is sufficient.")));
        }
    }
}

TEST_F(DexTwapPageChainTest, UnusedGasIsReturnedAndListedInTheRefundHistory) {
    book->freeWei = 3 * kE18 / 10;
    open();
    EXPECT_EQ(shown(DexTwapPage::freeKey()), QStringLiteral("Free: 0.3 BNB"));
    const BigInt before = nativeBalance(chain->maker);
    const QStringList reviews = press(DexTwapPage::returnKey());
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_TRUE(reviews.first().startsWith(
        QStringLiteral("0.3 BNB\nThe network return fee is deducted from this amount. Only free gas can be returned.\n\n"
                       "Corvane TWAP gas refund\nChain: 56\nKeeper: ") + chain->helper.toLower()))
        << reviews.first().toStdString();
    EXPECT_EQ(error(), std::nullopt);
    ASSERT_EQ(book->refunds.size(), 1);
    EXPECT_EQ(nativeBalance(chain->maker) - before, 3 * kE18 / 10) << "the keeper paid it";
    EXPECT_EQ(book->freeWei, 0);
    EXPECT_FALSE(find(DexTwapPage::returnKey())->isEnabled()) << "nothing free to return";
    auto* history = find<DexGroupTile>(gasKey() + QStringLiteral(".refunds"));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->header()->text(), QStringLiteral("▸ Refund history (1)"));
    history->header()->click();
    const QString paid = book->refunds.at(0)[QStringLiteral("tx_hash")].toString();
    auto* view = find<QPushButton>(QStringLiteral("dex_twap_refund_view_") + paid);
    ASSERT_NE(view, nullptr);
    view->click();
    EXPECT_EQ(viewed, QStringList{paid});
}

TEST_F(DexTwapPageChainTest, ASavedGasRequestRefusedIsDroppedOnlyAfterItsDeadline) {
    book->freeWei = kE18 / 10;
    book->gasRefusals = 1;
    open();
    press(DexTwapPage::returnKey());
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("gas request refused")));
    ASSERT_TRUE(page->savedGasRequest().has_value()) << "a 400 before the deadline keeps it";
    EXPECT_FALSE(find(DexTwapPage::returnKey())->isVisible());
    EXPECT_TRUE(find(DexTwapPage::checkRequestKey())->isVisible());
    now += 601;
    press(DexTwapPage::checkRequestKey());
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("gas request expired")));
    EXPECT_FALSE(page->savedGasRequest().has_value());
    EXPECT_TRUE(find(DexTwapPage::returnKey())->isVisible());
    EXPECT_EQ(book->freeWei, kE18 / 10) << "nothing was returned";
}

TEST_F(DexTwapPageChainTest, TheTextsAreRussianWithRu) {
    open(false, true, false);
    EXPECT_EQ(find<QLineEdit>(DexTwapPage::amountKey())->accessibleName(), QStringLiteral("Сумма списания · KVN"));
    EXPECT_EQ(find<QPushButton>(DexTwapPage::reviewKey())->text(), QStringLiteral("Рассчитать TWAP"));
    EXPECT_FALSE(find(DexTwapPage::reviewKey())->isEnabled()) << "no software wallet";
    EXPECT_EQ(shown(DexTwapPage::noSignKey()), QStringLiteral("TWAP доступен для программного кошелька."));
    EXPECT_EQ(find<QPushButton>(DexTwapPage::wrapKey())->text(), QStringLiteral("Wrap / Unwrap BNB"));
    EXPECT_EQ(find<QPushButton>(DexTwapPage::topUpGasKey())->text(), QStringLiteral("Пополнить газ TWAP"));
    EXPECT_FALSE(find(DexTwapPage::returnKey())->isEnabled()) << "a hardware wallet returns nothing";
    press(DexTwapPage::wrapKey());
    EXPECT_EQ(wrapsOpened, 1);
}

TEST_F(DexTwapPageChainTest, ASavedGasPaymentIsOnlyReportedAgainNeverPaidTwice) {
    book->requiredWei = kE18 / 5;
    open();
    placed();
    // A payment the node has never seen: the backend cannot credit it yet.
    const QString unseen = QStringLiteral("0x") + QString(64, u'd');
    preferences->setString(gasKey(), QStringLiteral("{\"hash\":\"%1\"}").arg(unseen));
    open();
    EXPECT_EQ(page->gasPaymentHash(), std::optional<QString>(unseen));
    EXPECT_TRUE(find(DexTwapPage::checkGasKey())->isVisible());
    EXPECT_FALSE(find(DexTwapPage::topUpGasKey())->isEnabled());
    sent.clear();
    const QString hash = page->schedules().first().hash();
    for (const QString& key : {DexTwapPage::rowBudgetKey(hash), DexTwapPage::checkGasKey()}) {
        SCOPED_TRACE(key.toStdString());
        const int reports = backendCalls("POST", "/api/corvane/gas/topup");
        EXPECT_TRUE(press(key).isEmpty()) << "no review: nothing is sent";
        EXPECT_EQ(backendCalls("POST", "/api/corvane/gas/topup"), reports + 1);
        EXPECT_TRUE(error().has_value());
        EXPECT_EQ(page->gasPaymentHash(), std::optional<QString>(unseen)) << "kept for a later check";
    }
    EXPECT_TRUE(sent.isEmpty());
    find<QPushButton>(DexTwapPage::viewPaymentKey())->click();
    EXPECT_EQ(viewed, QStringList{unseen});
}

// The keeper turns into a contract that reverts on any call while the top-up waits in the node's pool,
// so the page's own transfer is mined and reverted.
TEST_F(DexTwapPageChainTest, AGasTopUpRevertedOnChainIsForgottenAtTheCheckAndANewTopUpCanBeSent) {
    open();
    const QString freeBefore = shown(DexTwapPage::freeKey());
    test::HeldMining mining(chain->node);
    type(DexTwapPage::topUpKey(), "0.1");
    find<QPushButton>(DexTwapPage::topUpGasKey())->click();
    ASSERT_TRUE(waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) != nullptr; }));
    dialogButton(DexPageBase::dialogConfirmKey())->click();
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1 && page->gasPaymentHash().has_value(); }));
    const QString hash = sent.at(0);
    EXPECT_TRUE(chain->node.rpc(QStringLiteral("eth_getTransactionReceipt"), {hash}).isNull());
    mining.mineWithRevertingContract(chain->helper);
    ASSERT_EQ(chain->node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x0"));
    ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
    // The top-up's own wait reports the revert; the saved payment stays until it is checked.
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Transaction reverted on BSC. No action was completed.")));
    EXPECT_EQ(page->gasPaymentHash(), std::optional<QString>(hash));
    EXPECT_EQ(preferences->getString(gasKey()), std::optional<QString>(QStringLiteral("{\"hash\":\"%1\"}").arg(hash)));
    ASSERT_TRUE(find(DexTwapPage::checkGasKey())->isVisible());
    EXPECT_FALSE(find(DexTwapPage::topUpGasKey())->isEnabled());

    // The backend refuses the reverted payment; its text is shown and the receipt's status 0 forgets it.
    const int reports = backendCalls("POST", "/api/corvane/gas/topup");
    EXPECT_TRUE(press(DexTwapPage::checkGasKey()).isEmpty());
    EXPECT_EQ(backendCalls("POST", "/api/corvane/gas/topup"), reports + 1);
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("transaction reverted")));
    EXPECT_EQ(page->gasPaymentHash(), std::nullopt);
    EXPECT_FALSE(preferences->getString(gasKey()).has_value());
    EXPECT_FALSE(find(DexTwapPage::checkGasKey())->isVisible());
    EXPECT_EQ(shown(DexTwapPage::freeKey()), freeBefore);

    // A new visit finds nothing saved, and a new top-up to a plain keeper again is sent and credited.
    open();
    EXPECT_EQ(page->gasPaymentHash(), std::nullopt);
    EXPECT_FALSE(find(DexTwapPage::checkGasKey())->isVisible());
    ASSERT_TRUE(find(DexTwapPage::topUpGasKey())->isEnabled());
    chain->node.rpc(QStringLiteral("evm_setAccountCode"), {chain->helper, QStringLiteral("0x")});
    type(DexTwapPage::topUpKey(), "0.1");
    press(DexTwapPage::topUpGasKey());
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_TRUE(recordedBefore.last().contains(sent.at(1))) << "saved before its broadcast";
    EXPECT_EQ(page->gasPaymentHash(), std::nullopt) << "credited";
    EXPECT_NE(shown(DexTwapPage::freeKey()), freeBefore);
}

TEST_F(DexTwapPageChainTest, MaxFillsWhatIsNotPromisedAndTheSpendableBnb) {
    open();
    placed();
    ASSERT_EQ(book->schedules.size(), 1);
    press(DexTwapPage::amountKey() + QStringLiteral("_max"));
    // 1000 USDT less the 10 the active schedule still holds.
    EXPECT_EQ(find<QLineEdit>(DexTwapPage::amountKey())->text(), QStringLiteral("990"));
    EXPECT_FALSE(page->preview().has_value());
    chain->node.rpc(QStringLiteral("evm_setAccountBalance"), {chain->maker, QStringLiteral("0xde0b6b3a7640000")});
    press(DexTwapPage::topUpKey() + QStringLiteral("_max"));
    EXPECT_EQ(find<QLineEdit>(DexTwapPage::topUpKey())->text(), QStringLiteral("0.995"));
}

TEST_F(DexTwapPageChainTest, AQuotesGasBudgetIsFundedOnlyWhenFreeGasFallsShort) {
    struct Case {
        const char* free;
        const char* review; // none: enough is free
    };
    book->gasPrepay = true;
    book->totalGasWei = kE18 / 10;
    for (const Case& c : {Case{"0.1", nullptr}, Case{"0.04", "Top up TWAP execution gas: 0.06 BNB\n"}}) {
        SCOPED_TRACE(c.free);
        book->freeWei = parseAmount(QString::fromLatin1(c.free));
        open();
        quoted();
        EXPECT_EQ(shown(DexTwapPage::gasBudgetKey()), QStringLiteral("Gas budget: 0.1 BNB"));
        sent.clear();
        const QStringList reviews = press(DexTwapPage::fundQuoteKey());
        EXPECT_EQ(error(), std::nullopt);
        if (!c.review) {
            EXPECT_TRUE(reviews.isEmpty());
            EXPECT_EQ(page->state().notice().get(), std::optional<QString>(QStringLiteral("Gas balance is sufficient.")));
        } else {
            ASSERT_EQ(reviews.size(), 1);
            EXPECT_TRUE(reviews.first().startsWith(QString::fromLatin1(c.review))) << reviews.first().toStdString();
            EXPECT_EQ(sent.size(), 1);
            EXPECT_EQ(book->freeWei, kE18 / 10) << "credited";
        }
    }
    // A budget the backend cannot make sense of funds nothing.
    placed();
    book->requiredWei = 0;
    sent.clear();
    press(DexTwapPage::rowBudgetKey(page->schedules().first().hash()));
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Invalid gas budget.")));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(DexTwapPageChainTest, TabReachesEveryControlInVisualOrder) {
    book->freeWei = kE18 / 10;
    book->refunds.append(QJsonObject{{QStringLiteral("amount"), QStringLiteral("1")},
                                     {QStringLiteral("status"), QStringLiteral("sent")},
                                     {QStringLiteral("tx_hash"), QStringLiteral("0x") + QString(64, u'b')}});
    open();
    placed();
    open();
    find<DexGroupTile>(gasKey() + QStringLiteral(".refunds"))->setExpanded(true);
    const QString hash = page->schedules().first().hash();
    QWidget* first = find(DexPageBase::backKey());
    QStringList reached;
    QWidget* at = first;
    do {
        reached << at->objectName();
        do
            at = at->nextInFocusChain();
        while (at != first && !(at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)));
    } while (at != first && reached.size() <= 30);
    const QStringList order{DexPageBase::backKey(),
                            DexPageBase::refreshKey(),
                            DexTwapPage::amountKey(),
                            DexTwapPage::amountKey() + QStringLiteral("_max"),
                            DexTwapPage::hoursKey(),
                            DexTwapPage::toleranceKey(),
                            DexTwapPage::reviewKey(),
                            DexTwapPage::wrapKey(),
                            page->orderKey() + QStringLiteral(".Active_header"),
                            DexTwapPage::rowCancelKey(hash),
                            DexTwapPage::rowBudgetKey(hash),
                            DexTwapPage::topUpKey(),
                            DexTwapPage::topUpKey() + QStringLiteral("_max"),
                            DexTwapPage::topUpGasKey(),
                            DexTwapPage::returnKey(),
                            gasKey() + QStringLiteral(".refunds_header"),
                            QStringLiteral("dex_twap_refund_view_0x") + QString(64, u'b')};
    EXPECT_EQ(reached, order);
}

// QV_ROAD_SHOTS names a folder: the page with a quote, an active schedule, the gas account and a refund;
// the signing review; a saved schedule.
TEST_F(DexTwapPageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    book->freeWei = kE18 / 20;
    book->reservedWei = kE18 / 50;
    book->gasPrepay = true;
    book->totalGasWei = kE18 / 100;
    book->refunds.append(QJsonObject{{QStringLiteral("amount"), QStringLiteral("10000000000000000")},
                                     {QStringLiteral("status"), QStringLiteral("sent")},
                                     {QStringLiteral("tx_hash"), QStringLiteral("0x") + QString(64, u'a')}});
    open();
    placed();
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        open();
        page->resize(440, 2300);
        find<DexGroupTile>(gasKey() + QStringLiteral(".refunds"))->setExpanded(true);
        quoted();
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/dex_twap_%1.png").arg(QLatin1String(name))));
        find<QPushButton>(DexTwapPage::signKey())->click();
        ASSERT_TRUE(waitUntil([] { return dialogButton(DexPageBase::dialogCancelKey()) != nullptr; }));
        EXPECT_TRUE(page->window()->grab().save(
            folder + QStringLiteral("/dex_twap_review_%1.png").arg(QLatin1String(name))));
        dialogButton(DexPageBase::dialogCancelKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
        book->submitFailures = 1;
        press(DexTwapPage::signKey());
        ASSERT_TRUE(page->savedPlan().has_value());
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/dex_twap_saved_%1.png").arg(QLatin1String(name))));
        press(DexTwapPage::retryKey());
        page.reset();
    }
}

} // namespace
} // namespace qv
