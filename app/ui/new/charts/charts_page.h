#pragma once
// The followed currencies' prices: the pinned one large with its chart and range selector, the others in
// a grid of cards below; a message alone while the fiat price service is switched off. Built to be one
// of the dashboard's tab pages: each opening sends the store its opening event.

#include "dashboard/charts_bloc.h"
#include "ui/new/home/home_services.h"

#include <QWidget>

#include <memory>

class QScrollArea;
class QStackedLayout;

namespace qv::newui {

class ChartHeader;
class ChartsAssetGrid;
class ChartsAssetGridHeader;
class ChartText;

class ChartsPage : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("charts_page_key"); }
    // A pull further than this from the top refreshes the prices.
    static constexpr int kRefreshPull = 160;

    // The page closes the store when it goes.
    ChartsPage(std::shared_ptr<ChartsBloc> bloc, HomeServices services, QWidget* parent = nullptr);
    ~ChartsPage() override;

    // What the dashboard calls whenever the page becomes the selected tab.
    void onPageOpen();
    // What a pull to refresh does.
    void refresh();

    const std::shared_ptr<ChartsBloc>& bloc() const { return m_bloc; }
    ChartHeader* header() const { return m_header; }
    ChartsAssetGrid* grid() const { return m_grid; }
    ChartsAssetGridHeader* gridHeader() const { return m_gridHeader; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Which of the three faces shows: "initial", "disabled" or "data".
    QString face() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow(const ChartsState& state);
    void retranslate();

    std::shared_ptr<ChartsBloc> m_bloc;
    HomeServices m_services;
    int m_subscription = 0;
    QStackedLayout* m_faces;
    QWidget* m_initial;
    QWidget* m_disabled;
    ChartText* m_unavailable;
    ChartText* m_unavailableText;
    QScrollArea* m_scroll;
    ChartHeader* m_header;
    ChartsAssetGridHeader* m_gridHeader;
    ChartsAssetGrid* m_grid;
    struct Pull {
        bool pressed = false;
        int startY = 0;
        bool fired = false;
    } m_pull;
};

} // namespace qv::newui
