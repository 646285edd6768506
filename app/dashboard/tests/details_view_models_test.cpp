#include "buy/order/ramp_order_provider_adapters.h"
#include "dashboard/anonpay_details_view_model.h"
#include "dashboard/order_details_view_model.h"
#include "dashboard/payjoin_details_view_model.h"
#include "dashboard/trade_details_view_model.h"
#include "exchange/exchange_errors.h"

#include "detail_fixture.h"
#include "http/fake_http_server.h"
#include "ramps/fake_wyre.h"
#include "run_task.h"
#include "wait_until.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

QStringList shown(const DetailRows& rows) {
    QStringList out;
    for (const DetailRow& r : rows) {
        if (const auto* card = dynamic_cast<const TradeDetailsListCardItem*>(r.get()))
            out << QStringLiteral("card|") + card->id + QLatin1Char('|') + card->createdAt +
                       QLatin1Char('|') + card->pair +
                       (card->extraId ? QLatin1Char('|') + *card->extraId : QString());
        else if (dynamic_cast<const QovaPayDetailsListCardItem*>(r.get()))
            out << QStringLiteral("gift card");
        else
            out << r->title + QLatin1Char('|') + r->value;
    }
    return out;
}

// The page's clipboard and notice bar.
struct RecordingPage : DetailRowContext {
    QStringList copied, bars;
    void copyToClipboard(const QString& text) override { copied << text; }
    void showBar(const QString& text) override { bars << text; }
};

// ---- trades ----

// A swap service that answers a scripted state, or fails.
class FakeExchange : public ExchangeProvider {
public:
    explicit FakeExchange(const ExchangeProviderDescription& d) : m_description(d) {}
    const ExchangeProviderDescription& description() const override { return m_description; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return false; }
    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr, CryptoCurrency::Ptr, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double, bool, bool) override {
        co_return 0.0;
    }
    QCoro::Task<Trade> createTrade(TradeRequest, bool, bool) override {
        throw TradeNotCreatedException(description());
        co_return Trade{};
    }
    QCoro::Task<Trade> findTradeById(QString id) override {
        asked << id;
        if (fail)
            throw std::runtime_error("provider down");
        Trade fresh;
        fresh.id = id;
        fresh.stateRaw = state;
        fresh.txId = txId;
        co_return fresh;
    }
    QStringList asked;
    QString state = QStringLiteral("exchanging");
    std::optional<QString> txId;
    bool fail = false;

private:
    const ExchangeProviderDescription& m_description;
};

class FakeClients : public ExchangeProviderClients {
public:
    std::shared_ptr<ExchangeProvider> clientFor(const ExchangeProviderDescription& p) override {
        requests << p.title();
        exchange = std::make_shared<FakeExchange>(p);
        return exchange;
    }
    QStringList requests;
    std::shared_ptr<FakeExchange> exchange;
};

class TradeDetailsTest : public ::testing::Test {
protected:
    static Trade trade(const ExchangeProviderDescription& provider, int fromRaw = currency_raw::btc,
                       int toRaw = currency_raw::xmr) {
        Trade t;
        t.id = QStringLiteral("tr 1/2");
        t.setProvider(provider);
        t.from = CryptoCurrency::deserialize(fromRaw);
        t.to = CryptoCurrency::deserialize(toRaw);
        t.stateRaw = QStringLiteral("waiting");
        t.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30));
        return t;
    }
    std::unique_ptr<TradeDetailsViewModel> model(Trade t) {
        TradeDetailsViewModel::Options options;
        options.scheduler = &clock;
        options.save = [this](Trade& saved) { this->saved << saved.stateRaw; };
        options.openUrl = [this](const QUrl& url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        };
        return std::make_unique<TradeDetailsViewModel>(std::move(t), clients, std::move(options));
    }
    reactive::ManualScheduler clock;
    std::shared_ptr<FakeClients> clients = std::make_shared<FakeClients>();
    QStringList saved, opened;
};

