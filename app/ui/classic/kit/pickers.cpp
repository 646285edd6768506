#include "ui/classic/kit/pickers.h"

#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/token_image_widget.h"
#include "ui/classic/kit/ui_utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

TextStyle slotStyle(TextSlot slot) {
    return ThemeX::current().textStyle(slot);
}

QColor outlineVariantOrOnBackground() {
    const QColor c = ThemeX::color(ColorRole::outlineVariant);
    return c.isValid() ? c : ThemeX::color(ColorRole::onBackground);
}

// A magnifier in the primary colour.
class SearchIcon : public QWidget {
public:
    explicit SearchIcon(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeX::color(ColorRole::primary), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(4, 4, 11, 11));
        p.drawLine(QPointF(13.5, 13.5), QPointF(19, 19));
    }
};

constexpr int kCheckRowHeight = 55;

class CheckBoxRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool last = index.row() + 1 == index.model()->rowCount();
        return QSize(option.rect.width(), kCheckRowHeight + (last ? 0 : 1));
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const CheckBoxPickerModel*>(index.model());
        const CheckBoxItem& item = model->item(index.row());
        const QRect row(option.rect.left(), option.rect.top(), option.rect.width(), kCheckRowHeight);
        p->fillRect(row, ThemeX::color(ColorRole::surfaceContainer));
        const QRectF box(row.left() + 16, row.center().y() - 11.5, 24, 24);
        listpaint::squareCheckbox(*p, box, item.value, true, ThemeX::color(ColorRole::outlineVariant),
                                  ThemeX::color(ColorRole::onPrimary));
        QColor text = ThemeX::color(ColorRole::onSurface);
        if (item.isDisabled) {
            text = ThemeX::color(ColorRole::onSurfaceVariant);
            text.setAlphaF(0.5);
        }
        listpaint::text(
            *p, QRect(int(box.right()) + 16, row.top(), row.right() - int(box.right()) - 32, row.height()),
            slotStyle(TextSlot::bodyMedium).withWeight(600).withColor(text), item.title);
        if (option.rect.height() > kCheckRowHeight)
            p->fillRect(QRect(row.left(), row.bottom() + 1, row.width(), 1),
                        ThemeX::color(ColorRole::outlineVariant));
    }
};

} // namespace

// ---- frame ----

void DimmedOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor veil = ThemeX::color(ColorRole::surface);
    veil.setAlpha(200);
    p.fillRect(rect(), veil);
}

void DimmedOverlay::resizeEvent(QResizeEvent* event) {
    ModalOverlay::resizeEvent(event);
    place();
}

PickerWrapperWidget::PickerWrapperWidget(QWidget* window, QList<QWidget*> children, bool hasTitle,
                                         std::function<void()> onClose)
    : DimmedOverlay(window, false), m_column(new QWidget(this)),
      m_close(new AlertCloseButton(std::move(onClose), this)), m_hasTitle(hasTitle) {
    setObjectName(QStringLiteral("picker_wrapper"));
    m_close->setObjectName(QStringLiteral("picker_wrapper_close_button_key"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(12);
    for (QWidget* child : children)
        addChild(child);
    setPanel(m_column);
    place();
}

void PickerWrapperWidget::addChild(QWidget* child) {
    child->setParent(m_column);
    m_column->layout()->addWidget(child);
    if (auto* picker = qobject_cast<PickerView*>(child))
        connect(picker, &PickerView::closeRequested, this, &QDialog::accept);
    place();
}

qreal PickerWrapperWidget::closeButtonBottom(qreal screenHeight, qreal keyboardHeight, bool hasTitle) {
    if (keyboardHeight <= 0)
        return 60;
    const qreal visible = screenHeight - keyboardHeight;
    return 60 - (visible / 2 - 0.75 * visible / 2) + (hasTitle ? 16 : 24);
}

void PickerWrapperWidget::setKeyboardHeight(int height) {
    m_keyboardHeight = std::max(0, height);
    place();
}

void PickerWrapperWidget::place() {
    // The keyboard's band keeps the content above it.
    const int area = std::max(0, height() - m_keyboardHeight);
    // Full width up to 400 plus the column's insets; as high as the content wants.
    const int columnWidth = std::min(448, width());
    const int columnHeight =
        std::min(m_column->heightForWidth(columnWidth) > 0 ? m_column->heightForWidth(columnWidth)
                                                           : m_column->sizeHint().height(),
                 area);
    const QSize hint(columnWidth, columnHeight);
    m_column->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (area - hint.height()) / 2), hint));
    const qreal bottom = closeButtonBottom(height(), m_keyboardHeight, m_hasTitle);
    m_close->move((width() - m_close->width()) / 2, int(area - bottom - m_close->height()));
    m_close->raise();
}

