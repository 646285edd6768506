#pragma once
// The gift-card shop: the vendors of one country in a grid that the user searches (a request 500 ms
// after the last keystroke), filters by card kind and pages through by scrolling; the avatar or the
// profile icon leads to the account or to the sign-in. Also the tiles the buy page reuses.

#include "giftcards/qova_pay_cards_list_view_model.h"
#include "ui/classic/giftcards/page_texts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/web_image.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;

namespace qv {

namespace kit {
class Debounce;
class SearchBarWidget;
} // namespace kit

// A vendor's tile: the card's picture (when it has one) beside the title and a two-line subtitle.
class CardItem : public QPushButton {
    Q_OBJECT
public:
    CardItem(const QString& title, const QString& subtitle, std::optional<QString> imageUrl,
             kit::WebImageLoaderPtr loader, std::function<void()> onTap, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // The picture, none when the card has no image address.
    QWidget* image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_title;
    QString m_subtitle;
    QWidget* m_image = nullptr;
    QLabel* m_titleLabel;
    QLabel* m_subtitleLabel;
};

// Stands for a card picture that could not be loaded.
class QovaPayCardImagePlaceholder : public QFrame {
    Q_OBJECT
public:
    explicit QovaPayCardImagePlaceholder(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A full-width link row: the label at the start and a chevron at the end.
class TextIconButton : public QPushButton {
    Q_OBJECT
public:
    TextIconButton(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The search field, the filter button and the country chip in one 32-high row. Every edit restarts a
// 500 ms wait, after which the search action gets the field's text.
class QovaPaySearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFilterButtonName = "qova_pay_filter_button";
    static constexpr const char* kCountryChipName = "qova_pay_country_picker";

    QovaPaySearchBar(const QString& initialText, std::function<void(const QString&)> onSearch,
                     std::function<void()> onFilter, std::function<void()> onCountry,
                     const Country* country, QLineEdit* controller = nullptr, QWidget* parent = nullptr);
    QLineEdit* searchController() const { return m_searchController; }
    void setCountry(const Country* country);
    // The hint of the field shown, as after a language change.
    void setHint(const QString& hint);

private:
    QLineEdit* m_searchController = nullptr;
    QLineEdit* m_shownField = nullptr;
    kit::Debounce* m_debounce;
    std::function<void()> m_onCountry;
    QWidget* m_chip = nullptr;
    QWidget* m_chipHost;
};

// Opens the list of countries over the page; a choice becomes the view model's country. Completes when
// the popup has closed.
QCoro::Task<> showCountryPicker(QPointer<QWidget> context, std::shared_ptr<QovaPayCardsListViewModel> viewModel);
// Opens the card-kind switches over the page; they change the view model at once. Completes when the
// sheet has closed.
QCoro::Task<> showFilterWidget(QPointer<QWidget> context, std::shared_ptr<QovaPayCardsListViewModel> viewModel);

class QovaPayCardsPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kAvatarName = "qova_pay_cards_page_avatar";
    static constexpr const char* kProfileIconName = "qova_pay_cards_page_profile_icon";
    static constexpr const char* kGridName = "qova_pay_cards_page_grid";
    static constexpr const char* kScrollbarName = "qova_pay_shop_tab_scrollbar_key";
    static constexpr const char* kNoCardsName = "qova_pay_cards_page_no_cards";
    static constexpr const char* kLoadingName = "qova_pay_cards_page_loading";
    static constexpr const char* kSearchBarName = "qova_pay_cards_page_search_bar";

    QovaPayCardsPage(std::shared_ptr<QovaPayCardsListViewModel> viewModel, kit::WebImageLoaderPtr loader,
                     std::shared_ptr<SettingsStore> settingsStore, QWidget* parent = nullptr);
    ~QovaPayCardsPage() override;

    QovaPayCardsListViewModel& viewModel() const { return *m_viewModel; }
    QScrollArea* gridArea() const { return m_scroll; }
    QList<CardItem*> tiles() const;
    // Columns of the grid as laid out now.
    int columns() const { return m_columns; }

protected:
    QString title() const override;
    QWidget* trailing() override;
    QWidget* body() override;
    QWidget* rootWrapper(QWidget* page) override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTrailing();
    void rebuildGrid();
    void layoutTiles();
    void onTrailingTapped();
    void onSearch(const QString& text);
    void onScrolled(int value);
    static QCoro::Task<> openWelcome(QPointer<QovaPayCardsPage> page);
    static QCoro::Task<> openVendor(QPointer<QovaPayCardsPage> page, QovaPayVendor vendor);
    static QCoro::Task<> changeFilters(QPointer<QovaPayCardsPage> page, bool countryPicker, bool firstVisit);

    std::shared_ptr<QovaPayCardsListViewModel> m_viewModel;
    kit::WebImageLoaderPtr m_loader;
    std::shared_ptr<SettingsStore> m_settingsStore;
    QWidget* m_trailingHost = nullptr;
    bool m_signedInAtRebuild = false;
    QStackedLayout* m_bodyStack = nullptr;
    QStackedLayout* m_tabStack = nullptr;
    QovaPaySearchBar* m_searchBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<QWidget*> m_cells;
    int m_columns = 1;
    PageTexts m_texts;
    reactive::Disposer m_trailingAutorun;
    reactive::Disposer m_bodyAutorun;
    reactive::Disposer m_gridAutorun;
    reactive::Disposer m_countryAutorun;
    reactive::Disposer m_firstVisitReaction;
};

} // namespace qv
