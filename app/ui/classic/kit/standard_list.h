#pragma once
// The classic list building blocks of detail and settings pages: a one-section list that inserts its own
// separators and paints its rows through one delegate (so that lists of thousands of rows stay cheap),
// the settings row base, dividers, the recipient-network row and an expandable list.

#include "ui/classic/kit/recipient_network_item.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QListView>
#include <QMargins>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QVBoxLayout;

namespace qv::kit {

// A page widget made on demand, parented to the given widget.
using WidgetFactory = std::function<QWidget*(QWidget* parent)>;

// ---- the rows a SectionStandardList shows ----

// A transparent gap of `height` inside `insets`.
struct StandardListSeparator {
    QMargins insets{24, 0, 0, 0};
    int height = 1;
};

// A separator over a full-width band 40 high in the surface colour.
struct SectionHeaderListRow {};

// Label (callers end it with ":") over its value. A row with `textWidget` or `image` carries widgets of
// its own; every other row is painted.
struct ListRow {
    QString title;
    QString value;
    std::optional<QColor> titleColor = std::nullopt;
    std::optional<QColor> valueColor = std::nullopt;
    WidgetFactory image = {};      // right of the value
    WidgetFactory textWidget = {}; // instead of the value text
    QString key = {};
};

// Title over a pill with the status dot of `status` (else of `value`) and the value.
struct StandardListStatusRow {
    QString title;
    QString value;
    std::optional<QString> status = std::nullopt;
    QString key = {};
};

// The trade card of the trade details page; a tap anywhere calls onTap with the list as context.
struct TradeDetailsStandardListCard {
    QString id;
    std::optional<QString> extraId;
    QString createdAt;
    QString pair;
    std::function<void(QWidget* context)> onTap = {};
    QString key = {};
};

// A row that is a page's own widget (a settings cell, a row with its own controls).
struct StandardListWidgetRow {
    WidgetFactory build;
    QString key = {};
};

using StandardListItem = std::variant<ListRow, StandardListStatusRow, TradeDetailsStandardListCard,
                                      StandardListSeparator, SectionHeaderListRow, StandardListWidgetRow>;

enum class StandardListItemKind { listRow, statusRow, tradeCard, separator, sectionHeader, widgetRow };
StandardListItemKind kindOf(const StandardListItem& item);
QString keyOf(const StandardListItem& item);

// The colour of the status dot for a status text (compared in lower case).
QColor statusDotColor(const QString& status);

// A label in a text style, named for tests.
QLabel* styledLabel(const QString& text, const TextStyle& style, const QString& name, QWidget* parent);

// Painting helpers shared by the kit's list delegates.
namespace listpaint {
// Height of one line of text in a style.
int lineHeight(const TextStyle& style);
void text(QPainter& painter, const QRect& rect, const TextStyle& style, const QString& text,
          int flags = Qt::AlignLeft | Qt::AlignVCenter);
// A chevron of the given size centred in rect, pointing along `direction`.
void chevron(QPainter& painter, const QRectF& rect, const QColor& color, Qt::ArrowType direction);
// A check mark of the given size centred in rect.
void checkMark(QPainter& painter, const QRectF& rect, const QColor& color);
// The square 24 by 24 check box (corners 8): checked with a gradient it is filled from primary to
// primary at 70 %, else framed 2 wide in borderColor; checked boxes carry a 20 check mark.
void squareCheckbox(QPainter& painter, const QRectF& rect, bool checked, bool gradientBackground,
                    const QColor& borderColor, const QColor& checkColor);
} // namespace listpaint

// The shown rows of a list: the kept rows with the separators chosen between them.
class StandardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, KeptIndexRole };

    using QAbstractListModel::QAbstractListModel;

    // Separators go between rows i and i + 1 unless row i is a status row, a trade card, a separator
    // or a header, or row i + 1 is a separator or a header.
    void setRows(QList<StandardListItem> rows);
    const QList<StandardListItem>& keptRows() const { return m_kept; }
    const StandardListItem& shownItem(int row) const { return m_shown[row].item; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The shown row whose item carries the key; invalid when none does.
    QModelIndex indexOfKey(const QString& key) const;

private:
    struct Shown {
        StandardListItem item;
        int kept; // -1 for an inserted separator
    };
    QList<StandardListItem> m_kept;
    QList<Shown> m_shown;
};

