#include "ui/classic/kit/filter_popups.h"

#include "l10n/texts.h"
#include "settings/choices_list_item.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/theme_provider.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

TextStyle headingStyle() {
    return ThemeX::current()
        .textStyle(TextSlot::titleMedium)
        .withWeight(700)
        .withColor(ThemeX::color(ColorRole::onSurface));
}

QFrame* roundedCard(const QString& name, int radius, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, cssColor(ThemeX::color(ColorRole::surface)))
                            .arg(radius));
    return card;
}

} // namespace

// ---- filter pop-up ----

FilterTile::FilterTile(QWidget* child, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("filter_tile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 6, 24, 6);
    child->setParent(this);
    layout->addWidget(child);
}

FilterCheckbox::FilterCheckbox(const FilterItem& item, QWidget* parent)
    : StandardCheckbox(
          false, item.label(),
          [onChanged = item.onChanged](bool) {
              if (onChanged)
                  onChanged();
          },
          {true, ThemeX::color(ColorRole::outlineVariant), ThemeX::color(ColorRole::onSurface), std::nullopt},
          parent),
      m_caption(item.label()) {
    setObjectName(QStringLiteral("filter_checkbox"));
    setAccessibleName(m_caption);
    m_autorun = reactive::autorun([this, value = item.value] { setValue(value ? value() : false); });
}

FilterWidget::FilterWidget(QWidget* window, FilterSections filterItems)
    : DimmedOverlay(window, false), m_card(roundedCard(QStringLiteral("filter_card"), 24, this)) {
    setObjectName(QStringLiteral("filter_widget"));
    auto* close = new AlertCloseButton({}, this);
    close->setObjectName(QStringLiteral("filter_wrapper_close_button_key"));
    m_close = close;

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);
    QLabel* heading = styledLabel(S::current().filter_by(), headingStyle(), QStringLiteral("filter_heading"), m_card);
    heading->setContentsMargins(24, 0, 24, 0);
    column->addWidget(heading);
    column->addWidget(new HorizontalSectionDivider({}, m_card));

    auto* scroll = new QScrollArea(m_card);
    scroll->setObjectName(QStringLiteral("filter_sections"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* sections = new QWidget;
    auto* list = new QVBoxLayout(sections);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    for (int s = 0; s < filterItems.size(); ++s) {
        if (s > 0)
            list->addWidget(new HorizontalSectionDivider({}, sections));
        QLabel* title = styledLabel(filterItems[s].first, headingStyle(),
                                    QStringLiteral("filter_section_title"), sections);
        title->setContentsMargins(24, 0, 24, 0);
        list->addWidget(title);
        for (const FilterItem& item : filterItems[s].second)
            list->addWidget(new FilterTile(new FilterCheckbox(item), sections));
    }
    scroll->setWidget(sections);
    column->addWidget(scroll, 1);
    setPanel(m_card);
    place();
}

QList<FilterCheckbox*> FilterWidget::checkboxes() const {
    return m_card->findChildren<FilterCheckbox*>();
}

void FilterWidget::place() {
    constexpr int kInsetAround = 24;
    constexpr int kCloseGap = 16;
    const int closeTop = height() - kInsetAround - m_close->height();
    m_close->move((width() - m_close->width()) / 2, closeTop);
    const int maxHeight = std::min(int(height() * 0.7), closeTop - kCloseGap - kInsetAround);
    auto* scroll = m_card->findChild<QScrollArea*>(QStringLiteral("filter_sections"));
    // The list shrinks to its content and scrolls inside the card when it is longer.
    const int chrome = m_card->sizeHint().height() - scroll->sizeHint().height();
    const int content = chrome + (scroll->widget() ? scroll->widget()->sizeHint().height() : 0);
    const int cardHeight = std::max(0, std::min(content, maxHeight));
    m_card->setGeometry(kInsetAround, closeTop - kCloseGap - cardHeight,
                        std::max(0, width() - 2 * kInsetAround), cardHeight);
}

// ---- ordering pop-up ----

QString filterListOrderTypeText(FilterListOrderType type) {
    switch (type) {
    case FilterListOrderType::CreationDate:
        return S::current().creation_date();
    case FilterListOrderType::Alphabetical:
        return S::current().alphabetical();
    case FilterListOrderType::GroupByType:
        return S::current().group_by_type();
    case FilterListOrderType::Custom:
        return S::current().custom_drag();
    }
    return QString();
}

namespace {

// The two-choice row of the list-order modes, over the choices item it is given.
QWidget* orderModeRow(const ChoicesListItem<const ListOrderMode*>& choices, QButtonGroup* group,
                      QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("order_mode_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(8);
    for (int i = 0; i < choices.items.size(); ++i) {
        const ListOrderMode* mode = choices.items[i];
        auto* button = new QPushButton(
            mode == &ListOrderMode::ascending() ? S::current().ascending() : S::current().descending(), row);
        button->setObjectName(QStringLiteral("order_mode_") + mode->title().toLower());
        button->setCheckable(true);
        button->setChecked(mode == choices.selectedItem);
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 10px; padding: 8px 12px; "
                           "background: %1; color: %2; }"
                           "QPushButton:checked { background: %3; color: %4; }")
                .arg(cssColor(ThemeX::color(ColorRole::surfaceContainer)),
                     cssColor(ThemeX::color(ColorRole::onSurface)),
                     cssColor(ThemeX::color(ColorRole::primary)),
                     cssColor(ThemeX::color(ColorRole::onPrimary))));
        group->addButton(button, mode->raw());
        QObject::connect(button, &QPushButton::clicked, row,
                         [choices, mode] { choices.onItemSelected(mode); });
        layout->addWidget(button, 1);
    }
    return row;
}

} // namespace

FilterListWidget::FilterListWidget(QWidget* window, FilterListOrderType initialType, bool initialAscending,
                                   std::function<void(bool, FilterListOrderType)> onClose)
    : PickerWrapperWidget(window, {}, false,
                          [this] {
                              if (m_onClose)
                                  m_onClose(m_ascending, m_type);
                              accept();
                          }),
      m_ascending(initialAscending), m_type(initialType), m_onClose(std::move(onClose)),
      m_modes(new QButtonGroup(this)), m_types(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("filter_list_widget"));
    QFrame* card = roundedCard(QStringLiteral("order_card"), 24, nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);
    QLabel* heading = styledLabel(S::current().order_by(),
                                  ThemeX::current()
                                      .textStyle(TextSlot::titleMedium)
                                      .withSize(16)
                                      .withColor(ThemeX::color(ColorRole::onSurface)),
                                  QStringLiteral("order_heading"), card);
    heading->setContentsMargins(24, 0, 24, 0);
    column->addWidget(heading);

    m_modeDivider = new HorizontalSectionDivider({}, card);
    column->addWidget(m_modeDivider);
    ChoicesListItem<const ListOrderMode*> modes(
        QString(), m_ascending ? &ListOrderMode::ascending() : &ListOrderMode::descending(),
        ListOrderMode::all(),
        [this](const ListOrderMode* mode) { setAscending(mode == &ListOrderMode::ascending()); });
    m_modeRow = orderModeRow(modes, m_modes, card);
    column->addWidget(m_modeRow);
    column->addWidget(new HorizontalSectionDivider({}, card));

    const TextStyle radioStyle = headingStyle().withSize(16).withWeight(700);
    for (FilterListOrderType type : enumValues<FilterListOrderType>()) {
        auto* radio = new QRadioButton(filterListOrderTypeText(type), card);
        radio->setObjectName(QStringLiteral("order_type_") + enumName(type));
        radio->setFont(radioStyle.font());
        radio->setStyleSheet(
            QStringLiteral("QRadioButton { color: %1; padding: 4px 24px; }").arg(cssColor(radioStyle.color)));
        radio->setChecked(type == m_type);
        m_types->addButton(radio, static_cast<int>(type));
        connect(radio, &QRadioButton::clicked, this, [this, type] { setSelectedOrderType(type); });
        column->addWidget(radio);
    }
    addChild(card);
    redraw();
}

