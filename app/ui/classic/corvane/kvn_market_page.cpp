#include "ui/classic/corvane/kvn_market_page.h"

#include "app_core/exception_handler.h"
#include "corvane/market/kvn_trade_format.h"
#include "corvane/market/kvn_trades_service.h"
#include "dashboard/dashboard_view_model.h"
#include "settings/fiat_currency.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/corvane/kvn_price_chart.h"
#include "ui/classic/corvane/kvn_recent_trades.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/pull_to_refresh.h"
#include "ui/classic/kit/share_util.h"
#include "ui/classic/kit/ui_utils.h"

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroSignal>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

QLabel* textLine(const QString& text, const CorvaneTextStyle& style, const QString& key = QString(),
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = corvaneLabel(text, style, alignment);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QPushButton* kindButton(const QString& text, const char* kind, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setProperty("corvaneKind", QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The page's price: none for any failure and for a value that is not a finite positive number.
QCoro::Task<std::optional<double>> priceOf(std::shared_ptr<KvnMarketPriceService> service, bool torOnly) {
    std::optional<double> price;
    try {
        auto asked = service->fetchPrice(&FiatCurrency::deserialize(QStringLiteral("USD")), torOnly);
        const double value = co_await std::move(asked);
        if (std::isfinite(value) && value > 0)
            price = value;
    } catch (...) {
    }
    co_return price;
}

QCoro::Task<std::optional<QList<KvnPricePoint>>> historyOf(std::shared_ptr<KvnChartService> service,
                                                           KvnChartRange range, bool torOnly) {
    std::optional<QList<KvnPricePoint>> result;
    try {
        auto asked = service->fetch(range, torOnly);
        result = co_await std::move(asked);
    } catch (...) {
    }
    co_return result;
}

QCoro::Task<std::optional<QList<KvnPoolTrade>>>
tradesOf(std::function<QCoro::Task<QList<KvnPoolTrade>>(bool)> fetch, bool torOnly) {
    std::optional<QList<KvnPoolTrade>> result;
    try {
        auto asked = fetch(torOnly);
        result = co_await std::move(asked);
    } catch (...) {
    }
    co_return result;
}

// One turn of the event loop: the frame with the sharing look is drawn first.
QCoro::Task<void> nextFrame(QObject* context) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await qCoro(&timer, &QTimer::timeout);
    Q_UNUSED(context);
}

} // namespace

KvnMarketPage::KvnMarketPage(KvnMarketPageArguments arguments, QWidget* parent)
    : QWidget(parent), m_args(std::move(arguments)),
      m_scheduler(m_args.scheduler ? m_args.scheduler : reactive::defaultScheduler()) {
    setObjectName(QStringLiteral("kvn_market_page"));
    if (!m_args.priceService)
        // Only US dollars are asked here, so no rate source is needed.
        m_args.priceService = std::make_shared<KvnMarketPriceService>(nullptr);
    if (!m_args.chartService)
        m_args.chartService = std::make_shared<KvnChartService>();
    if (!m_args.fetchTrades)
        m_args.fetchTrades = [](bool torOnly) { return KvnTradesService().fetch(torOnly); };
    build();
    kit::PullToRefresh::installRefreshKey(this, [this] { ExceptionHandler::runGuarded(refresh()); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &KvnMarketPage::onApplicationState);
    m_render = reactive::autorun([this] { render(); });
}

KvnMarketPage::~KvnMarketPage() {
    // No running load may apply its results.
    ++m_refreshGeneration;
    ++m_historyGeneration;
    cancelTimer();
    m_render.dispose();
}

QString KvnMarketPage::text(const char* english, const char* russian) const {
    return QString::fromUtf8(this->russian() ? russian : english);
}

const FiatApiMode* KvnMarketPage::mode() const {
    const SettingsStore* settings = m_args.model ? m_args.model->settingsStore().get() : nullptr;
    const FiatApiMode* mode = settings ? settings->fiatApiMode.get() : nullptr;
    return mode ? mode : &FiatApiMode::disabled();
}

bool KvnMarketPage::russian() const {
    const SettingsStore* settings = m_args.model ? m_args.model->settingsStore().get() : nullptr;
    return settings && settings->languageCode.get() == QLatin1String("ru");
}

QDateTime KvnMarketPage::now() const {
    return m_args.clock ? m_args.clock() : QDateTime::currentDateTimeUtc();
}

QString KvnMarketPage::shareFileName(KvnChartRange range) {
    return QStringLiteral("corvane-kvn-") + label(range).toLower() + QStringLiteral(".png");
}

// ---- lifecycle ----

void KvnMarketPage::setActive(bool active) {
    const bool became = active && !m_active.get();
    m_active.set(active);
    if (became)
        start();
    if (!active)
        cancelTimer();
}

void KvnMarketPage::onApplicationState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && m_active.get())
        start();
    else
        cancelTimer();
}

