#pragma once
// The followed currencies under the pinned chart: the header with the add and sort buttons, and the grid
// of cards that open a currency's chart sheet or, pressed and held, its menu.

#include "dashboard/charts_bloc.h"
#include "ui/new/home/home_services.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QPushButton;

namespace qv::newui {

class LongPressPopupBuilder;
class ChartText;

class ChartsAssetGridHeader : public QWidget {
    Q_OBJECT
public:
    static QString addKey() { return QStringLiteral("charts_add_asset_button_key"); }
    static QString sortKey() { return QStringLiteral("charts_sort_button_key"); }

    ChartsAssetGridHeader(std::shared_ptr<ChartsBloc> bloc, QWidget* parent = nullptr);
    ~ChartsAssetGridHeader() override;
    QPushButton* addButton() const { return m_add; }
    QPushButton* sortButton() const { return m_sort; }
    // Opens the sort menu as a tap on the sort button does.
    void openSortMenu();
    // Opens the picker over the whole currency table.
    void openPicker();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::shared_ptr<ChartsBloc> m_bloc;
    int m_subscription = 0;
    ChartText* m_title;
    QPushButton* m_add;
    QPushButton* m_sort;
    LongPressPopupBuilder* m_sortMenu;
};

struct ChartsAssetCardData {
    CryptoCurrency::Ptr currency;
    QString priceText;
    QString fiatTicker;
    std::optional<PriceChangeData> change;
    bool pinned = false;
    bool lastCurrency = false;
};

class ChartsAssetCard : public QAbstractButton {
    Q_OBJECT
public:
    static QString keyOf(const CryptoCurrency& currency) {
        return QStringLiteral("charts_asset_card_%1_key").arg(currency.title().toLower());
    }

    // `openSheet` shows the chart sheet and reports whether it closed asking for the pin.
    ChartsAssetCard(ChartsAssetCardData data, std::shared_ptr<ChartsBloc> bloc,
                    std::function<void(ChartsAssetCard*)> openSheet, QWidget* parent = nullptr);
    const ChartsAssetCardData& data() const { return m_data; }
    QString displayedPrice() const;
    // The menu a long press opens; its items are labelled "Favorite" and "Remove".
    class LongPressMenu* makeMenu();
    QString menuFooter() const;

    QSize sizeHint() const override { return {160, 105}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartsAssetCardData m_data;
    std::shared_ptr<ChartsBloc> m_bloc;
};

class ChartsAssetGrid : public QWidget {
    Q_OBJECT
public:
    ChartsAssetGrid(std::shared_ptr<ChartsBloc> bloc, HomeServices services, QWidget* parent = nullptr);
    ~ChartsAssetGrid() override;
    QList<ChartsAssetCard*> cards() const;
    // The builder around each card, which opens its menu.
    LongPressPopupBuilder* holderOf(const ChartsAssetCard* card) const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

private:
    void rebuild(const ChartsState& state);
    void openSheet(ChartsAssetCard* card);

    std::shared_ptr<ChartsBloc> m_bloc;
    HomeServices m_services;
    int m_subscription = 0;
    QGridLayout* m_grid;
    QList<LongPressPopupBuilder*> m_holders;
};

} // namespace qv::newui
