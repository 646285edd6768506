#pragma once
// The dashboard's "KVN" tab: the product token's USD price, its chart, buy and sell, the pool's latest
// trades, sharing the price panel as an image, and the product's entry card. While the tab is selected
// and the application in the foreground it refreshes at once and every 60 s; results loaded under a fiat
// API mode that changed meanwhile, or by a load that a newer one replaced, are dropped.

#include "core/link_opener.h"
#include "ui/classic/corvane/kvn_price_chart.h"
#include "corvane/market/kvn_chart_service.h"
#include "corvane/market/kvn_market_price_service.h"
#include "corvane/market/kvn_market_types.h"

#include <qvreactive/reactive.h>
#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class DashboardViewModel;
class FiatApiMode;
class KvnRecentTrades;

struct KvnMarketPageArguments {
    std::shared_ptr<DashboardViewModel> model;
    // None: the thread's default scheduler.
    reactive::Scheduler* scheduler = nullptr;
    // The page's own services; none: made with the default collaborators where they can be.
    std::shared_ptr<KvnMarketPriceService> priceService;
    std::shared_ptr<KvnChartService> chartService;
    std::function<QCoro::Task<QList<KvnPoolTrade>>(bool torOnly)> fetchTrades;
    // Opens the token swap to buy (true) or sell.
    std::function<void(bool buy)> openSwap;
    // The product's entry card at the end of the tab.
    std::function<QWidget*(QWidget* parent)> makeEntry;
    UrlOpener openUrl;
    // Offers the image; none: the kit's share facility.
    std::function<bool(QWidget* context, QByteArray png, QString fileName)> sharePng;
    // Local and UTC now; none: the system clock.
    std::function<QDateTime()> clock;
};

// A running history load that later callers join.
class KvnHistoryLoad : public QObject {
    Q_OBJECT
public:
    bool over = false;
signals:
    void ended();
};

class KvnMarketPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPeriod{60};

    explicit KvnMarketPage(KvnMarketPageArguments arguments, QWidget* parent = nullptr);
    ~KvnMarketPage() override;

    // Whether the market tab is the dashboard's selected tab.
    void setActive(bool active);
    bool active() const { return m_active.get(); }
    bool timerRunning() const { return bool(m_timer); }

    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshHistory();
    void changeRange(KvnChartRange range);
    bool canShare() const;
    QCoro::Task<void> shareChart();

    // The state the page shows.
    std::optional<double> price() const { return m_price.get(); }
    bool priceFailed() const { return m_priceFailed.get(); }
    const std::optional<QList<KvnPricePoint>>& history() const { return m_history.get(); }
    KvnChartRange range() const { return m_range.get(); }
    bool historyLoading() const { return m_historyLoading.get(); }
    bool historyFailed() const { return m_historyFailed.get(); }
    const std::optional<QList<KvnPoolTrade>>& trades() const { return m_trades.get(); }
    bool tradesFailed() const { return m_tradesFailed.get(); }
    bool refreshing() const { return m_refreshing.get(); }
    bool sharing() const { return m_sharing.get(); }
    KvnPriceChart* chart() const { return m_chart; }
    QWidget* capturedRegion() const { return m_captured; }
    // The share image's file name for a range.
    static QString shareFileName(KvnChartRange range);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChart();
    void start();
    void cancelTimer();
    void tick(std::shared_ptr<bool> alive);
    void onApplicationState(Qt::ApplicationState state);
    void build();
    void render();
    QString text(const char* english, const char* russian) const;
    const FiatApiMode* mode() const;
    bool russian() const;
    QDateTime now() const;
    QCoro::Task<void> fetchHistory(int generation, KvnChartRange range, const FiatApiMode* mode);
    static QCoro::Task<void> join(std::shared_ptr<KvnHistoryLoad> load);
    QCoro::Task<void> runHistory(std::shared_ptr<KvnHistoryLoad> load, int generation, KvnChartRange range,
                                 const FiatApiMode* mode);

    KvnMarketPageArguments m_args;
    reactive::Scheduler* m_scheduler;
    std::shared_ptr<bool> m_timer; // the running period's token; none: no timer
    reactive::Observable<bool> m_active{false};
    reactive::Observable<std::optional<double>> m_price;
    reactive::Observable<bool> m_priceFailed{false};
    const FiatApiMode* m_priceMode = nullptr;
    reactive::Observable<std::optional<QList<KvnPricePoint>>> m_history;
    reactive::Observable<KvnChartRange> m_range{KvnChartRange::day};
    reactive::Observable<bool> m_historyLoading{false};
    reactive::Observable<bool> m_historyFailed{false};
    std::optional<KvnChartRange> m_historyRange;
    const FiatApiMode* m_historyMode = nullptr;
    std::shared_ptr<KvnHistoryLoad> m_pendingHistory;
    KvnChartRange m_pendingRange = KvnChartRange::day;
    const FiatApiMode* m_pendingMode = nullptr;
    int m_historyGeneration = 0;
    reactive::Observable<std::optional<QList<KvnPoolTrade>>> m_trades;
    reactive::Observable<std::optional<QDateTime>> m_tradesUpdatedAt;
    reactive::Observable<bool> m_tradesFailed{false};
    reactive::Observable<bool> m_refreshing{false};
    int m_refreshGeneration = 0;
    reactive::Observable<bool> m_sharing{false};
    // Bumped by every state change that canShare reads but no observable holds.
    reactive::Observable<int> m_version{0};

    QWidget* m_captured = nullptr;
    QToolButton* m_refresh = nullptr;
    QLabel* m_priceLine = nullptr;
    QLabel* m_priceNote = nullptr;
    QPointer<KvnPriceChart> m_chart;
    QPushButton* m_share = nullptr;
    QWidget* m_shareSpinner = nullptr;
    KvnRecentTrades* m_tradesCard = nullptr;
    QLabel* m_priceLabel = nullptr;
    QPushButton* m_buy = nullptr;
    QPushButton* m_sell = nullptr;
    QLabel* m_caption = nullptr;
    bool m_rendered = false;
    reactive::Disposer m_render;
};

} // namespace qv
