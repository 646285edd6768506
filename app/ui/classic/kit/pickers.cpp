#include "ui/classic/kit/pickers.h"

#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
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
    o.hintText = hintText.isEmpty() ? tr("Search") : hintText;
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

PickerView::PickerView(Source source, PickerOptions options, QWidget* parent)
    : QFrame(parent), m_source(std::move(source)), m_options(std::move(options)),
      m_model(new PickerModel(this)), m_list(new QListView(this)) {
    setObjectName(QStringLiteral("picker"));
    if (m_options.maxValue && m_options.sliderValue > *m_options.maxValue)
        m_options.sliderValue = *m_options.maxValue;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (m_options.headerEnabled && !m_options.title.isEmpty()) {
        QLabel* title = styledLabel(
            m_options.title,
            slotStyle(TextSlot::titleMedium).withWeight(700).withColor(ThemeX::color(ColorRole::onSurface)),
            QStringLiteral("picker_title"), this);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        column->addWidget(title);
    }
    if (m_options.hintText) {
        m_search = new SearchBarWidget(*m_options.hintText, this);
        connect(m_search->searchController(), &QLineEdit::textChanged, this, [this](const QString& text) {
            m_searchText = text;
            rebuild();
        });
        column->addWidget(m_search);
    }
    m_selected = styledLabel(
        QString(),
        slotStyle(TextSlot::bodyMedium).withWeight(700).withColor(ThemeX::color(ColorRole::primary)),
        QStringLiteral("picker_selected_item"), this);
    m_selected->setAlignment(m_options.centered ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    column->addWidget(m_selected);

    m_list->setObjectName(QStringLiteral("picker_list"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    if (m_options.isGridView) {
        m_list->setViewMode(QListView::IconMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        m_list->setResizeMode(QListView::Adjust);
        m_list->setMovement(QListView::Static);
        m_list->setGridSize(QSize(96, 72));
        m_list->setIconSize(QSize(32, 32));
    }
    const QColor border = m_options.borderColor.value_or(outlineVariantOrOnBackground());
    m_list->setStyleSheet(
        QStringLiteral("QListView { background: %1; border: 1px solid %2; border-radius: 10px; }"
                       "QListView::item { padding: 12px; color: %3; %4 }")
            .arg(cssColor(ThemeX::color(ColorRole::surfaceContainer)), cssColor(border),
                 cssColor(ThemeX::color(ColorRole::onSurface)),
                 m_options.isSeparated && !m_options.isGridView
                     ? QStringLiteral("border-bottom: 1px solid %1;").arg(cssColor(border))
                     : QString()));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    m_list->setMinimumHeight(m_options.isGridView ? 280 : 160);
    column->addWidget(m_list, 1);

    if (m_options.customItemIndex) {
        m_slider = new QSlider(Qt::Horizontal, this);
        m_slider->setObjectName(QStringLiteral("picker_slider"));
        m_slider->setRange(0, int(std::lround(m_options.maxValue.value_or(100))));
        m_slider->setValue(int(std::lround(m_options.sliderValue)));
        connect(m_slider, &QSlider::valueChanged, this, [this](int v) { setSliderValue(v); });
        column->addWidget(m_slider);
    }
    rebuild();
}

void PickerView::rebuild() {
    QList<int> indexes;
    QStringList texts;
    QStringList images;
    for (int i = 0; i < m_source.count; ++i) {
        if (i == m_options.selectedAtIndex)
            continue;
        if (m_source.matches && !m_source.matches(i, m_searchText))
            continue;
        indexes << i;
        texts << m_source.text(i, m_options.sliderValue);
        images << (m_source.imagePath ? m_source.imagePath(i) : QString());
    }
    m_model->setEntries(std::move(indexes), std::move(texts), std::move(images));
    const bool hasSelected = m_options.selectedAtIndex >= 0 && m_options.selectedAtIndex < m_source.count;
    m_selected->setVisible(hasSelected);
    if (hasSelected)
        m_selected->setText(m_source.text(m_options.selectedAtIndex, m_options.sliderValue));
    if (m_slider)
        m_slider->setVisible(m_options.selectedAtIndex == *m_options.customItemIndex);
}

QList<int> PickerView::shownIndexes() const {
    QList<int> out;
    for (int r = 0; r < m_model->rowCount(); ++r)
        out << m_model->data(m_model->index(r), PickerModel::SourceIndexRole).toInt();
    return out;
}

void PickerView::chooseRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int index = m_model->data(m_model->index(row), PickerModel::SourceIndexRole).toInt();
    if (m_source.onSelected)
        m_source.onSelected(index);
    if (m_options.closeOnItemSelected)
        emit closeRequested();
    else
        setSelectedIndex(index);
}

void PickerView::setSelectedIndex(int index) {
    m_options.selectedAtIndex = index;
    rebuild();
}

void PickerView::setSliderValue(double value) {
    if (m_options.maxValue && value > *m_options.maxValue)
        value = *m_options.maxValue;
    m_options.sliderValue = value;
    if (m_slider && m_slider->value() != int(std::lround(value))) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::lround(value)));
    }
    if (m_options.onSliderChanged)
        m_options.onSliderChanged(value);
    rebuild();
}

// ---- value row over a picker ----

StandardPickerList::StandardPickerList(StandardPickerListSource source, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_value(m_source.value),
      m_selectedIdx(m_source.selectedIdx), m_customValue(m_source.customValue) {
    setObjectName(QStringLiteral("standard_picker_list"));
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

StandardPickerList::StandardPickerList(const StandardPickerListItem& item, QWidget* parent)
    : StandardPickerList(static_cast<const StandardPickerListSource&>(item), parent) {
    setObjectName(QLatin1String(StandardPickerListItem::kKey));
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
    QLabel* swap = styledLabel(tr("Swap"),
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
            m_subtitle->setText(tr("Choose one"));
        else if (selected.size() == 1)
            m_subtitle->setText(selected.front().title);
        else
            m_subtitle->setText(tr("Automatic"));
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
                    auto* alert = new AlertWithOneAction(
                        window, tr("Error"), tr("The exchange is blocked in your region."), tr("OK"),
                        [alertHolder] {
                            if (*alertHolder)
                                (*alertHolder)->reject();
                        },
                        true, QString(), QStringLiteral("provider_blocked_ok_button"));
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
            auto* picker = new CheckBoxPicker(items, tr("Change Swap Provider"), onChanged);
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