void KvnMarketPage::start() {
    cancelTimer();
    ExceptionHandler::runGuarded(refresh());
    m_timer = std::make_shared<bool>(true);
    tick(m_timer);
}

void KvnMarketPage::tick(std::shared_ptr<bool> alive) {
    if (!m_scheduler)
        return;
    QPointer<KvnMarketPage> self = this;
    m_scheduler->schedule(kPeriod, [self, alive] {
        if (!self || !*alive)
            return;
        ExceptionHandler::runGuarded(self->refresh());
        if (self && *alive)
            self->tick(alive);
    });
}

void KvnMarketPage::cancelTimer() {
    if (m_timer)
        *m_timer = false;
    m_timer.reset();
}

// ---- loads ----

QCoro::Task<void> KvnMarketPage::refresh() {
    if (m_refreshing.get() || m_sharing.get())
        co_return;
    const int generation = ++m_refreshGeneration;
    m_refreshing.set(true);
    const FiatApiMode* mode = this->mode();
    QPointer<KvnMarketPage> self = this;
    std::optional<double> price;
    std::optional<QList<KvnPoolTrade>> trades;
    bool tradesFailure = false;
    if (mode != &FiatApiMode::disabled()) {
        const bool torOnly = mode == &FiatApiMode::torOnly();
        // All three run at once; the history load applies its own results.
        auto priceTask = priceOf(m_args.priceService, torOnly);
        auto historyTask = refreshHistory();
        auto tradesTask = tradesOf(m_args.fetchTrades, torOnly);
        price = co_await std::move(priceTask);
        co_await std::move(historyTask);
        trades = co_await std::move(tradesTask);
        tradesFailure = !trades;
    }
    if (!self || generation != m_refreshGeneration)
        co_return;
    reactive::runInAction([&] {
        const bool same = mode != &FiatApiMode::disabled() && this->mode() == mode;
        m_priceFailed.set(same && !price);
        if (!same || mode != m_priceMode)
            m_price.set(std::nullopt);
        if (same && price)
            m_price.set(price);
        m_priceMode = same ? mode : nullptr;
        if (!same) {
            ++m_historyGeneration;
            m_history.set(std::nullopt);
            m_historyLoading.set(false);
            m_historyFailed.set(false);
        }
        m_tradesFailed.set(tradesFailure);
        if (same) {
            if (trades) {
                m_trades.set(trades);
                m_tradesUpdatedAt.set(now());
            }
        } else {
            m_trades.set(std::nullopt);
            m_tradesUpdatedAt.set(std::nullopt);
            m_tradesFailed.set(false);
        }
        m_refreshing.set(false);
        m_version.set(m_version.get() + 1);
    });
}

QCoro::Task<void> KvnMarketPage::join(std::shared_ptr<KvnHistoryLoad> load) {
    if (!load->over)
        co_await qCoro(load.get(), &KvnHistoryLoad::ended);
}

QCoro::Task<void> KvnMarketPage::refreshHistory() {
    const FiatApiMode* mode = this->mode();
    if (m_pendingHistory && m_pendingRange == m_range.get() && m_pendingMode == mode)
        return join(m_pendingHistory);
    const int generation = ++m_historyGeneration;
    auto load = std::make_shared<KvnHistoryLoad>();
    m_pendingRange = m_range.get();
    m_pendingMode = mode;
    m_pendingHistory = load;
    ExceptionHandler::runGuarded(runHistory(load, generation, m_range.get(), mode));
    return join(load);
}