// ---- search bar ----

SearchBarWidget::SearchBarWidget(const QString& hintText, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("search_bar"));
    BaseTextFormFieldOptions o;
    o.key = QStringLiteral("search_bar_widget_key");
    o.hintText = hintText.isEmpty() ? S::current().search() : hintText;
    const TextStyle text =
        slotStyle(TextSlot::bodyMedium).withColor(ThemeX::color(ColorRole::onSurfaceVariant));
    o.textStyle = text;
    o.placeholderTextStyle = text;
    o.prefixIcon = new SearchIcon;
    o.contentPadding = QMargins(16, 4, 16, 4);
    m_field = new BaseTextFormField(std::move(o), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
}

QLineEdit* SearchBarWidget::searchController() const {
    return m_field->lineEdit();
}

// ---- generic picker ----

void PickerModel::setEntries(QList<int> sourceIndexes, QStringList texts, QStringList images) {
    beginResetModel();
    m_source = std::move(sourceIndexes);
    m_texts = std::move(texts);
    m_images = std::move(images);
    endResetModel();
}

int PickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_source.size());
}

QVariant PickerModel::data(const QModelIndex& index, int r) const {
    if (!index.isValid() || index.row() >= m_source.size())
        return {};
    switch (r) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_texts[index.row()];
    case SourceIndexRole:
        return m_source[index.row()];
    case ImageRole:
        return m_images.value(index.row());
    case Qt::DecorationRole: {
        const QString path = m_images.value(index.row());
        const QString resource = QStringLiteral(":/") + path;
        if (path.isEmpty() || !QFile::exists(resource))
            return {};
        return QIcon(resource);
    }
    default:
        return {};
    }
}

int PickerModel::rowOfSource(int sourceIndex) const {
    return static_cast<int>(m_source.indexOf(sourceIndex));
}

namespace {

// A tapped row of the picker: the whole row is the tap area.
class PickerRowButton : public QAbstractButton {
public:
    PickerRowButton(int height, QWidget* parent) : QAbstractButton(parent) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return {layout() ? layout()->sizeHint().width() : 100, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ThemeX::color(ColorRole::surface));
        if (isDown() || hasFocus()) {
            QColor veil = ThemeX::color(ColorRole::primary);
            veil.setAlpha(isDown() ? 30 : 16);
            p.fillRect(rect(), veil);
        }
    }
};

// A network tag: 35 by 18, corners 6, the tag in the primary colour at size 7.
QLabel* tagBadge(const QString& tag, QWidget* parent) {
    auto* badge = new QLabel(tag, parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(35, 18);
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; font-size: 7px; }")
            .arg(cssColor(ThemeX::color(ColorRole::surfaceContainerHighest)),
                 cssColor(ThemeX::color(ColorRole::primary))));
    return badge;
}

// The circle of a currency without an icon: its first two characters, upper-cased.
class InitialsIcon : public QWidget {
public:
    InitialsIcon(const QString& name, QWidget* parent) : QWidget(parent), m_text(name.left(2).toUpper()) {
        setFixedSize(20, 20);
        setObjectName(QStringLiteral("picker_item_initials"));
        setProperty("initials", m_text);
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeX::color(ColorRole::surfaceContainer));
        p.drawEllipse(QRectF(rect()));
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(ThemeX::color(ColorRole::onSurface));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The inactive part of the slider's track, by theme.
QColor inactiveTrackColor() {
    const MaterialTheme& theme = ThemeX::currentTheme();
    if (theme.isLight())
        return QColor::fromRgba(0xFFCACAE7);
    if (theme.isBlack())
        return QColor::fromRgba(0xFF2B292B);
    return QColor::fromRgba(0xFF3A4F88);
}

constexpr int kSliderSteps = 100;

} // namespace

