#pragma once
// The classic choice dialogs and their frame: the generic picker with search and optional slider, the
// value row over a picker, the checkbox picker, the currency grid picker, the swap-provider button with
// its pop-up, the pop-up frame and the search field. Pickers edit nothing: every choice goes to the
// caller through a function.

#include "core/crypto_currency.h"
#include "dashboard/detail_rows.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/standard_list.h"

#include <qvreactive/reactive.h>

#include <QAbstractListModel>
#include <QFrame>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QScrollBar;
class QSlider;

namespace qv::kit {

class AlertCloseButton;
class BaseTextFormField;

// ---- frame and search field ----

// A modal layer on the alerts' dimmed backdrop that lays out its content again on every resize.
class DimmedOverlay : public ModalOverlay {
    Q_OBJECT
public:
    DimmedOverlay(QWidget* window, bool barrierDismissible) : ModalOverlay(window, barrierDismissible) {
        setBackdropBlur(true);
    }

protected:
    virtual void place() = 0;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Dimmed full-window frame that does not close on outside taps: the children in a centred column and a
// round close button ("picker_wrapper_close_button_key") floating above the bottom.
class PickerWrapperWidget : public DimmedOverlay {
    Q_OBJECT
public:
    PickerWrapperWidget(QWidget* window, QList<QWidget*> children, bool hasTitle = false,
                        std::function<void()> onClose = {});

    // Distance of the close button from the bottom for a screen of `screenHeight` with an on-screen
    // keyboard of `keyboardHeight` (0: none).
    static qreal closeButtonBottom(qreal screenHeight, qreal keyboardHeight, bool hasTitle);
    void setKeyboardHeight(int height);
    AlertCloseButton* closeButton() const { return m_close; }
    // Appends a child to the column.
    void addChild(QWidget* child);

protected:
    void place() override;

private:
    QWidget* m_column;
    AlertCloseButton* m_close;
    bool m_hasTitle;
    int m_keyboardHeight = 0;
};

// The kit's text field with a search icon, "search_bar_widget_key"; its owner listens to the editor.
class SearchBarWidget : public QFrame {
    Q_OBJECT
public:
    explicit SearchBarWidget(const QString& hintText = {}, QWidget* parent = nullptr);
    QLineEdit* searchController() const;
    BaseTextFormField* field() const { return m_field; }

private:
    BaseTextFormField* m_field;
};

// ---- the generic picker ----

// The texts a picker shows, one per shown row, with the row's item position in the caller's list.
class PickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SourceIndexRole = Qt::UserRole + 1, ImageRole };
    using QAbstractListModel::QAbstractListModel;
    void setEntries(QList<int> sourceIndexes, QStringList texts, QStringList images);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The shown row of a caller's item; -1 when it is not shown.
    int rowOfSource(int sourceIndex) const;

private:
    QList<int> m_source;
    QStringList m_texts;
    QStringList m_images;
};

struct PickerOptions {
    int selectedAtIndex = -1;
    std::optional<int> customItemIndex = std::nullopt; // the row that carries a slider
    std::optional<double> maxValue = std::nullopt;
    double sliderValue = 0; // lowered to maxValue when larger
    std::function<void(double)> onSliderChanged = {};
    bool headerEnabled = true;
    bool closeOnItemSelected = true;
    bool isWrapped = true;
    bool isGridView = false;
    bool isSeparated = true;
    bool centered = false;                            // the rows' content centred instead of at the start
    std::optional<QColor> borderColor = std::nullopt; // none: transparent
    QString title = {};
    std::optional<QString> hintText = std::nullopt; // a search field only when given
};

// What a row shows of an item besides its text: a currency has a name, maybe a network tag and an icon
// (or its initials); anything else only its text.
struct PickerItemFacts {
    QString name;
    std::optional<QString> tag;
    bool isCurrency = false;
    std::optional<QString> iconPath;
    // The Lightning Bitcoin currency: "BTC (LN)" in rows, "BTC" with its "LN" badge in the header.
    bool isLightning = false;
};

// The untyped core of Picker: items are known by position; texts, matching and images come as
// functions of that position.
class PickerView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 55;
    static constexpr int kCustomRowHeight = 95;

    struct Source {
        int count = 0;
        // A row's text; the header row's text when headerText is not given.
        std::function<QString(int index, double sliderValue)> text;
        std::function<QString(int index, double sliderValue)> headerText;
        std::function<bool(int index, const QString& search)> matches; // empty: all match
        std::function<QString(int index)> imagePath;                   // empty: no images of the caller
        std::function<PickerItemFacts(int index)> facts;               // empty: the text is the name
        // The position of the first item equal to the one at index; empty: every item is its own.
        std::function<int(int index)> positionOf;
        std::function<void(int index)> onSelected;
    };
    PickerView(Source source, PickerOptions options, QWidget* parent = nullptr);

    PickerModel* model() const { return m_model; }
    SearchBarWidget* searchBar() const { return m_search; }
    // The custom row's slider, when that row is shown.
    QSlider* slider() const { return m_slider; }
    // The text of the current choice's header-form row; hidden when there is none.
    QLabel* selectedItemLabel() const { return m_selected; }
    QScrollBar* scrollBar() const;
    bool showsScrollBar() const;
    // Positions of the items in the list now, in order (the header-form row too when the header is off).
    QList<int> shownIndexes() const;
    // Taps the shown row: a list row chooses its item, the header-form row only closes.
    void chooseRow(int row);
    void setSelectedIndex(int index);
    void setSliderValue(double value);
    double sliderValue() const { return m_options.sliderValue; }
    // The slider's range and value as shown: at least 1, at most maxValue (100 without one).
    double sliderMinimum() const { return 1; }
    double sliderMaximum() const;
    double shownSliderValue() const;

