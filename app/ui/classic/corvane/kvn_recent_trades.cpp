#include "ui/classic/corvane/kvn_recent_trades.h"

#include "corvane/market/kvn_trade_format.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/ui_utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kColumnWeights[4] = {9, 8, 11, 8};

QLabel* cell(const QString& text, const CorvaneTextStyle& style,
             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    return corvaneLabel(text, style, alignment);
}

// One trade: a row of four columns that opens the trade on a click, Enter or Space.
class TradeRow : public QFrame {
public:
    TradeRow(std::function<void()> open, QWidget* parent) : QFrame(parent), m_open(std::move(open)) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            m_open();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

void weigh(QGridLayout* grid) {
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, kColumnWeights[c]);
}

} // namespace

KvnRecentTrades::KvnRecentTrades(std::function<void()> onRetry, UrlOpener open, QWidget* parent, Clock clock)
    : QWidget(parent), m_onRetry(std::move(onRetry)), m_open(std::move(open)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    setObjectName(QStringLiteral("kvn-recent-trades"));
    const CorvaneColors colors = CorvaneColors::current();
    const CorvaneThemeData theme = corvaneTheme(colors.brightness());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new CorvanePanel(false);
    outer->addWidget(panel);
    QVBoxLayout* column = panel->column();
    // The card's inner margin is 16, not the panel's 20.
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    m_title = cell(QString(), theme.titleMedium);
    m_title->setObjectName(QStringLiteral("kvn-trades-title"));
    column->addWidget(m_title);
    column->addWidget(cell(QStringLiteral("KVN / WBNB · PancakeSwap V2"), theme.bodySmall));

    auto* spinner = new kit::BusySpinner(28, kit::ColorRole::primary, nullptr, 3);
    spinner->setObjectName(QStringLiteral("kvn-trades-spinner"));
    spinner->setColor(colors.accent());
    m_spinner = spinner;
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_message = cell(QString(), theme.bodyMedium);
    m_message->setObjectName(QStringLiteral("kvn-trades-message"));
    column->addWidget(m_message);
    m_retry = new QPushButton;
    m_retry->setObjectName(QStringLiteral("kvn-trades-retry"));
    m_retry->setProperty("corvaneKind", QStringLiteral("outlined"));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    m_empty = cell(QString(), theme.bodyMedium);
    m_empty->setObjectName(QStringLiteral("kvn-trades-empty"));
    column->addWidget(m_empty);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("kvn-trades-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The card shows through the table.
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_table = nullptr;
    column->addWidget(m_scroll);
    m_footer = cell(QString(), theme.bodySmall);
    m_footer->setObjectName(QStringLiteral("kvn-trades-footer"));
    column->addWidget(m_footer);
    m_updated = cell(QString(), theme.bodySmall);
    m_updated->setObjectName(QStringLiteral("kvn-trades-updated"));
    column->addWidget(m_updated);
    render();
}

QString KvnRecentTrades::text(const char* english, const char* russian) const {
    return QString::fromUtf8(m_inputs.russian ? russian : english);
}

void KvnRecentTrades::setInputs(const KvnRecentTradesInputs& inputs) {
    m_inputs = inputs;
    render();
}

void KvnRecentTrades::render() {
    m_title->setText(text("Recent trades", "Последние сделки"));
    m_footer->setText(text("GeckoTerminal · Latest 10 trades / 24h", "GeckoTerminal · До 10 сделок за 24 ч"));
    const bool hasTrades = m_inputs.trades && !m_inputs.trades->isEmpty();
    bool spinner = false, message = false, empty = false, table = false;
    if (m_inputs.disabled) {
        message = true;
        m_message->setText(text("Enable market data in settings to see trades.",
                                "Включите рыночные данные в настройках, чтобы видеть сделки."));
    } else if (!hasTrades && m_inputs.loading) {
        spinner = true;
    } else {
        if (m_inputs.failed) {
            message = true;
            m_message->setText(hasTrades ? text("Could not refresh. Showing previously loaded trades.",
                                                "Не удалось обновить. Показаны ранее загруженные сделки.")
                                         : text("Trades are unavailable. Try again.",
                                                "Сделки недоступны. Попробуйте ещё раз."));
        }
        empty = m_inputs.trades && m_inputs.trades->isEmpty();
        m_empty->setText(text("No trades in the last 24 hours.", "За последние 24 часа сделок нет."));
        table = hasTrades;
    }
    m_spinner->setVisible(spinner);
    m_message->setVisible(message);
    m_retry->setVisible(message && !m_inputs.disabled);
    m_retry->setText(text("Retry", "Повторить"));
    m_retry->setEnabled(!m_inputs.loading);
    m_empty->setVisible(empty);
    if (table)
        fillTable(*m_inputs.trades);
    m_scroll->setVisible(table);
    const bool updated = !m_inputs.disabled && m_inputs.updatedAt;
    m_updated->setVisible(updated);
    if (updated)
        m_updated->setText(text("Updated", "Обновлено") + QStringLiteral(": ") +
                           m_inputs.updatedAt->toLocalTime().toString(QStringLiteral("HH:mm")));
}

void KvnRecentTrades::fillTable(const QList<KvnPoolTrade>& trades) {
    const CorvaneColors colors = CorvaneColors::current();
    const CorvaneThemeData theme = corvaneTheme(colors.brightness());
    const bool dark = colors.brightness() == CorvaneColors::Brightness::dark;
    const QColor buy = dark ? QColor(92, 232, 208) : QColor(0, 105, 95);
    const QColor sell = dark ? QColor(241, 132, 145) : QColor(179, 38, 61);
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("kvn-trades-table"));
    table->setMinimumWidth(kMinimumTableWidth);
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    CorvaneTextStyle head = theme.bodySmall;
    head.weight = 600;
    auto* header = new QGridLayout;
    weigh(header);
    header->addWidget(cell(text("Trade", "Сделка"), head), 0, 0);
    header->addWidget(cell(QStringLiteral("USD"), head), 0, 1);
    header->addWidget(cell(text("Price", "Цена"), head), 0, 2);
    header->addWidget(cell(text("Trader", "Трейдер"), head), 0, 3);
    rows->addLayout(header);
    const QDateTime now = m_clock();
    CorvaneTextStyle body = theme.bodyMedium;
    body.size = 12;
    CorvaneTextStyle small = theme.bodySmall;
    small.size = 11;
    for (const KvnPoolTrade& trade : trades) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors.line().name()));
        rows->addWidget(divider);
        QPointer<KvnRecentTrades> self = this;
        auto* row = new TradeRow(
            [self, trade] {
                if (self)
                    self->openTrade(trade);
            },
            table);
        row->setObjectName(QStringLiteral("kvn-trade-") + trade.id);
        row->setToolTip(
            trade.blockTimestamp.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
            QLatin1Char('\n') + trade.trader + QLatin1Char('\n') + trade.txHash);
        row->setAccessibleName((trade.isBuy ? text("Buy", "Покупка") : text("Sell", "Продажа")) +
                               QLatin1Char(' ') + KvnTradeFormat::dollars(trade.volumeUsd, false));
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(0, 2, 0, 2);
        grid->setVerticalSpacing(0);
        weigh(grid);
        CorvaneTextStyle side = body;
        side.weight = 600;
        side.color = trade.isBuy ? buy : sell;
        auto* kind = new QVBoxLayout;
        kind->setSpacing(0);
        QLabel* sideLabel = cell(trade.isBuy ? text("Buy", "Покупка") : text("Sell", "Продажа"), side);
        sideLabel->setObjectName(QStringLiteral("kvn-trade-side"));
        kind->addWidget(sideLabel);
        QLabel* age = cell(KvnTradeFormat::age(trade.blockTimestamp, now, m_inputs.russian), small);
        age->setObjectName(QStringLiteral("kvn-trade-age"));
        kind->addWidget(age);
        grid->addLayout(kind, 0, 0);
        QLabel* usd = cell(KvnTradeFormat::dollars(trade.volumeUsd, false), body);
        usd->setObjectName(QStringLiteral("kvn-trade-usd"));
        grid->addWidget(usd, 0, 1);
        QLabel* price = cell(KvnTradeFormat::dollars(trade.priceUsd, true), body);
        price->setObjectName(QStringLiteral("kvn-trade-price"));
        grid->addWidget(price, 0, 2);
        QLabel* trader = cell(QStringLiteral("…") + trade.trader.right(6), body);
        trader->setObjectName(QStringLiteral("kvn-trade-trader"));
        grid->addWidget(trader, 0, 3);
        for (QLabel* label : row->findChildren<QLabel*>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rows->addWidget(row);
    }
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(table);
    m_scroll->setFixedHeight(table->sizeHint().height() + 14);
    if (old)
        old->deleteLater();
}

void KvnRecentTrades::openTrade(const KvnPoolTrade& trade) {
    bool opened = false;
    try {
        const QUrl url = trade.transactionUrl();
        opened = url.isValid() && m_open && m_open(url);
    } catch (...) {
        opened = false;
    }
    if (!opened && isVisible())
        kit::showBar(this, text("Could not open BscScan.", "Не удалось открыть BscScan."));
}

} // namespace qv