PickerView::PickerView(Source source, PickerOptions options, QWidget* parent)
    : QFrame(parent), m_source(std::move(source)), m_options(std::move(options)),
      m_model(new PickerModel(this)) {
    setObjectName(QStringLiteral("picker"));
    if (m_options.maxValue && m_options.sliderValue > *m_options.maxValue)
        m_options.sliderValue = *m_options.maxValue;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!m_options.title.isEmpty()) {
        QLabel* title = styledLabel(m_options.title,
                                    slotStyle(TextSlot::bodyMedium)
                                        .withSize(18)
                                        .withWeight(700)
                                        .withColor(ThemeX::color(ColorRole::onSurface)),
                                    QStringLiteral("picker_title_text_key"), this);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        title->setContentsMargins(24, 0, 24, 0);
        column->addWidget(title);
    }
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("picker_card"));
    m_card->setMaximumWidth(400);
    m_card->setStyleSheet(
        QStringLiteral("QFrame#picker_card { background: %1; border: 1px solid %2; border-radius: 30px; }")
            .arg(cssColor(ThemeX::color(ColorRole::surface)),
                 cssColor(m_options.borderColor.value_or(Qt::transparent))));
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    if (m_options.hintText) {
        m_search = new SearchBarWidget(*m_options.hintText, m_card);
        m_search->setObjectName(QStringLiteral("picker_search_bar_key"));
        auto* searchBox = new QWidget(m_card);
        auto* searchLayout = new QVBoxLayout(searchBox);
        searchLayout->setContentsMargins(16, 16, 16, 16);
        searchLayout->addWidget(m_search);
        cardColumn->addWidget(searchBox);
        auto* divider = new QFrame(m_card);
        divider->setFixedHeight(1);
        divider->setStyleSheet(
            QStringLiteral("background: %1;").arg(cssColor(ThemeX::color(ColorRole::outlineVariant))));
        cardColumn->addWidget(divider);
        connect(m_search->searchController(), &QLineEdit::textChanged, this, &PickerView::filter);
    }
    m_header = new QWidget(m_card);
    m_header->setObjectName(QStringLiteral("picker_header"));
    auto* headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(m_header);
    m_area = new QScrollArea(m_card);
    m_area->setObjectName(m_options.isGridView ? QStringLiteral("picker_items_grid_view_key")
                                               : QStringLiteral("picker_items_list_view_key"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    // Tab goes from row to row (the area scrolls to the focused one): a stop on the area shows nothing.
    m_area->setFocusPolicy(Qt::NoFocus);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->verticalScrollBar()->setObjectName(QStringLiteral("picker_scrollbar_key"));
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    cardColumn->addWidget(m_area, 1);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->addWidget(m_card);
    column->addLayout(cardRow);
    // The list shows every item but the current choice until the search text first changes.
    m_filtered.clear();
    for (int i = 0; i < m_source.count; ++i) {
        if (!isSelected(i))
            m_filtered << i;
    }
    rebuild();
}

int PickerView::positionOf(int index) const {
    return m_source.positionOf ? m_source.positionOf(index) : index;
}

bool PickerView::isSelected(int index) const {
    return m_options.selectedAtIndex != -1 && positionOf(index) == m_options.selectedAtIndex;
}

PickerItemFacts PickerView::factsOf(int index) const {
    if (m_source.facts)
        return m_source.facts(index);
    PickerItemFacts f;
    f.name = m_source.text ? m_source.text(index, m_options.sliderValue) : QString();
    return f;
}

void PickerView::filter(const QString& text) {
    m_filtered.clear();
    for (int i = 0; i < m_source.count; ++i) {
        if (isSelected(i))
            continue;
        if (m_source.matches && !m_source.matches(i, text))
            continue;
        m_filtered << i;
    }
    rebuild();
}

double PickerView::sliderMaximum() const {
    return m_options.maxValue && *m_options.maxValue >= 1 ? *m_options.maxValue : 100;
}

double PickerView::shownSliderValue() const {
    return std::clamp(m_options.sliderValue >= 1 ? m_options.sliderValue : 1.0, 1.0, sliderMaximum());
}

QWidget* PickerView::buildImage(int index, QWidget* parent) const {
    if (m_source.imagePath) {
        const QString path = m_source.imagePath(index);
        if (path.isEmpty())
            return nullptr;
        QovaImageOptions o;
        o.width = 20;
        o.height = 20;
        return new QovaImageWidget(path, o, parent);
    }
    const PickerItemFacts facts = factsOf(index);
    if (!facts.isCurrency)
        return nullptr;
    if (facts.iconPath && !facts.iconPath->isEmpty())
        return new TokenImageWidget(*facts.iconPath, 20, {}, parent);
    return new InitialsIcon(facts.name, parent);
}

QSlider* PickerView::buildSlider(bool enabled, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QStringLiteral("picker_slider"));
    slider->setRange(0, kSliderSteps);
    const double span = sliderMaximum() - sliderMinimum();
    slider->setValue(span > 0 ? int(std::lround((shownSliderValue() - 1) / span * kSliderSteps)) : 0);
    slider->setEnabled(enabled);
    slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                       "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                       "QSlider::handle:horizontal { background: white; width: 18px; margin: -7px 0; "
                       "border-radius: 9px; }")
            .arg(cssColor(inactiveTrackColor()), cssColor(ThemeX::color(ColorRole::primary))));
    connect(slider, &QSlider::valueChanged, this, [this](int step) {
        const double value = sliderMinimum() + (sliderMaximum() - sliderMinimum()) * step / kSliderSteps;
        m_options.sliderValue = value;
        if (m_options.onSliderChanged)
            m_options.onSliderChanged(value);
        // The texts may show the value; the slider itself stays as it is (a rebuild would end the drag).
        const auto& headerText = m_source.headerText ? m_source.headerText : m_source.text;
        for (QLabel* label : findChildren<QLabel*>()) {
            const QVariant index = label->property("pickerRowIndex");
            if (!index.isValid())
                continue;
            const bool header = label->property("pickerHeaderForm").toBool();
            label->setText((header ? headerText : m_source.text)(index.toInt(), value));
        }
    });
    return slider;
}