signals:
    // Asks the frame around the picker to close; sent before the choice is reported.
    void closeRequested();

private:
    void filter(const QString& text);
    void rebuild();
    int positionOf(int index) const;
    bool isSelected(int index) const;
    PickerItemFacts factsOf(int index) const;
    QWidget* buildRow(int index, bool headerForm, int rowPosition, QWidget* parent);
    QWidget* buildImage(int index, QWidget* parent) const;
    QSlider* buildSlider(bool enabled, QWidget* parent);

    Source m_source;
    PickerOptions m_options;
    PickerModel* m_model;
    QWidget* m_card = nullptr;
    QWidget* m_header = nullptr;
    QScrollArea* m_area = nullptr;
    QWidget* m_items = nullptr;
    SearchBarWidget* m_search = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_selected = nullptr;
    QList<int> m_filtered;
    QList<int> m_rows; // what each shown row holds
    QList<QWidget*> m_rowWidgets;
};

// A generic choice list of T. The item at selectedAtIndex is shown apart and left out of the list; on
// every change of the search text the list holds the other items that pass matchingCriteria.
template <class T> struct Picker {
    QList<T> items;
    std::function<void(const T&)> onItemSelected;
    PickerOptions options = {};
    std::function<QString(const T&, double sliderValue)> displayItem = {};
    std::function<bool(const T&, const QString&)> matchingCriteria = {};
    std::function<QString(const T&)> imagePath = {};

    static QString textForm(const T& item) {
        if constexpr (std::is_convertible_v<T, QString>)
            return QString(item);
        else if constexpr (requires { item->toString(); })
            return item ? item->toString() : QString();
        else if constexpr (requires { item->title(); })
            return item ? item->title() : QString();
        else
            return item.toString();
    }

    PickerView* build(QWidget* parent = nullptr) const {
        auto list = std::make_shared<QList<T>>(items);
        PickerView::Source s;
        s.count = static_cast<int>(items.size());
        s.text = [list, display = displayItem](int i, double v) {
            const T& item = (*list)[i];
            if (display)
                return display(item, v);
            if constexpr (std::is_convertible_v<T, CryptoCurrency::Ptr>) {
                if (item && item->raw() == currency_raw::btcln)
                    return QStringLiteral("BTC (LN)");
            }
            return textForm(item);
        };
        s.headerText = [list, display = displayItem](int i, double v) {
            return display ? display((*list)[i], v) : textForm((*list)[i]);
        };
        if constexpr (std::is_convertible_v<T, CryptoCurrency::Ptr>) {
            s.facts = [list](int i) {
                const CryptoCurrency::Ptr c = (*list)[i];
                PickerItemFacts f;
                if (!c)
                    return f;
                f.name = c->name();
                f.tag = c->tag();
                f.isCurrency = true;
                f.iconPath = c->iconPath();
                f.isLightning = c->raw() == currency_raw::btcln;
                return f;
            };
        } else if constexpr (requires(const T& t) {
                                 t->fullName();
                                 t->countryCode();
                             }) {
            // Fiat currencies: a name and no tag.
            s.facts = [list](int i) {
                PickerItemFacts f;
                if (const auto& c = (*list)[i]) {
                    f.name = c->fullName();
                    f.isCurrency = true;
                    f.iconPath = c->iconPath();
                }
                return f;
            };
        }
        if constexpr (std::equality_comparable<T>) {
            s.positionOf = [list](int i) { return static_cast<int>(list->indexOf((*list)[i])); };
        }
        if (matchingCriteria)
            s.matches = [list, m = matchingCriteria](int i, const QString& t) { return m((*list)[i], t); };
        if (imagePath)
            s.imagePath = [list, f = imagePath](int i) { return f((*list)[i]); };
        s.onSelected = [list, f = onItemSelected](int i) {
            if (f)
                f((*list)[i]);
        };
        return new PickerView(std::move(s), options, parent);
    }
};

// ---- value row over a picker ----