void FilterListWidget::setSelectedOrderType(FilterListOrderType type) {
    m_type = type;
    redraw();
}

void FilterListWidget::setAscending(bool ascending) {
    m_ascending = ascending;
    redraw();
}

void FilterListWidget::redraw() {
    const bool custom = m_type == FilterListOrderType::Custom;
    m_modeRow->setVisible(!custom);
    m_modeDivider->setVisible(!custom);
    if (QAbstractButton* b = m_modes->button(m_ascending ? ListOrderMode::ascending().raw()
                                                         : ListOrderMode::descending().raw()))
        b->setChecked(true);
    if (QAbstractButton* b = m_types->button(static_cast<int>(m_type)))
        b->setChecked(true);
}

// ---- drop-down ----

DropdownFilterList::DropdownFilterList(QStringList items, const QString& selectedItem, const QString& caption,
                                       std::function<void(const QString&)> onItemSelected, QWidget* parent)
    : QComboBox(parent), m_items(std::move(items)) {
    setObjectName(QStringLiteral("dropdown_filter_list"));
    for (const QString& item : m_items)
        addItem(caption + QLatin1Char(' ') + item, item);
    setCurrentIndex(static_cast<int>(m_items.indexOf(selectedItem)));
    setFont(ThemeX::current().textStyle(TextSlot::titleMedium).font());
    setStyleSheet(
        QStringLiteral("QComboBox { border: none; background: transparent; color: %1; }"
                       "QComboBox QAbstractItemView { background: %2; color: white; border-radius: 10px; "
                       "font-weight: 600; selection-background-color: %2; }")
            .arg(cssColor(ThemeX::color(ColorRole::onSurface)), cssColor(ThemeX::color(ColorRole::primary))));
    connect(this, &QComboBox::activated, this, [this, onItemSelected = std::move(onItemSelected)](int index) {
        if (onItemSelected && index >= 0 && index < m_items.size())
            onItemSelected(m_items[index]);
    });
}

} // namespace qv::kit