TEST_F(TradeDetailsTest, ChangeNowRowsTrackingAndRefund) {
    Trade t = trade(ExchangeProviderDescription::changeNow());
    t.isRefund = true;
    t.refundAddress = QStringLiteral("bc1qrefund");
    const auto vm = model(t);
    EXPECT_EQ(shown(vm->items.get()),
              (QStringList{"Status|Exchanging", "card|ID  tr 1/2|09:30  March 1, 2025|BTC → XMR",
                           "Provider|ChangeNOW", "Track|https://changenow.io/exchange/txs/tr%201%2F2",
                           "Refund|bc1qrefund"}));
    // The first refresh ran at once and its state was saved.
    EXPECT_EQ(saved, QStringList{QStringLiteral("exchanging")});
    const auto* track = dynamic_cast<const TrackTradeListItem*>(vm->items.get()[3].get());
    ASSERT_TRUE(track);
    track->onTap();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://changenow.io/exchange/txs/tr%201%2F2")});
    RecordingPage page;
    dynamic_cast<const TradeDetailsListCardItem&>(*vm->items.get()[1]).onTap(page);
    EXPECT_EQ(page.copied, QStringList{QStringLiteral("tr 1/2")});
    EXPECT_EQ(page.bars, QStringList{QStringLiteral("Copied to Clipboard")});
}

TEST_F(TradeDetailsTest, ExtraIdLabelsAndProviderRows) {
    Trade xrp = trade(ExchangeProviderDescription::sideShift(), currency_raw::btc, currency_raw::xrp);
    xrp.toAddressExtraId = QStringLiteral("12345");
    EXPECT_TRUE(shown(model(xrp)->items.get()).contains(QStringLiteral("Destination tag:|12345")));
    Trade xlm = trade(ExchangeProviderDescription::sideShift(), currency_raw::btc, currency_raw::xlm);
    xlm.toAddressExtraId = QStringLiteral("memo-1");
    EXPECT_TRUE(shown(model(xlm)->items.get()).contains(QStringLiteral("Memo|memo-1")));

    Trade trocador = trade(ExchangeProviderDescription::trocador());
    trocador.providerName = QStringLiteral("Exch");
    trocador.providerId = QStringLiteral("p-9");
    const QStringList rows = shown(model(trocador)->items.get());
    EXPECT_EQ(rows.mid(3),
              (QStringList{"Track|https://trocador.app/en/checkout/tr%201%2F2", "Exch ID: |p-9"}));

    // Swaps.XYZ shows the transaction id once the refresh brought it.
    const auto swaps = model(trade(ExchangeProviderDescription::swapsXyz()));
    EXPECT_FALSE(shown(swaps->items.get()).join(u',').contains(QLatin1String("Transaction ID")));
    clients->exchange->txId = QStringLiteral("0xabc");
    clock.advance(20s);
    EXPECT_EQ(shown(swaps->items.get()).last(), QStringLiteral("Transaction ID|0xabc"));

    // Jupiter links the swap's transaction, and has no link before it is known.
    Trade jupiter = trade(ExchangeProviderDescription::jupiter());
    EXPECT_EQ(TradeDetailsViewModel::getTrackUrl(ExchangeProviderDescription::jupiter(), jupiter),
              std::nullopt);
    jupiter.txId = QStringLiteral("5sig");
    EXPECT_EQ(TradeDetailsViewModel::getTrackUrl(ExchangeProviderDescription::jupiter(), jupiter),
              QStringLiteral("https://solscan.io/tx/5sig"));
}

TEST_F(TradeDetailsTest, RetiredProviderIsNeverAsked) {
    Trade t = trade(ExchangeProviderDescription::morphToken());
    t.createdAt.reset();
    const auto vm = model(t);
    EXPECT_EQ(shown(vm->items.get()), (QStringList{"|MorphToken is no longer supported!", "Status|Waiting",
                                                   "card|ID  tr 1/2||BTC → XMR", "Provider|MorphToken"}));
    clock.advance(60s);
    EXPECT_TRUE(clients->requests.isEmpty());
    EXPECT_FALSE(vm->timerActive());
}

