#pragma once
// The chart sheet of one followed currency: its large chart and range selector with Buy and Sell (for a
// currency the wallet holds), Swap and Favorite; Favorite closes the sheet asking for the pin.

#include "dashboard/charts_bloc.h"
#include "ui/new/home/home_services.h"

#include <QWidget>

class QHBoxLayout;

#include <functional>
#include <memory>

namespace qv::newui {

class ChartHeader;
class ModalSheet;

class ChartModal : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("chart_modal_key"); }
    static QString closeKey() { return QStringLiteral("chart_modal_close_button_key"); }
    static QString buyKey() { return QStringLiteral("chart_modal_buy_button_key"); }
    static QString sellKey() { return QStringLiteral("chart_modal_sell_button_key"); }
    static QString swapKey() { return QStringLiteral("chart_modal_swap_button_key"); }
    static QString favoriteKey() { return QStringLiteral("chart_modal_favorite_button_key"); }

    // `close` ends the sheet with its result: true asks the opener to pin the currency.
    ChartModal(CryptoCurrency::Ptr currency, bool pinned, std::shared_ptr<ChartsBloc> bloc,
               HomeServices services, std::function<void(bool)> close, QWidget* parent = nullptr);

    // Opens the sheet over the context's window; `onClosed` gets its result once it has closed.
    static ModalSheet* show(QWidget* context, CryptoCurrency::Ptr currency, bool pinned,
                            std::shared_ptr<ChartsBloc> bloc, HomeServices services,
                            std::function<void(bool)> onClosed);

    // The wallet's balance map holds the currency.
    bool canOpenBuySell() const;
    ChartHeader* header() const { return m_header; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The action buttons in the current language, made again on a language change.
    void buildActions();
    void openBuySellPage(bool buy);
    void openSwap();

    CryptoCurrency::Ptr m_currency;
    bool m_pinned;
    std::shared_ptr<ChartsBloc> m_bloc;
    HomeServices m_services;
    std::function<void(bool)> m_close;
    ChartHeader* m_header;
    QHBoxLayout* m_actions;
};

} // namespace qv::newui
