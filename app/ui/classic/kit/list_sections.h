#pragma once
// The settings-style list: a page describes its content as ordered sections of plain items (regular
// row, selector, drop-down, checkbox, toggle, text field), and NewListSections draws them as rounded
// groups of rows. Settings pages hold a few dozen rows at most, and several kinds carry live controls
// (text fields, page views), so each row is a widget of its own.

#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/web_image.h"

#include <QFrame>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QTimer;

namespace qv::kit {

using ViewFactory = std::function<QWidget*(QWidget* parent)>;

struct ListItemRegularRow {
    QString key;
    QString label;
    std::optional<QString> subtitle = std::nullopt;
    std::optional<QString> trailingText = std::nullopt;
    std::optional<QString> labelSuffix = std::nullopt;
    std::optional<QString> leadingIconPath = std::nullopt;
    int leadingIconSize = 24;
    std::optional<QColor> leadingIconColor = std::nullopt;
    // A vector icon drawn in this theme colour instead of its own.
    std::optional<ColorRole> leadingIconRole = std::nullopt;
    // Fetches a leading icon given by a web address; none shows such an icon as failed.
    WebImageLoaderPtr webImageLoader = nullptr;
    std::optional<QString> badgeIconPath = std::nullopt;
    ViewFactory iconErrorView = {};
    std::optional<QString> trailingIconPath = std::nullopt;
    int trailingIconSize = 18;
    ViewFactory trailingView = {};
    ViewFactory bottomView = {};
    bool showArrow = true;
    std::optional<QColor> labelColor = std::nullopt;
    std::optional<QColor> subtitleColor = std::nullopt;
    std::optional<QString> copyText = std::nullopt;
    std::function<void()> onTap = {};
};

struct ListItemSelector {
    QString key;
    QString label;
    QStringList values; // the row shows the first; never empty
    std::function<void()> onTap = {};
};

struct ListItemDropdown {
    QString key;
    QString label;
    std::function<void()> onTap = {};
};

struct ListItemCheckbox {
    QString key;
    QString label;
    bool value = false;
    std::function<void(bool)> onChanged = {};
    std::function<void()> onTap = {};
    std::optional<QString> subtitle = std::nullopt;
    std::optional<QColor> subtitleColor = std::nullopt;
    std::optional<QString> iconPath = std::nullopt;
    bool showChevron = false;
};

struct ListItemToggle {
    QString key;
    QString label;
    bool value = false;
    std::function<void(bool)> onChanged = {};
    std::optional<QString> subtitle = std::nullopt;
    ViewFactory extraView = {};
};

struct ListItemTextField {
    QString key;
    QString label;
    std::function<std::optional<QString>(const QString&)> validator = {};
    std::function<void(const QString&)> onSubmitted = {};
};

using ListItem = std::variant<ListItemRegularRow, ListItemSelector, ListItemDropdown, ListItemCheckbox,
                              ListItemToggle, ListItemTextField>;
QString listItemKey(const ListItem& item);

// The group shape every row shares: radius 18 at the top of a section's first row and the bottom of
// its last, a divider under every other row, a common background and the two text styles.
class ListItemStyleWrapper : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool isFirstInSection = false;
        bool isLastInSection = false;
        bool hasLeadingIcon = false;
        std::optional<int> height = std::nullopt;
        std::function<void()> onTap = {};
        std::optional<QColor> backgroundColor = std::nullopt;
    };
    explicit ListItemStyleWrapper(Options options, QWidget* parent = nullptr);

    static TextStyle titleStyle();
    static TextStyle secondaryStyle();

    bool isFirstInSection() const { return m_options.isFirstInSection; }
    bool isLastInSection() const { return m_options.isLastInSection; }
    bool hasDivider() const { return !m_options.isLastInSection; }
    // Left and right insets of the divider.
    QPair<int, int> dividerInsets() const;
    void setBackgroundColor(std::optional<QColor> color);
    QColor backgroundColor() const;
    void setOnTap(std::function<void()> onTap) { m_options.onTap = std::move(onTap); }

    // Where the row's own content goes.
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setInteraction(Interaction interaction);

    Options m_options;
    QWidget* m_content;
    Interaction m_interaction = Interaction::normal;
};