QWidget* PickerView::buildRow(int index, bool headerForm, int rowPosition, QWidget* parent) {
    const PickerItemFacts facts = factsOf(index);
    const bool custom = m_options.customItemIndex &&
                        *m_options.customItemIndex == (headerForm ? m_options.selectedAtIndex : rowPosition);
    auto* row = new PickerRowButton(custom ? kCustomRowHeight : kRowHeight, parent);
    const QString key = QStringLiteral("picker_items_index_") + facts.name;
    row->setObjectName(headerForm ? key + QStringLiteral("_selected_item_button_key")
                                  : key + QStringLiteral("_button_key"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    if (m_options.centered)
        line->addStretch(1);
    QWidget* image = buildImage(index, row);
    if (image) {
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(image, 0, Qt::AlignVCenter);
        line->addSpacing(12);
    }
    const auto& textOf = headerForm && m_source.headerText ? m_source.headerText : m_source.text;
    const QString text = textOf(index, m_options.sliderValue);
    QLabel* label = headerForm ? styledLabel(text,
                                             slotStyle(TextSlot::bodyMedium)
                                                 .withSize(16)
                                                 .withWeight(700)
                                                 .withColor(ThemeX::color(ColorRole::onSurface)),
                                             key + QStringLiteral("_selected_item_text_key"), row)
                               : styledLabel(text,
                                             slotStyle(TextSlot::bodyMedium)
                                                 .withWeight(600)
                                                 .withColor(ThemeX::color(ColorRole::onSurface)),
                                             key + QStringLiteral("_text_key"), row);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setProperty("pickerRowIndex", index);
    label->setProperty("pickerHeaderForm", headerForm);
    line->addWidget(label, m_options.centered ? 0 : 1);
    // The Lightning currency's rows already say "(LN)"; its header shows the badge.
    if (facts.tag && (headerForm || !facts.isLightning)) {
        QLabel* badge = tagBadge(*facts.tag, row);
        if (!headerForm)
            badge->setObjectName(QStringLiteral("picker_items_index_%1_tag_key").arg(rowPosition));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addSpacing(8);
        line->addWidget(badge, 0, Qt::AlignTop | Qt::AlignHCenter);
    }
    if (m_options.centered)
        line->addStretch(1);
    if (headerForm) {
        auto* check = new QLabel(row);
        QPixmap pm(20, 20);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(ThemeX::color(ColorRole::primary), 2));
            p.drawEllipse(QRectF(1, 1, 18, 18));
            listpaint::checkMark(p, QRectF(4, 4, 12, 12), ThemeX::color(ColorRole::primary));
        }
        check->setPixmap(pm);
        check->setObjectName(QStringLiteral("picker_selected_item_check"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(check, 0, Qt::AlignVCenter);
        m_selected = label;
    }
    auto* lineBox = new QWidget(row);
    lineBox->setLayout(line);
    lineBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (headerForm)
        lineBox->setObjectName(QStringLiteral("picker_selected_item_row_key"));
    column->addStretch(1);
    column->addWidget(lineBox);
    if (custom) {
        column->addStretch(1);
        m_slider = buildSlider(m_options.customItemIndex == m_options.selectedAtIndex, row);
        column->addWidget(m_slider);
    }
    column->addStretch(1);
    row->setAccessibleName(text);
    if (headerForm) {
        connect(row, &QAbstractButton::clicked, this, [this] {
            if (m_options.closeOnItemSelected)
                emit closeRequested();
        });
    } else {
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            if (m_options.closeOnItemSelected)
                emit closeRequested();
            if (m_source.onSelected)
                m_source.onSelected(index);
            // A picker that stays open marks the new choice, after this row's own tap is over.
            if (!m_options.closeOnItemSelected)
                QTimer::singleShot(0, this, [this, index] {
                    if (m_options.selectedAtIndex != index)
                        setSelectedIndex(index);
                });
        });
    }
    return row;
}