QCoro::Task<void> KvnMarketPage::runHistory(std::shared_ptr<KvnHistoryLoad> load, int generation,
                                            KvnChartRange range, const FiatApiMode* mode) {
    QPointer<KvnMarketPage> self = this;
    try {
        auto fetched = fetchHistory(generation, range, mode);
        co_await std::move(fetched);
    } catch (...) {
    }
    if (self && self->m_pendingHistory == load)
        self->m_pendingHistory.reset();
    load->over = true;
    emit load->ended();
}

QCoro::Task<void> KvnMarketPage::fetchHistory(int generation, KvnChartRange range, const FiatApiMode* mode) {
    const bool disabled = mode == &FiatApiMode::disabled();
    reactive::runInAction([&] {
        // Old candles stay visible only for the same range and mode.
        if (disabled || m_historyRange != range || m_historyMode != mode)
            m_history.set(std::nullopt);
        m_historyFailed.set(false);
        m_historyLoading.set(!disabled);
        m_version.set(m_version.get() + 1);
    });
    if (disabled)
        co_return;
    QPointer<KvnMarketPage> self = this;
    auto asked = historyOf(m_args.chartService, range, mode == &FiatApiMode::torOnly());
    const std::optional<QList<KvnPricePoint>> result = co_await std::move(asked);
    if (!self || generation != m_historyGeneration)
        co_return;
    reactive::runInAction([&] {
        const bool same = this->mode() == mode;
        if (same && result) {
            m_history.set(result);
            m_historyRange = range;
            m_historyMode = mode;
        }
        if (!same)
            m_history.set(std::nullopt);
        m_historyFailed.set(same && !result);
        m_historyLoading.set(false);
        m_version.set(m_version.get() + 1);
    });
}

void KvnMarketPage::changeRange(KvnChartRange range) {
    if (m_sharing.get() || range == m_range.get())
        return;
    m_range.set(range);
    ExceptionHandler::runGuarded(refreshHistory());
}

bool KvnMarketPage::canShare() const {
    m_version.get();
    const FiatApiMode* now = mode();
    return m_active.get() && !m_sharing.get() && !m_refreshing.get() && !m_historyLoading.get() &&
           !m_priceFailed.get() && !m_historyFailed.get() && m_price.get().has_value() && m_history.get() &&
           m_history.get()->size() >= 2 && m_historyRange == m_range.get() &&
           now != &FiatApiMode::disabled() && m_priceMode == now && m_historyMode == now;
}

