#include "ui/classic/details/detail_rows_list.h"
#include "ui/classic/details/invoice_details_page.h"
#include "ui/classic/details/order_details_page.h"
#include "ui/classic/details/payjoin_details_page.h"
#include "ui/classic/details/qova_pay_order_list_card.h"
#include "ui/classic/details/trade_details_page.h"

#include "core/payjoin_session.h"
#include "core_services/service_registry.h"
#include "exchange/anonpay_api.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "dashboard_fixture.h"
#include "kit_test_support.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// Notes what would be fetched and never answers.
class RecordingLoader : public kit::WebImageLoader {
public:
    bool blocked() const override { return false; }
    bool fetch(const QUrl& url, QObject*, std::function<void(std::optional<QByteArray>)>) override {
        fetched << url.toString();
        return true;
    }
    QStringList fetched;
};

// The gift-card service: the answers in turn, then a rejected session.
class GiftCardOrders : public OrderProviderAdapter, public OrderProviderAdapters {
public:
    QString title() const override { return QStringLiteral("Qova Pay"); }
    QString trackUrl() const override { return {}; }
    QCoro::Task<FoundOrder> findOrderById(QString id) override {
        ++lookups;
        if (answers.empty())
            throw QovaPayUnauthorizedException(QStringLiteral("401"));
        FoundOrder found;
        found.order.id = id;
        found.order.stateRaw = answers.front();
        found.order.sourceRaw = 1;
        found.order.createdAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
        found.order.amount = QStringLiteral("25");
        found.cards = {
            OrderCard{QStringLiteral("Store card"), QStringLiteral("assets/images/paste_ios.png")}};
        answers.erase(answers.begin());
        co_return found;
    }
    std::shared_ptr<OrderProviderAdapter> wyre(std::shared_ptr<WalletBase>) override { return nullptr; }
    std::shared_ptr<OrderProviderAdapter> qovaPay(std::shared_ptr<WalletBase>) override {
        return self.lock();
    }
    std::weak_ptr<GiftCardOrders> self;
    int lookups = 0;
    std::vector<QString> answers;
};

class HistoryDetailsPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        wallet = fixture.open(WalletType::bitcoin);
        navigator = new Navigator([this](const RouteSettings& s) { return table.createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/empty"));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    template <class Page> Page* push(Page* page) {
        PageRoute route;
        route.builder = [page](QWidget* parent) {
            page->setParent(parent);
            return page;
        };
        navigator->push(std::move(route));
        page->ensureBuilt();
        QApplication::processEvents();
        return page;
    }
    std::shared_ptr<TradeDetailsViewModel> trade() {
        Trade t;
        t.id = QStringLiteral("trade-1");
        t.providerRaw = ExchangeProviderDescription::xmrto().raw(); // retired: no client
        t.from = walletTypeToCryptoCurrency(WalletType::bitcoin);
        t.to = walletTypeToCryptoCurrency(WalletType::monero);
        t.stateRaw = QStringLiteral("created");
        TradeDetailsViewModel::Options options;
        options.scheduler = &fixture.clock;
        options.save = [](Trade&) {};
        options.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        return std::make_shared<TradeDetailsViewModel>(std::move(t), nullptr, std::move(options));
    }
    std::shared_ptr<OrderDetailsViewModel> order() {
        Order o;
        o.id = QStringLiteral("order-1");
        o.stateRaw = QStringLiteral("created");
        o.createdAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
        o.amount = QStringLiteral("25");
        OrderDetailsViewModel::Options options;
        options.scheduler = &fixture.clock;
        return std::make_shared<OrderDetailsViewModel>(
            std::move(o), fixture.boxes->openBox("Orders", qvcommon::SecureBytes(32, 7)), wallet, nullptr,
            std::move(options));
    }
    static QRect rowRect(details::DetailRowsList* list, int position) {
        return list->visualRect(list->shownIndexOf(position));
    }

    test::DashboardFixture fixture;
    std::shared_ptr<test::StubWallet> wallet;
    QStringList opened;
    ServiceRegistry registry;
    RouteTable table{registry, {test::blankPageRoute(QStringLiteral("/empty"))}};
    QMainWindow window;
    Navigator* navigator = nullptr;
};

