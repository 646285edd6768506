#pragma once
// The market tab's card of the pool's latest trades: side and age, USD volume, price and trader of each;
// a tap opens the trade's transaction on the block explorer. It holds no data: the page passes the
// trades and flags and owns the retry.

#include "core/link_opener.h"
#include "corvane/market/kvn_market_types.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace qv {

struct KvnRecentTradesInputs {
    std::optional<QList<KvnPoolTrade>> trades;
    bool loading = false;
    bool failed = false;
    bool disabled = false;
    std::optional<QDateTime> updatedAt;
    bool russian = false;
};

class KvnRecentTrades : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `open` launches a trade's explorer page; none or false: the card says it could not.
    KvnRecentTrades(std::function<void()> onRetry, UrlOpener open, QWidget* parent = nullptr,
                    Clock clock = {});

    void setInputs(const KvnRecentTradesInputs& inputs);
    // Opens the trade's transaction page, or shows "Could not open BscScan.".
    void openTrade(const KvnPoolTrade& trade);

    static constexpr int kMinimumTableWidth = 310;

private:
    void render();
    QString text(const char* english, const char* russian) const;
    void fillTable(const QList<KvnPoolTrade>& trades);

    std::function<void()> m_onRetry;
    UrlOpener m_open;
    Clock m_clock;
    KvnRecentTradesInputs m_inputs;
    QLabel* m_title;
    QWidget* m_spinner;
    QLabel* m_message;
    QPushButton* m_retry;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_table;
    QLabel* m_footer;
    QLabel* m_updated;
};

} // namespace qv
