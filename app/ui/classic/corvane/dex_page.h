#pragma once
// The dashboard's "DEX" tab: the way to every trading page of the product on BNB Smart Chain. It picks a
// market and a trading mode and opens the chosen page through the entry's visit; it holds no chain state
// and reads nothing from the network. The choice lives as long as the tab, and is not saved.

#include "corvane/corvane_page_choice.h"
#include "corvane/dex_market.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace qv {

class DashboardViewModel;
struct CorvaneThemeData;

struct DexPageArguments {
    // Passed unchanged to the entry; its settings give the language.
    std::shared_ptr<DashboardViewModel> model;
    // The entry's `openDexTrade` for the tab as context: the arguments carry `buy` and the page flags.
    std::function<void(QWidget* context, CorvaneOpenArgs args)> openDexTrade;
};

// A tappable list row of the tab: a glyph, a title over a subtitle and a forward chevron.
class DexHubRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Glyph { receipt, drop, tuning };
    DexHubRow(Glyph glyph, const QString& title, const QString& subtitle, const CorvaneThemeData& theme,
              QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QColor m_accent;
};

class DexPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { swap, limit, twap };

    static QString marketKey() { return QStringLiteral("dex-market"); }
    static QString modeKey(Mode mode);
    static QString modeTextKey() { return QStringLiteral("dex-mode-text"); }
    static QString buyKey() { return QStringLiteral("dex-buy"); }
    static QString sellKey() { return QStringLiteral("dex-sell"); }
    static QString wrapKey() { return QStringLiteral("dex-wrap"); }
    static QString ordersKey() { return QStringLiteral("dex-orders"); }
    static QString liquidityKey() { return QStringLiteral("dex-liquidity"); }
    static QString rangeKey() { return QStringLiteral("dex-range"); }
    static QString hintKey() { return QStringLiteral("dex-wbnb-hint"); }
    // The mode's chip text, the same in both languages.
    static QString modeName(Mode mode);

    explicit DexPage(DexPageArguments arguments, QWidget* parent = nullptr);

    DexMarket market() const { return m_market; }
    Mode mode() const { return m_mode; }
    void setMarket(DexMarket market);
    void setMode(Mode mode);
    // The tab's content column (inside its scroll area), whose items are the tab's elements in order.
    QWidget* content() const { return m_content; }

private:
    void build();
    void render();
    bool russian() const;
    QString say(const char* english, const char* russian) const;
    void open(CorvaneOpenArgs args);

    DexPageArguments m_args;
    DexMarket m_market = DexMarket::usdt;
    Mode m_mode = Mode::swap;
    QPointer<QWidget> m_content;
    QPointer<QComboBox> m_marketBox;
    QPointer<QLabel> m_modeText;
    QPointer<QLabel> m_hint;
    QPointer<DexHubRow> m_orders;
    QList<QPointer<QPushButton>> m_chips;
};

} // namespace qv