TEST_F(HistoryDetailsPagesTest, AnUnsupportedProviderIsSaidAndNeverAsked) {
    const auto vm = trade();
    auto* page = push(new TradeDetailsPage(vm));
    EXPECT_FALSE(vm->timerActive());
    auto* notice = page->findChild<QLabel*>(QStringLiteral("trade_provider_unsupported"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(page->list()->shownIndexOf(0).data(kit::StandardListModel::KindRole).toInt(),
              int(kit::StandardListItemKind::widgetRow));
    EXPECT_FALSE(notice->text().isEmpty());
}

TEST_F(HistoryDetailsPagesTest, TradeRowsCopyWithoutColonAndTheTrackingRowCopiesItsTextOrOpensByItsIcon) {
    const auto vm = trade();
    auto* page = push(new TradeDetailsPage(vm));
    bool tracked = false;
    reactive::runInAction([&] {
        vm->items.set(DetailRows{
            std::make_shared<DetailsListStatusItem>(QStringLiteral("Status"), QStringLiteral("Created")),
            TradeDetailsListCardItem::tradeDetails(QStringLiteral("trade-1"), QStringLiteral("March 1"),
                                                   *walletTypeToCryptoCurrency(WalletType::bitcoin),
                                                   *walletTypeToCryptoCurrency(WalletType::monero),
                                                   std::nullopt, copyWithNotice(QStringLiteral("trade-1"))),
            std::make_shared<StandartListItem>(QStringLiteral("Provider"), QStringLiteral("Swapper")),
            std::make_shared<TrackTradeListItem>(
                QStringLiteral("Track"), QStringLiteral("https://track.example/1"), [&] { tracked = true; }),
        });
    });
    details::DetailRowsList* list = page->list();
    const auto kept = list->listModel()->keptRows();
    EXPECT_EQ(std::get<kit::ListRow>(kept[2]).title, QStringLiteral("Provider"));
    EXPECT_EQ(std::get<kit::TradeDetailsStandardListCard>(kept[1]).pair, QStringLiteral("BTC → XMR"));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, 2).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Swapper"));
    EXPECT_TRUE(waitUntil([] { return test::barShown(QStringLiteral("Copied to Clipboard")); }));

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto* launch = page->findChild<QToolButton*>(QStringLiteral("track_trade_launch"));
    ASSERT_TRUE(launch);
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_TRUE(tracked);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    tracked = false;
    auto* text = page->findChild<QPushButton*>(QStringLiteral("track_trade_link_text"));
    ASSERT_TRUE(text);
    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_FALSE(tracked);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://track.example/1"));

    // The card's own tap: the trade's id.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, 1).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("trade-1"));
}

TEST_F(HistoryDetailsPagesTest, AnExpiredSessionIsSaidAtOnceAndClosingStopsTheRefresh) {
    const auto vm = order();
    reactive::runInAction([&] { vm->isQovaPaySessionExpired.set(true); });
    ASSERT_TRUE(vm->timerActive());
    push(new OrderDetailsPage(vm, nullptr));
    ASSERT_TRUE(waitUntil(
        [] { return test::shownWidget(QStringLiteral("order_session_expired_alert")) != nullptr; }));
    EXPECT_EQ(
        test::englishLeftOnTheAlertOf(test::shownWidget(QStringLiteral("order_session_expired_button"))),
        QStringList()); // open while the language changes
    QTest::mouseClick(test::shownWidget(QStringLiteral("order_session_expired_button")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return !test::shownWidget(QStringLiteral("order_session_expired_alert")); }));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !vm->timerActive(); }));
    // Nothing more is said after the page has gone.
    reactive::runInAction([&] { vm->isQovaPaySessionExpired.set(false); });
    reactive::runInAction([&] { vm->isQovaPaySessionExpired.set(true); });
    QApplication::processEvents();
    EXPECT_FALSE(test::shownWidget(QStringLiteral("order_session_expired_alert")));
}