TEST_F(TradeDetailsTest, RefreshesEveryTwentySecondsUntilCancelledAndSurvivesFailures) {
    const auto vm = model(trade(ExchangeProviderDescription::exolix()));
    FakeExchange& exchange = *clients->exchange;
    EXPECT_EQ(exchange.asked.size(), 1);
    exchange.fail = true;
    clock.advance(20s);
    EXPECT_EQ(exchange.asked.size(), 2);
    EXPECT_EQ(shown(vm->items.get()).first(), QStringLiteral("Status|Exchanging")); // kept
    exchange.fail = false;
    exchange.state = QStringLiteral("finished");
    clock.advance(20s);
    EXPECT_EQ(shown(vm->items.get()).first(), QStringLiteral("Status|Finished"));
    EXPECT_EQ(vm->trade.get()->stateRaw, QStringLiteral("finished"));
    vm->cancel();
    clock.advance(60s);
    EXPECT_EQ(exchange.asked.size(), 3);
}

// ---- orders ----

class FakeAdapter : public OrderProviderAdapter {
public:
    FakeAdapter(QString title, QString track) : m_title(std::move(title)), m_track(std::move(track)) {}
    QString title() const override { return m_title; }
    QString trackUrl() const override { return m_track; }
    QCoro::Task<FoundOrder> findOrderById(QString id) override {
        ++lookups;
        if (answers.empty())
            throw QovaPayUnauthorizedException(QStringLiteral("401"));
        FoundOrder found;
        found.order.id = id;
        found.order.stateRaw = answers.front();
        found.order.transferId = QStringLiteral("tx/9");
        found.order.sourceRaw = 1;
        found.order.createdAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        found.cards = {OrderCard{QStringLiteral("Store card"), std::nullopt}};
        answers.erase(answers.begin());
        co_return found;
    }
    int lookups = 0;
    std::vector<QString> answers;

private:
    QString m_title, m_track;
};

class FakeAdapters : public OrderProviderAdapters {
public:
    std::shared_ptr<OrderProviderAdapter> wyre(std::shared_ptr<WalletBase>) override { return wyreAdapter; }
    std::shared_ptr<OrderProviderAdapter> qovaPay(std::shared_ptr<WalletBase>) override { return giftCards; }
    std::shared_ptr<FakeAdapter> wyreAdapter = std::make_shared<FakeAdapter>(
        QStringLiteral("Wyre"), QStringLiteral("https://dash.sendwyre.com/track/"));
    std::shared_ptr<FakeAdapter> giftCards =
        std::make_shared<FakeAdapter>(QStringLiteral("Qova Pay"), QString());
};

class OrderDetailsTest : public test::DetailFixture {
protected:
    void SetUp() override {
        DetailFixture::SetUp();
        open(WalletType::bitcoin);
        boxes->registerAdapter(std::make_shared<const OrderAdapter>());
        orders = boxes->openBox(Order::boxName, qvcommon::SecureBytes(32, 3));
    }
    static Order order(int source, int provider) {
        Order o;
        o.id = QStringLiteral("ord-1");
        o.transferId = QStringLiteral("tx/9");
        o.sourceRaw = source;
        o.providerRaw = provider;
        o.stateRaw = QStringLiteral("pending");
        o.createdAt = QDateTime(QDate(2025, 2, 3), QTime(4, 5));
        o.amount = QStringLiteral("20");
        return o;
    }
    std::unique_ptr<OrderDetailsViewModel> model(Order o) {
        OrderDetailsViewModel::Options options;
        options.scheduler = &clock;
        return std::make_unique<OrderDetailsViewModel>(std::move(o), orders, wallet, adapters, options);
    }
    reactive::ManualScheduler clock;
    std::shared_ptr<FakeAdapters> adapters = std::make_shared<FakeAdapters>();
    std::shared_ptr<qvbox::Box> orders;
};

TEST_F(OrderDetailsTest, GiftCardOrderIsStoredByItsFirstRefreshThenTheRejectedSessionStopsIt) {
    adapters->giftCards->answers = {QStringLiteral("complete")};
    const auto vm = model(order(1, 0));
    EXPECT_EQ(shown(vm->items.get()),
              (QStringList{"Status|Complete", "gift card", "Order provider|Qova Pay"}));
    ASSERT_EQ(orders->size(), 1u);
    const auto stored = orders->values().front().as<Order>();
    EXPECT_EQ(stored->stateRaw, QStringLiteral("complete"));
    // The service's lookup time is not the order's creation time.
    EXPECT_EQ(stored->createdAt, QDateTime(QDate(2025, 2, 3), QTime(4, 5)));
    EXPECT_EQ(vm->cards().size(), 1u);

    clock.advance(20s); // the service now answers 401
    EXPECT_TRUE(vm->isQovaPaySessionExpired.get());
    EXPECT_FALSE(vm->timerActive());
    clock.advance(100s);
    EXPECT_EQ(adapters->giftCards->lookups, 2);
    EXPECT_EQ(shown(vm->items.get()).first(), QStringLiteral("Status|Complete"));
}