// "title:" and the current value over a picker of the items; value, selection and slider value are
// taken once and then follow the user's choices.
class StandardPickerList : public QWidget {
    Q_OBJECT
public:
    // Carries the row's identity key when it has one.
    explicit StandardPickerList(StandardPickerListItem item, QWidget* parent = nullptr);

    template <class T>
    static StandardPickerList* of(const QString& title, const QString& value, const QList<T>& items,
                                  int selectedIdx, int customItemIndex, double customValue,
                                  std::optional<double> maxValue,
                                  std::function<QString(const T&, double)> displayItem,
                                  std::function<QString(const T&, double)> onItemSelected,
                                  std::function<QString(double)> onSliderChanged, QWidget* parent = nullptr) {
        auto list = std::make_shared<QList<T>>(items);
        StandardPickerListItem s;
        s.key.reset();
        s.title = title;
        s.value = value;
        s.itemCount = static_cast<int>(items.size());
        s.selectedIdx = selectedIdx;
        s.customItemIndex = customItemIndex;
        s.customValue = customValue;
        s.maxValue = maxValue;
        s.displayItem = [list, displayItem](int i, double v) { return displayItem((*list)[i], v); };
        s.onItemSelected = [list, onItemSelected](int i, double v) { return onItemSelected((*list)[i], v); };
        s.onSliderChanged = std::move(onSliderChanged);
        return new StandardPickerList(std::move(s), parent);
    }

    QString value() const { return m_value; }
    int selectedIdx() const { return m_selectedIdx; }
    double customValue() const { return m_customValue; }
    PickerView* picker() const { return m_picker; }

private:
    StandardPickerListItem m_source;
    QString m_value;
    int m_selectedIdx;
    double m_customValue;
    ListRowWidget* m_row;
    PickerView* m_picker = nullptr;
};

// ---- checkbox picker ----

struct CheckBoxItem {
    QString title;
    bool value = false;
    bool isDisabled = false;
};

class CheckBoxPickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CheckBoxPickerModel(std::shared_ptr<QList<CheckBoxItem>> items, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_items(std::move(items)) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const CheckBoxItem& item(int row) const { return (*m_items)[row]; }
    void flip(int row);

private:
    std::shared_ptr<QList<CheckBoxItem>> m_items;
};

// A titled box of checkbox rows inside a picker frame. It keeps the list it was given and flips the
// items' values in place; every flip goes to onChanged (row, new value).
class CheckBoxPicker : public QWidget {
    Q_OBJECT
public:
    CheckBoxPicker(QList<CheckBoxItem> items, const QString& title, std::function<void(int, bool)> onChanged,
                   QWidget* parent = nullptr);

    const QList<CheckBoxItem>& items() const { return *m_items; }
    QListView* itemsList() const { return m_list; }
    bool hasScrollBar() const;
    // Flips the row's item, as a tap on the row or its box does.
    void toggle(int row);

private:
    std::shared_ptr<QList<CheckBoxItem>> m_items;
    std::function<void(int, bool)> m_onChanged;
    CheckBoxPickerModel* m_model;
    QListView* m_list;
};

// ---- currency picker ----

// The search criterion of the currency picker: the lower-case search text is found in the name, the
// title, the tag or the full name; an empty text matches every currency.
bool currencySearchBySubstring(const CryptoCurrency& currency, const QString& searchText);

class CurrencyPicker : public QWidget {
    Q_OBJECT
public:
    CurrencyPicker(QList<CryptoCurrency::Ptr> items, int selectedAtIndex, const QString& title,
                   const QString& hintText, std::function<void(const CryptoCurrency::Ptr&)> onItemSelected,
                   QWidget* parent = nullptr);
    PickerView* picker() const { return m_picker; }

private:
    PickerView* m_picker;
};

// ---- swap provider button ----

// Stand-in for the swap view model's provider selection until the exchange core exists.
struct SwapProviderOption {
    QString title;
    bool isAvailable = true; // false: blocked in the user's region
    bool operator==(const SwapProviderOption&) const = default;
};
class ProviderSelectionSource {
public:
    virtual ~ProviderSelectionSource() = default;
    reactive::ObservableList<SwapProviderOption> providerList;
    reactive::ObservableList<SwapProviderOption> selectedProviders;
    virtual void addExchangeProvider(const SwapProviderOption& provider) = 0;
    virtual void removeExchangeProvider(const SwapProviderOption& provider) = 0;
    virtual void saveSelectedProviders() = 0;
};

// "Swap" over the selected providers' summary; pressing it opens the provider picker.
class PresentProviderPicker : public QPushButton {
    Q_OBJECT
public:
    explicit PresentProviderPicker(ProviderSelectionSource& exchangeViewModel, QWidget* parent = nullptr);

    QString subtitle() const;
    // Opens the checkbox picker of providers; once it is closed the selection is saved.
    PickerWrapperWidget* presentProviderPicker(QWidget* context);

private:
    ProviderSelectionSource& m_viewModel;
    QLabel* m_subtitle;
    reactive::Disposer m_autorun;
};

} // namespace qv::kit