void PickerView::rebuild() {
    // What the rows show: without the header, every item in its place (the current choice in its
    // header form); with it, the filtered items under the header row.
    QList<int> rows;
    if (m_options.headerEnabled) {
        rows = m_filtered;
    } else {
        for (int i = 0; i < m_source.count; ++i)
            rows << i;
    }
    m_rows = rows;
    m_rowWidgets.clear();
    m_slider = nullptr;
    m_selected = nullptr;
    delete m_header->layout()->takeAt(0);
    for (QWidget* old : m_header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    const bool hasHeader = m_options.headerEnabled && m_options.selectedAtIndex >= 0 &&
                           m_options.selectedAtIndex < m_source.count;
    if (hasHeader)
        m_header->layout()->addWidget(buildRow(m_options.selectedAtIndex, true, -1, m_header));
    m_header->setVisible(hasHeader);

    auto* items = new QWidget;
    items->setObjectName(QStringLiteral("picker_items"));
    // The outline colour shows between rows and grid cells.
    items->setStyleSheet(QStringLiteral("QWidget#picker_items { background: %1; }")
                             .arg(cssColor(outlineVariantOrOnBackground())));
    items->setAttribute(Qt::WA_StyledBackground);
    QStringList texts;
    QStringList images;
    if (m_options.isGridView) {
        auto* grid = new QGridLayout(items);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        for (int r = 0; r < rows.size(); ++r) {
            const bool headerForm = !m_options.headerEnabled && rows[r] == m_options.selectedAtIndex;
            QWidget* cell = buildRow(rows[r], headerForm, r, items);
            // Cells three times as wide as high.
            cell->setFixedHeight(std::max(40, (std::min(400, width() > 0 ? width() : 400) / 2 - 1) / 3));
            grid->addWidget(cell, r / 2, r % 2);
            m_rowWidgets << cell;
        }
    } else {
        auto* list = new QVBoxLayout(items);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(m_options.isSeparated ? 1 : 0);
        for (int r = 0; r < rows.size(); ++r) {
            const bool headerForm = !m_options.headerEnabled && rows[r] == m_options.selectedAtIndex;
            QWidget* row = buildRow(rows[r], headerForm, r, items);
            list->addWidget(row);
            m_rowWidgets << row;
        }
    }
    for (int r = 0; r < rows.size(); ++r) {
        texts << m_source.text(rows[r], m_options.sliderValue);
        images << (m_source.imagePath ? m_source.imagePath(rows[r]) : QString());
    }
    m_model->setEntries(rows, texts, images);
    if (QWidget* old = m_area->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_area->setWidget(items);
    // A scrollbar from four rows on.
    m_area->setVerticalScrollBarPolicy(rows.size() > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // As tall as the content, at most 65 % of the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int cap = screen ? int(screen->availableGeometry().height() * 0.65) : 600;
    m_area->setFixedHeight(std::min(items->sizeHint().height(), cap));
    if (!m_selected)
        m_selected = new QLabel(m_header);
    m_selected->setVisible(hasHeader || (!m_options.headerEnabled && m_options.selectedAtIndex >= 0));
}

QScrollBar* PickerView::scrollBar() const {
    return m_area->verticalScrollBar();
}

bool PickerView::showsScrollBar() const {
    return m_area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

QList<int> PickerView::shownIndexes() const {
    return m_rows;
}

void PickerView::chooseRow(int row) {
    if (row < 0 || row >= m_rowWidgets.size())
        return;
    const int index = m_rows.value(row);
    const bool headerForm = !m_options.headerEnabled && index == m_options.selectedAtIndex;
    static_cast<QAbstractButton*>(m_rowWidgets[row])->click();
    if (!headerForm && !m_options.closeOnItemSelected && index != m_options.selectedAtIndex)
        setSelectedIndex(index);
}

void PickerView::setSelectedIndex(int index) {
    m_options.selectedAtIndex = index;
    filter(m_search ? m_search->searchController()->text() : QString());
}

void PickerView::setSliderValue(double value) {
    if (m_options.maxValue && value > *m_options.maxValue)
        value = *m_options.maxValue;
    m_options.sliderValue = value;
    if (m_options.onSliderChanged)
        m_options.onSliderChanged(value);
    rebuild();
}

// ---- value row over a picker ----

StandardPickerList::StandardPickerList(StandardPickerListItem source, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_value(m_source.value),
      m_selectedIdx(m_source.selectedIdx), m_customValue(m_source.customValue) {
    setObjectName(m_source.key.value_or(QStringLiteral("standard_picker_list")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_row = new ListRowWidget(ListRow{m_source.title + QLatin1Char(':'), m_value}, this);
    column->addWidget(m_row);

    PickerView::Source s;
    s.count = m_source.itemCount;
    s.text = m_source.displayItem;
    s.onSelected = [this](int i) {
        m_selectedIdx = i;
        if (m_source.onItemSelected)
            m_value = m_source.onItemSelected(i, m_customValue);
        m_row->setValue(m_value);
    };
    PickerOptions o;
    o.selectedAtIndex = m_selectedIdx;
    if (m_source.customItemIndex >= 0)
        o.customItemIndex = m_source.customItemIndex;
    o.maxValue = m_source.maxValue;
    o.sliderValue = m_customValue;
    o.onSliderChanged = [this](double v) {
        m_customValue = v;
        if (m_source.onSliderChanged)
            m_value = m_source.onSliderChanged(v);
        m_row->setValue(m_value);
    };
    o.headerEnabled = false;
    o.closeOnItemSelected = false;
    o.centered = true;
    o.isWrapped = false;
    o.borderColor = outlineVariantOrOnBackground();
    m_picker = new PickerView(std::move(s), std::move(o), this);
    column->addWidget(m_picker, 1);
}

// ---- checkbox picker ----

int CheckBoxPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items->size());
}

QVariant CheckBoxPickerModel::data(const QModelIndex& index, int r) const {
    if (!index.isValid() || index.row() >= m_items->size())
        return {};
    const CheckBoxItem& item = (*m_items)[index.row()];
    if (r == Qt::DisplayRole || r == Qt::AccessibleTextRole)
        return item.title;
    if (r == Qt::CheckStateRole)
        return item.value ? Qt::Checked : Qt::Unchecked;
    return {};
}

void CheckBoxPickerModel::flip(int row) {
    (*m_items)[row].value = !(*m_items)[row].value;
    emit dataChanged(index(row), index(row));
}

CheckBoxPicker::CheckBoxPicker(QList<CheckBoxItem> items, const QString& title,
                               std::function<void(int, bool)> onChanged, QWidget* parent)
    : QWidget(parent), m_items(std::make_shared<QList<CheckBoxItem>>(std::move(items))),
      m_onChanged(std::move(onChanged)), m_model(new CheckBoxPickerModel(m_items, this)),
      m_list(new QListView) {
    setObjectName(QStringLiteral("checkbox_picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!title.isEmpty()) {
        QLabel* heading = styledLabel(title,
                                      slotStyle(TextSlot::bodyMedium)
                                          .withSize(18)
                                          .withWeight(700)
                                          .withColor(ThemeX::color(ColorRole::onSurface)),
                                      QStringLiteral("checkbox_picker_title"), this);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
    }
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("checkbox_picker_box"));
    box->setStyleSheet(QStringLiteral("QFrame#checkbox_picker_box { background: %1; border-radius: 30px; }")
                           .arg(cssColor(ThemeX::color(ColorRole::surfaceContainer))));
    box->setMaximumWidth(400);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 15, 0, 15);
    m_list->setParent(box);
    m_list->setObjectName(QStringLiteral("checkbox_picker_list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CheckBoxRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(m_items->size() <= 3 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Shrinks to its rows, up to 65 % of the screen's height.
    const int rows = static_cast<int>(m_items->size());
    const int content = rows * kCheckRowHeight + std::max(0, rows - 1);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int cap = screen ? int(screen->availableGeometry().height() * 0.65) - 30 : content;
    m_list->setFixedHeight(std::max(0, std::min(content, cap)));
    boxLayout->addWidget(m_list);
    column->addWidget(box);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { toggle(index.row()); });
}

bool CheckBoxPicker::hasScrollBar() const {
    return m_list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void CheckBoxPicker::toggle(int row) {
    if (row < 0 || row >= m_items->size())
        return;
    m_model->flip(row);
    if (m_onChanged)
        m_onChanged(row, (*m_items)[row].value);
}

// ---- currency picker ----

bool currencySearchBySubstring(const CryptoCurrency& currency, const QString& searchText) {
    const QString t = searchText.toLower();
    if (t.isEmpty())
        return true;
    if (currency.name().toLower().contains(t) || currency.toString().toLower().contains(t))
        return true;
    if (currency.tag() && currency.tag()->toLower().contains(t))
        return true;
    return currency.fullName() && currency.fullName()->toLower().contains(t);
}

CurrencyPicker::CurrencyPicker(QList<CryptoCurrency::Ptr> items, int selectedAtIndex, const QString& title,
                               const QString& hintText,
                               std::function<void(const CryptoCurrency::Ptr&)> onItemSelected,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("currency_picker"));
    Picker<CryptoCurrency::Ptr> picker;
    picker.items = std::move(items);
    picker.onItemSelected = std::move(onItemSelected);
    picker.options.selectedAtIndex = selectedAtIndex;
    picker.options.title = title;
    picker.options.hintText = hintText;
    picker.options.isGridView = true;
    // Tokens of one code on several networks differ by their tag, shown under the code.
    picker.displayItem = [](const CryptoCurrency::Ptr& c, double) {
        if (!c)
            return QString();
        return c->tag() ? c->title() + QLatin1Char('\n') + *c->tag() : c->title();
    };
    picker.matchingCriteria = [](const CryptoCurrency::Ptr& c, const QString& t) {
        return c && currencySearchBySubstring(*c, t);
    };
    picker.imagePath = [](const CryptoCurrency::Ptr& c) {
        return c ? c->iconPath().value_or(QString()) : QString();
    };
    m_picker = picker.build(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picker);
}

// ---- swap provider button ----

PresentProviderPicker::PresentProviderPicker(ProviderSelectionSource& exchangeViewModel, QWidget* parent)
    : QPushButton(parent), m_viewModel(exchangeViewModel) {
    setObjectName(QStringLiteral("present_provider_picker"));
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* swap = styledLabel(S::current().swap(),
                               slotStyle(TextSlot::bodyMedium)
                                   .withSize(16)
                                   .withWeight(600)
                                   .withColor(ThemeX::color(ColorRole::onSurface)),
                               QStringLiteral("present_provider_picker_title"), this);
    m_subtitle = styledLabel(QString(),
                             slotStyle(TextSlot::bodySmall)
                                 .withSize(10)
                                 .withWeight(500)
                                 .withColor(ThemeX::color(ColorRole::onSurfaceVariant)),
                             QStringLiteral("present_provider_picker_subtitle"), this);
    swap->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(swap);
    texts->addWidget(m_subtitle);
    row->addLayout(texts);
    auto* arrow = new QLabel(this);
    QPixmap pm(12, 6);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        listpaint::chevron(p, QRectF(0, -3, 12, 12), ThemeX::color(ColorRole::primary), Qt::DownArrow);
    }
    arrow->setPixmap(pm);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    setMinimumSize(row->sizeHint());
    m_autorun = reactive::autorun([this] {
        const auto& selected = m_viewModel.selectedProviders.values();
        if (selected.empty())
            m_subtitle->setText(S::current().choose_one());
        else if (selected.size() == 1)
            m_subtitle->setText(selected.front().title);
        else
            m_subtitle->setText(S::current().automatic());
    });
    connect(this, &QPushButton::clicked, this, [this] { presentProviderPicker(this); });
}

QString PresentProviderPicker::subtitle() const {
    return m_subtitle->text();
}

PickerWrapperWidget* PresentProviderPicker::presentProviderPicker(QWidget* context) {
    const std::vector<SwapProviderOption> providers = m_viewModel.providerList.values();
    QList<CheckBoxItem> items;
    for (const SwapProviderOption& provider : providers)
        items.append(CheckBoxItem{provider.title, m_viewModel.selectedProviders.contains(provider), false});
    auto pickerHolder = std::make_shared<QPointer<QWidget>>();
    auto onChanged = [this, providers, pickerHolder](int index, bool value) {
        if (index < 0 || std::size_t(index) >= providers.size())
            return;
        const SwapProviderOption& provider = providers[std::size_t(index)];
        if (!provider.isAvailable) {
            // The row's mark has flipped, but the selection stays as it was.
            auto alertHolder = std::make_shared<QPointer<QDialog>>();
            showPopUp(
                [alertHolder](QWidget* window) -> QDialog* {
                    // The message has no key in the table and stays English.
                    auto* alert = new AlertWithOneAction(
                        window,
                        [] {
                            return AlertTexts{S::current().error(), tr("The exchange is blocked in your region."), {},
                                              S::current().ok()};
                        },
                        [alertHolder] {
                            if (*alertHolder)
                                (*alertHolder)->reject();
                        },
                        true, QStringLiteral("provider_blocked_ok_button"));
                    alert->setObjectName(QStringLiteral("provider_blocked_alert"));
                    *alertHolder = alert;
                    return alert;
                },
                *pickerHolder);
            return;
        }
        if (value)
            m_viewModel.addExchangeProvider(provider);
        else
            m_viewModel.removeExchangeProvider(provider);
    };
    QDialog* dialog = showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* picker = new CheckBoxPicker(items, S::current().change_exchange_provider(), onChanged);
            *pickerHolder = picker;
            return new PickerWrapperWidget(window, {picker});
        },
        context);
    if (dialog) {
        QPointer<PresentProviderPicker> self(this);
        connect(dialog, &QDialog::finished, this, [self] {
            if (self)
                self->m_viewModel.saveSelectedProviders();
        });
    }
    return qobject_cast<PickerWrapperWidget*>(dialog);
}

} // namespace qv::kit