// Paints every painted kind of StandardListItem; sizes come from the theme's fonts.
class StandardListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static int heightOf(const StandardListItem& item);
    static void paintItem(QPainter& painter, const QRect& rect, const StandardListItem& item);
};

// A one-section list: at every build it asks rowCount(0) and rowBuilder(0, j), keeps those rows and
// closes the section with a separator (left inset 24, height 1).
class SectionStandardList : public QListView {
    Q_OBJECT
public:
    using RowCount = std::function<int(int section)>;
    using RowBuilder = std::function<StandardListItem(int section, int row)>;

    SectionStandardList(RowCount rowCount, RowBuilder rowBuilder, QWidget* parent = nullptr);

    // Empties the kept rows and fills them again from the two functions.
    void build();
    // The flat row list of the section, closing separator included.
    QList<StandardListItem> transform() const;

    StandardListModel* listModel() const { return m_model; }
    // The widget of a row that carries its own, nullptr for painted rows.
    QWidget* rowWidget(int shownRow) const;

private:
    void attachRowWidgets();

    RowCount m_rowCount;
    RowBuilder m_rowBuilder;
    StandardListModel* m_model;
};

// A line 1 high across the width inside `margin`, outline-variant at half opacity.
class SectionDivider : public QWidget {
    Q_OBJECT
public:
    explicit SectionDivider(QMargins margin = {}, QWidget* parent = nullptr);
    QMargins margin() const { return m_margin; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins m_margin;
};

class HorizontalSectionDivider : public SectionDivider {
    Q_OBJECT
public:
    explicit HorizontalSectionDivider(QMargins insets = {}, QWidget* parent = nullptr)
        : SectionDivider(insets, parent) {}
};

// The standard settings row: leading element, title, trailing element, in a 56-high text button.
// Concrete rows override buildLeading and buildTrailing; the parts are made on first show (or by
// ensureBuilt), because a constructor cannot call the overrides.
class StandardListRow : public QPushButton {
    Q_OBJECT
public:
    explicit StandardListRow(QString title, std::function<void(QWidget* context)> onTap = {},
                             QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    // A new title, as after a language change; the row's own title label shows it.
    void setTitle(const QString& title);
    void ensureBuilt();

    virtual QWidget* buildLeading(QWidget* context);
    virtual QWidget* buildCenter(QWidget* context, bool hasLeading);
    virtual QWidget* buildTrailing(QWidget* context);
    virtual QColor titleColor(QWidget* context) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_title;
    std::function<void(QWidget*)> m_onTap;
    bool m_built = false;
};

// A ListRow as a widget of its own, for pages that place one row outside a list.
class ListRowWidget : public QFrame {
    Q_OBJECT
public:
    explicit ListRowWidget(ListRow row, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value = nullptr;
};

// An expandable tile, collapsed at first, listing its items' texts when open.
class StandardExpandableList : public QFrame {
    Q_OBJECT
public:
    StandardExpandableList(const QString& title, const QStringList& expandableItems,
                           QWidget* parent = nullptr);

    template <class T, class ToText>
    static StandardExpandableList* of(const QString& title, const QList<T>& items, ToText toText,
                                      QWidget* parent = nullptr) {
        QStringList texts;
        for (const T& item : items)
            texts << toText(item);
        return new StandardExpandableList(title, texts, parent);
    }

    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QPushButton* m_header;
    QWidget* m_body;
};

// Network icon, name and optional subtitle, and a chevron; monochrome symbol icons take the primary
// colour.
class RecipientNetworkListRow : public QPushButton {
    Q_OBJECT
public:
    RecipientNetworkListRow(RecipientNetworkItem network, std::optional<QString> iconPath = std::nullopt,
                            std::optional<QString> subtitle = std::nullopt, std::function<void()> onTap = {},
                            QWidget* parent = nullptr);
    // The icon drawn and whether it is tinted.
    QString shownIconPath() const { return m_iconPath; }
    bool isIconTinted() const { return m_tinted; }

private:
    QString m_iconPath;
    bool m_tinted;
};

} // namespace qv::kit