QCoro::Task<void> KvnMarketPage::shareChart() {
    if (!canShare())
        co_return;
    m_sharing.set(true);
    QPointer<KvnMarketPage> self = this;
    const KvnChartRange range = m_range.get();
    auto frame = nextFrame(this);
    co_await std::move(frame);
    if (!self)
        co_return;
    bool failed = false;
    try {
        if (!m_captured || !m_captured->isVisible())
            throw std::runtime_error("Chart is not ready");
        const qreal ratio = 2.0;
        QImage capture(m_captured->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        capture.setDevicePixelRatio(ratio);
        capture.fill(Qt::transparent);
        m_captured->render(&capture);
        QImage composed(capture.width() + 64, capture.height() + 64, QImage::Format_ARGB32_Premultiplied);
        composed.fill(CorvaneColors::current().background());
        {
            QPainter painter(&composed);
            capture.setDevicePixelRatio(1.0);
            painter.drawImage(QPoint(32, 32), capture);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        composed.save(&buffer, "PNG");
        if (bytes.isEmpty())
            throw std::runtime_error("Could not create chart image");
        if (m_active.get()) {
            if (m_args.sharePng)
                m_args.sharePng(this, bytes, shareFileName(range));
            else
                kit::ShareUtil::sharePng(this, bytes, shareFileName(range));
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        kit::showBar(this, text("Could not share the chart. Please try again.",
                                "Не удалось поделиться графиком. Попробуйте ещё раз."));
    m_sharing.set(false);
}

// ---- layout ----

void KvnMarketPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<KvnMarketPage> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        KvnMarketPage* p = self;
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("kvn_market_scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("corvane_page"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 140);
        column->setSpacing(12);

        // The captured region, on the kit's background so the image carries it.
        auto* captured = new QWidget;
        captured->setObjectName(QStringLiteral("kvn-market-panel"));
        captured->setAutoFillBackground(true);
        QPalette palette = captured->palette();
        palette.setColor(QPalette::Window, theme.colors.background());
        captured->setPalette(palette);
        auto* region = new QVBoxLayout(captured);
        region->setContentsMargins(0, 0, 0, 0);
        region->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        header->addWidget(new CorvaneAssetIcon(CorvaneAsset::corvane, 44));
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        titles->addWidget(
            textLine(QStringLiteral("KVN"), theme.titleLarge, QStringLiteral("kvn-market-title")));
        titles->addWidget(textLine(QStringLiteral("Corvane · BNB Smart Chain"), theme.bodySmall));
        header->addLayout(titles, 1);
        auto* refresh = new QToolButton;
        refresh->setObjectName(QStringLiteral("kvn-market-refresh"));
        refresh->setText(QStringLiteral("⟳"));
        refresh->setCursor(Qt::PointingHandCursor);
        refresh->setFixedSize(40, 40);
        refresh->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; font-size: 22px; border: 1px solid %2; "
                           "border-radius: 20px; background: transparent; }"
                           "QToolButton:disabled { color: %3; }")
                .arg(theme.colors.accent().name(), theme.colors.line().name(), theme.colors.muted().name()));
        refresh->setGraphicsEffect(new QGraphicsOpacityEffect(refresh));
        QObject::connect(refresh, &QToolButton::clicked, p, [self] {
            if (self)
                ExceptionHandler::runGuarded(self->refresh());
        });
        header->addWidget(refresh);
        region->addLayout(header);
        region->addSpacing(8);
        auto* priceLabel = textLine(QString(), theme.bodyMedium, QStringLiteral("kvn-market-price-label"));
        region->addWidget(priceLabel);
        CorvaneTextStyle priceStyle = corvaneHeading(theme.colors, 34);
        priceStyle.color = theme.colors.accent();
        auto* price = textLine(QString(), priceStyle, QStringLiteral("kvn-market-price"));
        region->addWidget(price);
        CorvaneTextStyle noteStyle = theme.bodySmall;
        noteStyle.color = theme.colors.peach();
        auto* note = textLine(QString(), noteStyle, QStringLiteral("kvn-market-price-note"));
        note->setWordWrap(true);
        region->addWidget(note);
        region->addWidget(textLine(QStringLiteral("KVN / WBNB · PancakeSwap V2 · DEX Screener"),
                                   theme.bodySmall, QStringLiteral("kvn-market-source")));
        auto* chart = new KvnPriceChart(
            [self](KvnChartRange range) {
                if (self)
                    self->changeRange(range);
            },
            [self] {
                if (self)
                    ExceptionHandler::runGuarded(self->refreshHistory());
            },
            nullptr, p->m_args.clock);
        region->addWidget(chart);
        column->addWidget(captured);

        auto* share = kindButton(QString(), "outlined", QStringLiteral("kvn-share-chart"));
        auto* shareRow = new QHBoxLayout;
        auto* spinner = new kit::BusySpinner(16, kit::ColorRole::primary, nullptr, 2);
        spinner->setColor(theme.colors.accent());
        shareRow->addWidget(spinner);
        shareRow->addWidget(share, 1);
        column->addLayout(shareRow);
        QObject::connect(share, &QPushButton::clicked, p, [self] {
            if (self)
                ExceptionHandler::runGuarded(self->shareChart());
        });

        auto* trade = new QHBoxLayout;
        trade->setSpacing(12);
        auto* buy = kindButton(QString(), "filled", QStringLiteral("kvn-buy"));
        auto* sell = kindButton(QString(), "outlined", QStringLiteral("kvn-sell"));
        QObject::connect(buy, &QPushButton::clicked, p, [self] {
            if (self && self->m_args.openSwap)
                self->m_args.openSwap(true);
        });
        QObject::connect(sell, &QPushButton::clicked, p, [self] {
            if (self && self->m_args.openSwap)
                self->m_args.openSwap(false);
        });
        trade->addWidget(buy, 1);
        trade->addWidget(sell, 1);
        column->addLayout(trade);
        auto* caption =
            textLine(QString(), theme.bodySmall, QStringLiteral("kvn-swap-caption"), Qt::AlignCenter);
        column->addWidget(caption);

        auto* trades = new KvnRecentTrades(
            [self] {
                if (self)
                    ExceptionHandler::runGuarded(self->refresh());
            },
            p->m_args.openUrl, nullptr, p->m_args.clock);
        column->addWidget(trades);
        if (p->m_args.makeEntry)
            if (QWidget* entry = p->m_args.makeEntry(nullptr))
                column->addWidget(entry);
        column->addStretch(1);
        scroll->setWidget(content);
        // A pull past the top of the list refreshes; while a refresh runs it is ignored.
        kit::PullToRefresh::install(scroll, [self] {
            if (self)
                ExceptionHandler::runGuarded(self->refresh());
        });

        p->m_captured = captured;
        p->m_refresh = refresh;
        p->m_priceLine = price;
        p->m_priceNote = note;
        // A theme change builds the chart again: the style the user chose stays.
        if (p->m_chart)
            chart->setStyle(p->m_chart->style());
        p->m_chart = chart;
        p->m_share = share;
        p->m_shareSpinner = spinner;
        p->m_tradesCard = trades;
        p->m_priceLabel = priceLabel;
        p->m_buy = buy;
        p->m_sell = sell;
        p->m_caption = caption;
        // A rebuild after a theme change shows the state at once (the first build is shown by the autorun).
        if (p->m_rendered)
            p->render();
        return scroll;
    }));
}