TEST(QovaPayOrderListCardTest, ImagesOnlyFromAssetsOrHttpsAndLabelsOnOneLine) {
    struct Case {
        std::optional<QString> url;
        bool image;
        QStringList fetched;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, {}},
        {QStringLiteral(""), false, {}},
        {QStringLiteral("http://cards.example/a.png"), false, {}},
        {QStringLiteral("https://cards.example/a.png"), true, {"https://cards.example/a.png"}},
        {QStringLiteral("assets/images/paste_ios.png"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.value_or(QStringLiteral("none")).toStdString());
        auto loader = std::make_shared<RecordingLoader>();
        QovaPayOrderListCardData data;
        data.orderId = QStringLiteral("o1");
        data.pair = QStringLiteral("BTC → USD");
        data.imageUrl = c.url;
        QovaPayOrderListCard card(data, loader);
        EXPECT_EQ(card.hasImage(), c.image);
        EXPECT_EQ(loader->fetched, c.fetched);
        if (c.url && c.url->startsWith(QLatin1String("assets/"))) {
            EXPECT_TRUE(card.imageShown());
        }
    }
    {
        // A picture on the disk named by the answer stays unread.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString onDisk = dir.filePath(QStringLiteral("card.png"));
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(onDisk));
        QovaPayOrderListCardData data;
        data.orderId = QStringLiteral("o1");
        data.imageUrl = onDisk;
        QovaPayOrderListCard card(data, nullptr);
        EXPECT_FALSE(card.imageShown());
    }
    QovaPayOrderListCardData data;
    data.orderId = QString(80, QLatin1Char('7'));
    data.pair = QStringLiteral("BITCOINCASHTOKEN → SOMEVERYLONGFIATNAME");
    QovaPayOrderListCard card(data, nullptr);
    card.resize(360, card.heightForWidth(360));
    EXPECT_EQ(card.height(), (360 - 48) * 9 / 16 + 24);
    const QStringList labels = card.shownLabels();
    ASSERT_EQ(labels.size(), 4);
    EXPECT_TRUE(labels[2].endsWith(QStringLiteral("…"))) << labels[2].toStdString();
    EXPECT_TRUE(labels[3].startsWith(QStringLiteral("Order • 777")));
    EXPECT_TRUE(labels[3].endsWith(QStringLiteral("…")));
}

TEST_F(HistoryDetailsPagesTest, AnInvoiceStopsAskingAndAPayjoinSessionStopsFollowingOnceClosed) {
    AnonpayInvoiceInfo invoice;
    invoice.invoiceId = QStringLiteral("inv-1");
    invoice.status = QStringLiteral("new");
    invoice.createdAt = QDateTime(QDate(2025, 3, 3), QTime(8, 0));
    AnonpayDetailsViewModel::Options invoiceOptions;
    invoiceOptions.scheduler = &fixture.clock;
    const auto api = std::make_shared<AnonPayApi>([] { return QUrl(QStringLiteral("http://127.0.0.1:9")); });
    const auto invoiceVm = std::make_shared<AnonpayDetailsViewModel>(api, invoice, std::move(invoiceOptions));
    push(new AnonpayDetailsPage(invoiceVm));
    EXPECT_TRUE(invoiceVm->timerActive());
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !invoiceVm->timerActive(); }));

    const auto put = [&](const QString& status, std::optional<QString> error) {
        PayjoinSession session;
        session.id = QStringLiteral("w");
        session.status = status;
        session.error = std::move(error);
        session.inProgressSince = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
        fixture.payjoinBox->put(qvbox::Key("pj-1"), qvbox::Value::object(session));
    };
    put(QStringLiteral("inProgress"), std::nullopt);
    const auto payjoinVm =
        std::make_shared<PayjoinDetailsViewModel>(QStringLiteral("pj-1"), nullptr, fixture.payjoinBox);
    auto* page = push(new PayjoinDetailsPage(payjoinVm));
    const auto status = std::get<kit::StandardListStatusRow>(page->list()->listModel()->keptRows().front());
    // The raw word drives the mark on this page.
    EXPECT_EQ(status.status, std::optional<QString>(QStringLiteral("inProgress")));
    const auto rowsBefore = page->list()->rows().size();
    put(QStringLiteral("unrecoverable"), QStringLiteral("The receiver went away"));
    ASSERT_TRUE(waitUntil([&] { return page->list()->rows().size() == rowsBefore + 1; }));
    navigator->pop();
    QApplication::processEvents();
    const DetailRows closed = payjoinVm->items.get();
    put(QStringLiteral("inProgress"), std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(payjoinVm->items.get().size(), closed.size()) << "no update after closing";
}