TEST_F(OrderDetailsTest, StoredOrderKeepsItsRecordAndTakesTheNewState) {
    orders->put(std::string("k"), qvbox::Value::object(order(1, 0)));
    adapters->giftCards->answers = {QStringLiteral("refunded")};
    const auto vm = model(order(1, 0));
    ASSERT_EQ(orders->keys(), std::vector<qvbox::Key>{qvbox::Key(std::string("k"))});
    EXPECT_EQ(orders->get(std::string("k"))->as<Order>()->stateRaw, QStringLiteral("refunded"));
    EXPECT_EQ(vm->order.get()->amount, QStringLiteral("20"));
}

TEST_F(OrderDetailsTest, WyreTracksAndOtherOnRampsAreNeverAsked) {
    adapters->wyreAdapter->answers = {QStringLiteral("pending")};
    EXPECT_EQ(shown(model(order(0, 0))->items.get()),
              (QStringList{"Status|Pending", "Order provider|Wyre",
                           "Track|https://dash.sendwyre.com/track/tx%2F9"}));
    const auto other = model(order(0, 1));
    EXPECT_EQ(shown(other->items.get()), (QStringList{"Status|Pending", "Order provider|"}));
    clock.advance(40s);
    EXPECT_EQ(adapters->giftCards->lookups + adapters->wyreAdapter->lookups, 1);
    EXPECT_TRUE(other->timerActive()); // it runs, and does nothing
}

// A stored order of the old on-ramp refreshed through the buy side's adapter against the service's fake:
// the record keeps everything but takes the service's state, and the track row names the transfer.
TEST_F(OrderDetailsTest, AStoredWyreOrderIsRefreshedThroughItsAdapter) {
    test::FakeWyre wyre;
    wyre.orders[QStringLiteral("ord-1")] = {QStringLiteral("tx/9"), QStringLiteral("USD"), QStringLiteral("BTC"),
                                            QStringLiteral("COMPLETE"), QJsonValue(qint64(1700000000000))};
    wyre.destAmounts[QStringLiteral("tx/9")] = "0.0021";
    RampEndpoints endpoints;
    endpoints.wyreApiHost = wyre.url();
    endpoints.wyreTrackHost = QStringLiteral("https://track.test");
    const auto rampAdapters = std::make_shared<RampOrderProviderAdapters>([endpoints] { return endpoints; });
    orders->put(std::string("k"), qvbox::Value::object(order(0, 0)));

    OrderDetailsViewModel::Options options;
    options.scheduler = &clock;
    const auto vm = std::make_unique<OrderDetailsViewModel>(order(0, 0), orders, wallet, rampAdapters, options);
    ASSERT_TRUE(test::waitUntil([&] { return vm->order.get()->stateRaw == QStringLiteral("complete"); }));
    const auto stored = orders->get(std::string("k"))->as<Order>();
    EXPECT_EQ(stored->stateRaw, QStringLiteral("complete"));
    EXPECT_EQ(stored->amount, QStringLiteral("20"));
    EXPECT_EQ(orders->size(), 1u);
    EXPECT_EQ(shown(vm->items.get()),
              (QStringList{"Status|Complete", "Order provider|Wyre", "Track|https://track.test/track/tx%2F9"}));
    EXPECT_EQ(wyre.requests.size(), 2);

    // The transfer is gone now: the refresh fails, is logged, and the stored state stays.
    wyre.destAmounts.clear();
    clock.advance(20s);
    ASSERT_TRUE(test::waitUntil([&] { return wyre.requests.size() == 4; }));
    EXPECT_EQ(orders->get(std::string("k"))->as<Order>()->stateRaw, QStringLiteral("complete"));
    EXPECT_TRUE(vm->timerActive());
}