void KvnMarketPage::render() {
    const bool ru = russian();
    const FiatApiMode* now = mode();
    const bool disabled = now == &FiatApiMode::disabled();
    const std::optional<double> price = m_price.get();
    const bool refreshing = m_refreshing.get();
    const bool sharing = m_sharing.get();
    const bool share = canShare();
    KvnPriceChartInputs chart;
    chart.points = m_history.get();
    chart.range = m_range.get();
    chart.loading = m_historyLoading.get();
    chart.failed = m_historyFailed.get();
    chart.disabled = disabled;
    chart.russian = ru;
    KvnRecentTradesInputs trades;
    trades.trades = m_trades.get();
    trades.loading = refreshing;
    trades.failed = m_tradesFailed.get();
    trades.disabled = disabled;
    trades.updatedAt = m_tradesUpdatedAt.get();
    trades.russian = ru;
    m_rendered = true;
    reactive::untracked([&] {
        if (!m_chart)
            return;
        m_refresh->setToolTip(text("Refresh market data", "Обновить рыночные данные"));
        m_refresh->setAccessibleName(m_refresh->toolTip());
        m_refresh->setEnabled(!refreshing);
        static_cast<QGraphicsOpacityEffect*>(m_refresh->graphicsEffect())->setOpacity(sharing ? 0 : 1);
        m_priceLabel->setText(text("KVN price", "Цена KVN"));
        m_priceLine->setText(price        ? QStringLiteral("$") + KvnTradeFormat::significant(*price, 6)
                             : refreshing ? QStringLiteral("…")
                                          : text("Unavailable", "Недоступна"));
        m_priceNote->setText(text("Price refresh failed. Showing the last loaded price.",
                                  "Не удалось обновить цену. Показана последняя загруженная цена."));
        m_priceNote->setVisible(m_priceFailed.get() && price);
        m_captured->setAttribute(Qt::WA_TransparentForMouseEvents, sharing);
        m_chart->setInputs(chart);
        m_share->setText(sharing ? text("Preparing image…", "Подготовка картинки…")
                                 : text("Share chart", "Поделиться графиком"));
        m_share->setEnabled(share);
        m_shareSpinner->setVisible(sharing);
        m_buy->setText(text("Buy KVN", "Купить KVN"));
        m_sell->setText(text("Sell KVN", "Продать KVN"));
        m_caption->setText(text("Swap USDT and KVN in your wallet", "Обмен USDT и KVN в вашем кошельке"));
        m_tradesCard->setInputs(trades);
        placeChart();
    });
}

void KvnMarketPage::placeChart() {
    if (!m_chart)
        return;
    // 55 % of the window's height, held between 420 and 620.
    const int height = window() ? window()->height() : this->height();
    m_chart->setFixedHeight(std::clamp(int(height * 0.55), 420, 620));
}

void KvnMarketPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChart();
}

} // namespace qv