// An open invoice or payjoin page takes the new language's title on a change.
TEST_F(HistoryDetailsPagesTest, TheInvoiceAndPayjoinTitlesFollowALanguageChange) {
    AnonpayInvoiceInfo invoice;
    invoice.invoiceId = QStringLiteral("inv-1");
    invoice.status = QStringLiteral("new");
    invoice.createdAt = QDateTime(QDate(2025, 3, 3), QTime(8, 0));
    AnonpayDetailsViewModel::Options invoiceOptions;
    invoiceOptions.scheduler = &fixture.clock;
    const auto api = std::make_shared<AnonPayApi>([] { return QUrl(QStringLiteral("http://127.0.0.1:9")); });
    PayjoinSession session;
    session.id = QStringLiteral("w");
    session.status = QStringLiteral("success");
    fixture.payjoinBox->put(qvbox::Key("pj-1"), qvbox::Value::object(session));
    const S& pseudo = l10n::pseudoTable();
    const struct {
        std::function<QWidget*()> open;
        QString title;
    } cases[] = {
        {[&]() -> QWidget* {
             return push(new AnonpayDetailsPage(
                 std::make_shared<AnonpayDetailsViewModel>(api, invoice, std::move(invoiceOptions))));
         },
         pseudo.invoice_details()},
        {[&]() -> QWidget* {
             return push(new PayjoinDetailsPage(
                 std::make_shared<PayjoinDetailsViewModel>(QStringLiteral("pj-1"), nullptr, fixture.payjoinBox)));
         },
         pseudo.payjoin_details()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QWidget* page = c.open();
        l10n::englishLeftAfterALanguageChange(*page);
        auto* title = page->findChild<QLabel*>(QStringLiteral("page_title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), c.title);
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        QApplication::processEvents();
    }
}

TEST_F(HistoryDetailsPagesTest, AGiftCardOrderShowsItsCardAndARejectedSessionIsSaidOnce) {
    using namespace std::chrono_literals;
    auto service = std::make_shared<GiftCardOrders>();
    service->self = service;
    service->answers = {QStringLiteral("complete")};
    Order o;
    o.id = QStringLiteral("gift-1");
    o.sourceRaw = 1;
    o.providerRaw = 0;
    o.stateRaw = QStringLiteral("pending");
    o.createdAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
    o.amount = QStringLiteral("25");
    OrderDetailsViewModel::Options options;
    options.scheduler = &fixture.clock;
    const auto vm = std::make_shared<OrderDetailsViewModel>(
        std::move(o), fixture.boxes->openBox("Orders", qvcommon::SecureBytes(32, 7)), wallet, service,
        std::move(options));
    auto* page = push(new OrderDetailsPage(vm, nullptr));
    QovaPayOrderListCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = page->findChild<QovaPayOrderListCard*>()) != nullptr; }));
    EXPECT_TRUE(card->imageShown());
    const auto alerts = [] {
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* w : top->findChildren<QWidget*>(QStringLiteral("order_session_expired_alert")))
                shown += w->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(alerts(), 0);
    fixture.clock.advance(20s);
    ASSERT_TRUE(waitUntil([&] { return alerts() == 1; }));
    const int asked = service->lookups;
    fixture.clock.advance(60s);
    QApplication::processEvents();
    EXPECT_EQ(service->lookups, asked) << "a rejected session stops the refresh";
    EXPECT_EQ(alerts(), 1);
    navigator->pop();
    fixture.clock.advance(60s);
    EXPECT_EQ(service->lookups, asked);
}

} // namespace
} // namespace qv