// ---- payjoin sessions ----

class PayjoinDetailsTest : public test::DetailFixture {
protected:
    void SetUp() override {
        DetailFixture::SetUp();
        open(WalletType::bitcoin);
        boxes->registerAdapter(std::make_shared<const PayjoinSessionAdapter>());
        sessions = boxes->openBox(PayjoinSession::boxName);
    }
    void store(const QString& key, const QString& status, std::optional<QString> error = {},
               std::optional<QString> txId = {}, std::optional<QString> amount = {}) {
        PayjoinSession s;
        s.id = wallet->walletInfo()->id;
        s.status = status;
        s.inProgressSince = QDateTime(QDate(2025, 4, 5), QTime(6, 7));
        s.error = std::move(error);
        s.txId = std::move(txId);
        s.rawAmount = std::move(amount);
        sessions->put(key.toStdString(), qvbox::Value::object(s));
    }
    std::unique_ptr<PayjoinDetailsViewModel> model(const QString& key, std::shared_ptr<TransactionInfo> t,
                                                   bool testnet = false) {
        PayjoinDetailsViewModel::Options options;
        options.testnet = testnet;
        options.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        return std::make_unique<PayjoinDetailsViewModel>(key, std::move(t), sessions, options);
    }
    std::shared_ptr<qvbox::Box> sessions;
    QStringList opened;
};

TEST_F(PayjoinDetailsTest, StatusTextsAndRowsWithAndWithoutTheTransaction) {
    store(QStringLiteral("pj_recv_a"), QStringLiteral("success"), std::nullopt, QStringLiteral("txa"));
    EXPECT_EQ(
        shown(model(QStringLiteral("pj_recv_a"), nullptr)->items.get()),
        (QStringList{"Status: |Awaiting Transaction", "card|Incoming Payjoin|April 5, 2025, 06:07|0.0 BTC"}));
    auto pending = tx(QStringLiteral("txa"), "0.001", TransactionDirection::incoming, 0);
    EXPECT_EQ(shown(model(QStringLiteral("pj_recv_a"), pending)->items.get()).first(),
              QStringLiteral("Status: |Awaiting Transaction"));

    auto mined = tx(QStringLiteral("txa"), "0.001", TransactionDirection::incoming, 3);
    mined->setHeight(900);
    mined->setFee(Money::fromInt(150, wallet->currency()));
    const auto done = model(QStringLiteral("pj_recv_a"), mined, true);
    const QStringList rows = shown(done->items.get());
    EXPECT_EQ(rows.first(), QStringLiteral("Status: |Successful"));
    EXPECT_EQ(rows.mid(2),
              (QStringList{"Transaction ID|txa", "View in Block Explorer|View Transaction on mempool.space",
                           "Date|March 1, 2025, " + mined->date().toLocalTime().toString("HH:mm"),
                           "Confirmations|3", "Height|900", "Fee|0.0000015 BTC"}));
    dynamic_cast<const BlockExplorerListItem&>(*done->items.get()[3]).onTap();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://mempool.space/testnet/tx/txa")});

    store(QStringLiteral("pj_send_b"), QStringLiteral("unrecoverable"), QStringLiteral("receiver vanished"),
          QStringLiteral("txb"), QStringLiteral("250000"));
    EXPECT_EQ(shown(model(QStringLiteral("pj_send_b"), nullptr)->items.get()),
              (QStringList{"Status: |Error", "card|Incoming Payjoin|April 5, 2025, 06:07|0.0025 BTC",
                           "Error|receiver vanished"}));
    store(QStringLiteral("pj_recv_c"), QStringLiteral("inProgress"));
    EXPECT_EQ(shown(model(QStringLiteral("pj_recv_c"), nullptr)->items.get()).first(),
              QStringLiteral("Status: |In Progress"));
}