class ListItemRegularRowWidget : public ListItemStyleWrapper {
    Q_OBJECT
public:
    ListItemRegularRowWidget(const ListItemRegularRow& item, bool isFirst, bool isLast,
                             QWidget* parent = nullptr);
    static constexpr int kCopiedMs = 1200;
    static constexpr int kFadeMs = 150;
    bool isCopied() const { return m_copied; }
    QString titleText() const;

private:
    void tap();
    // Cross-fades the background to `to`; none: back to the wrapper's own colour.
    void fadeBackground(std::optional<QColor> to);

    ListItemRegularRow m_item;
    QLabel* m_title = nullptr;
    QTimer* m_copiedTimer = nullptr;
    bool m_copied = false;
};

class ListItemSelectorWidget : public ListItemStyleWrapper {
    Q_OBJECT
public:
    ListItemSelectorWidget(const ListItemSelector& item, bool isFirst, bool isLast,
                           QWidget* parent = nullptr);
};

class ListItemDropdownWidget : public ListItemStyleWrapper {
    Q_OBJECT
public:
    ListItemDropdownWidget(const ListItemDropdown& item, bool isFirst, bool isLast,
                           QWidget* parent = nullptr);
};

class ListItemCheckboxWidget : public ListItemStyleWrapper {
    Q_OBJECT
public:
    ListItemCheckboxWidget(const ListItemCheckbox& item, bool isFirst, bool isLast,
                           QWidget* parent = nullptr);
    // The box itself (a tap on it always toggles).
    QWidget* box() const { return m_box; }

private:
    QWidget* m_box;
};

class ListItemToggleWidget : public ListItemStyleWrapper {
    Q_OBJECT
public:
    ListItemToggleWidget(const ListItemToggle& item, bool isFirst, bool isLast, QWidget* parent = nullptr);
    QWidget* toggle() const { return m_switch; }

private:
    QWidget* m_switch;
};

class ListItemTextFieldWidget : public ListItemStyleWrapper {
    Q_OBJECT
public:
    ListItemTextFieldWidget(const ListItemTextField& item, QLineEdit* controller, bool isFirst, bool isLast,
                            QWidget* parent = nullptr);
    // The validator's message for the current text; none when valid or without validator.
    std::optional<QString> validate() const;
    // Validates and shows the message under the field ("list_item_field_error"), the row growing to
    // hold it; a valid text hides it again. True when valid.
    bool showValidation();

private:
    ListItemTextField m_item;
    QLineEdit* m_edit;
    QLabel* m_floatingLabel = nullptr;
    QLabel* m_error = nullptr;
    int m_fixedHeight = 0;
};

class NewListSections : public QWidget {
    Q_OBJECT
public:
    using Sections = QList<QPair<QString, QList<ListItem>>>;

    // textControllers: one editor per text-field item, by its key; the list shows it in the row.
    // tapHandlers replace the tap action of regular and drop-down rows with that key.
    NewListSections(Sections sections, QMap<QString, QLineEdit*> textControllers = {},
                    QMap<QString, std::function<void()>> tapHandlers = {}, bool showSectionTitles = false,
                    QWidget* parent = nullptr);

    // The row of the item with the key (text-field rows are found by their editor's key).
    ListItemStyleWrapper* row(const QString& key) const;

private:
    QWidget* buildSection(const QString& title, const QList<ListItem>& items);
    ListItemStyleWrapper* withSectionFlags(const ListItem& item, int index, int count, QWidget* parent);

    QMap<QString, QLineEdit*> m_textControllers;
    QMap<QString, std::function<void()>> m_tapHandlers;
    bool m_showSectionTitles;
    QMap<QString, ListItemStyleWrapper*> m_rows;
};

} // namespace qv::kit