TEST_F(PayjoinDetailsTest, RebuildsOnChangesOfItsOwnKeyOnly) {
    store(QStringLiteral("pj_recv_a"), QStringLiteral("inProgress"));
    const auto vm = model(QStringLiteral("pj_recv_a"), nullptr);
    const DetailRows before = vm->items.get();
    store(QStringLiteral("pj_recv_other"), QStringLiteral("success"));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(vm->items.get(), before);
    store(QStringLiteral("pj_recv_a"), QStringLiteral("unrecoverable"), QStringLiteral("timeout"));
    ASSERT_TRUE(
        test::waitUntil([&] { return shown(vm->items.get()).first() == QStringLiteral("Status: |Error"); }));
    vm->cancel();
    store(QStringLiteral("pj_recv_a"), QStringLiteral("inProgress"));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(shown(vm->items.get()).first(), QStringLiteral("Status: |Error"));
}

// ---- anonymous-payment invoices ----

// "/anonpay/status/<id>" of the service: a scripted status per call; "down" fails.
class AnonpayService : public test::FakeHttpServer {
public:
    QString status = QStringLiteral("paid");
    int calls = 0;

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        ++calls;
        if (status == QLatin1String("down"))
            respond(500, "text/plain", "down");
        else
            respond(200, "application/json",
                    R"({"Status":")" + status.toUtf8() + R"(","CoinTo":"Monero","Address":"4addr"})");
        (void)request;
    }
};

class AnonpayDetailsTest : public ::testing::Test {
protected:
    static AnonpayInvoiceInfo invoice() {
        AnonpayInvoiceInfo i;
        i.invoiceId = QStringLiteral("inv-7");
        i.status = QStringLiteral("new");
        i.coinTo = QStringLiteral("Monero");
        i.provider = QStringLiteral("Trocador");
        i.clearnetStatusUrl = QStringLiteral("https://trocador.app/anonpay/status/inv-7");
        i.createdAt = QDateTime(QDate(2025, 5, 6), QTime(7, 8));
        return i;
    }
    std::unique_ptr<AnonpayDetailsViewModel> model(AnonpayInvoiceInfo i) {
        AnonpayDetailsViewModel::Options options;
        options.scheduler = &clock;
        options.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        return std::make_unique<AnonpayDetailsViewModel>(api, std::move(i), options);
    }
    AnonpayService service;
    std::shared_ptr<const AnonPayApi> api =
        std::make_shared<AnonPayApi>([this] { return QUrl(service.url() + QStringLiteral("/")); });
    reactive::ManualScheduler clock;
    QStringList opened;
};

TEST_F(AnonpayDetailsTest, CardPairsAndStatusRefreshes) {
    AnonpayInvoiceInfo fiat = invoice();
    fiat.fiatAmount = 25;
    fiat.fiatEquiv = QStringLiteral("USD");
    fiat.amountTo = 0.2;
    service.status = QStringLiteral("down");
    const auto vm = model(fiat);
    EXPECT_EQ(shown(vm->items.get()),
              (QStringList{"Status: |new", "card|inv-7|May 6, 2025, 07:08|→ 25.0 USD", "Provider|Trocador",
                           "Track|https://trocador.app/anonpay/status/inv-7"}));
    ASSERT_TRUE(test::waitUntil([&] { return service.calls == 1; }));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(shown(vm->items.get()).first(), QStringLiteral("Status: |new")); // a failure keeps the rows
    service.status = QStringLiteral("paid");
    clock.advance(20s);
    ASSERT_TRUE(
        test::waitUntil([&] { return shown(vm->items.get()).first() == QStringLiteral("Status: |paid"); }));
    EXPECT_EQ(vm->invoiceInfo().status, QStringLiteral("paid"));
    dynamic_cast<const TrackTradeListItem&>(*vm->items.get()[3]).onTap();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://trocador.app/anonpay/status/inv-7")});
    vm->cancel();
    clock.advance(60s);
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(service.calls, 2);

    AnonpayInvoiceInfo coin = invoice();
    coin.amountTo = 0.5;
    coin.clearnetStatusUrl = QStringLiteral("javascript:alert(1)");
    const auto second = model(coin);
    EXPECT_EQ(shown(second->items.get())[1], QStringLiteral("card|inv-7|May 6, 2025, 07:08|→ 0.5 XMR"));
    EXPECT_FALSE(dynamic_cast<const TrackTradeListItem&>(*second->items.get()[3]).onTap);
}

} // namespace
} // namespace qv
