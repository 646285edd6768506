#include "ui/new/kit/new_picker.h"

#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qv::newui {

namespace {

constexpr int kSliderScale = 100;

Navigator* nearestNavigator(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

// Pops the nearest navigator on the next turn, so the page is never deleted inside its own handler.
void popNearest(const QWidget* widget) {
    if (Navigator* navigator = nearestNavigator(widget))
        QTimer::singleShot(0, navigator, [navigator] { navigator->pop(); });
}

// The box of a row: surface container, the list's ends rounded 16, with the focus ring while the
// keyboard focused it.
void paintEntry(QAbstractButton* button, bool first, bool last) {
    QPainter p(button);
    const QRect rect = button->rect();
    const bool down = button->isDown();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = 16;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), r, r);
    if (!first)
        shape.addRect(QRectF(rect.left(), rect.top(), rect.width(), r));
    if (!last)
        shape.addRect(QRectF(rect.left(), rect.bottom() + 1 - r, rect.width(), r));
    shape.setFillRule(Qt::WindingFill);
    p.fillPath(shape.simplified(), roleOrSurface(kit::ColorRole::surfaceContainer));
    if (down)
        p.fillPath(shape.simplified(), withAlpha(themeColor(kit::ColorRole::primary), 25));
    if (hasKeyboardFocus(button)) {
        p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
        p.drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 12, 12);
    }
}

QWidget* titleLine(const PickerItemTexts& item, int gap, QWidget* arrow, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    row->addWidget(kitLabel(item.title, 14, 500, themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("picker_row_title"), line));
    if (item.note)
        row->addWidget(kitLabel(*item.note, 14, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("picker_row_note"), line));
    if (arrow) {
        arrow->setParent(line);
        row->addWidget(arrow);
    }
    row->addStretch(1);
    return line;
}

class ArrowIcon : public QWidget {
public:
    explicit ArrowIcon(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(16, 16);
        setObjectName(QStringLiteral("picker_row_arrow"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTintedSvg(p, QStringLiteral("assets/new-ui/arrow_right.svg"), QRectF(rect()),
                       themeColor(kit::ColorRole::primary));
    }
};

struct EntryLayout {
    QHBoxLayout* row;
    // Centred in the row's height: the caller ends it with a stretch.
    QVBoxLayout* texts;
};

// A row of a picker: a column of texts taking the free width, whatever the caller puts after it, and a
// press anywhere running the action.
EntryLayout setupEntry(QAbstractButton* button, std::function<void()> onTap) {
    button->setFixedHeight(PickerRow::kHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(button);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 0, 12, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    QObject::connect(button, &QAbstractButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return {row, texts};
}

} // namespace

// ---- PickerRow ----

PickerRow::PickerRow(const PickerItemTexts& item, bool isSelected, bool isFirst, bool isLast,
                     std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_first(isFirst), m_last(isLast) {
    setObjectName(QStringLiteral("picker_row_") + item.title);
    setAccessibleName(item.title);
    const auto [row, texts] = setupEntry(this, onTap);
    texts->addWidget(titleLine(item, 4, nullptr, this));
    if (item.subtitle)
        texts->addWidget(kitLabel(*item.subtitle, 12, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                                  QStringLiteral("picker_row_subtitle"), this));
    texts->addStretch(1);
    auto* check = new kit::NewSimpleCheckbox(
        isSelected,
        [onTap](bool) {
            if (onTap)
                onTap();
        },
        this);
    check->setObjectName(isSelected ? QStringLiteral("1") : QStringLiteral("0"));
    row->addWidget(check, 0, Qt::AlignVCenter);
    for (QWidget* child : findChildren<QLabel*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PickerRow::paintEvent(QPaintEvent*) {
    paintEntry(this, m_first, m_last);
}

// ---- PickerSliderButton ----

PickerSliderButton::PickerSliderButton(const PickerItemTexts& item, const QString& label, bool isSelected,
                                       bool isFirst, bool isLast, std::function<void()> onTap,
                                       QWidget* parent)
    : QAbstractButton(parent), m_first(isFirst), m_last(isLast) {
    setObjectName(QStringLiteral("picker_slider_button_") + item.title);
    setAccessibleName(item.title + QStringLiteral(", ") + label);
    const auto [row, texts] = setupEntry(this, std::move(onTap));
    texts->addWidget(titleLine(item, 8, isSelected ? new ArrowIcon : nullptr, this));
    m_label = kitLabel(label, 12, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                       QStringLiteral("picker_slider_button_label"), this);
    texts->addWidget(m_label);
    texts->addStretch(1);
    if (isSelected)
        row->addWidget(new kit::NewSimpleCheckbox(
                           true, [](bool) {}, this),
                       0, Qt::AlignVCenter);
    else
        row->addWidget(new ArrowIcon(this), 0, Qt::AlignVCenter);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PickerSliderButton::paintEvent(QPaintEvent*) {
    paintEntry(this, m_first, m_last);
}

// ---- PickerSliderPage ----

PickerSliderPage::PickerSliderPage(double initial, double maximum, std::function<void(double)> onConfirm,
                                   const QString& title, const QString& unit, QWidget* parent)
    : QWidget(parent), m_value(initial), m_maximum(std::max(1.0, maximum)),
      m_onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("picker_slider_page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(36);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { back(); };
    column->addWidget(new ModalTopBar(title, bar, this));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(12);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(4);
    numberRow->addStretch(1);
    m_number = kitLabel(QString(), 18, 600, themeColor(kit::ColorRole::primary),
                        QStringLiteral("picker_slider_value"), this);
    numberRow->addWidget(m_number);
    numberRow->addWidget(kitLabel(unit, 18, 600, themeColor(kit::ColorRole::onSurface),
                                  QStringLiteral("picker_slider_unit"), this));
    numberRow->addStretch(1);
    middle->addLayout(numberRow);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("picker_slider_page_slider"));
    m_slider->setRange(kSliderScale, int(std::lround(m_maximum * kSliderScale)));
    m_slider->setAccessibleName(title);
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                       "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                       "QSlider::handle:horizontal { background: %3; width: 20px; margin: -8px 0; "
                       "border-radius: 10px; }")
            .arg(kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer)),
                 kit::cssColor(themeColor(kit::ColorRole::primary)),
                 kit::cssColor(themeColor(kit::ColorRole::onSurface))));
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(16, 0, 16, 0);
    sliderRow->addWidget(m_slider);
    middle->addLayout(sliderRow);
    column->addStretch(1);
    column->addLayout(middle);
    column->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 16, 16, 16);
    buttonRow->addWidget(new NewPrimaryButton(
        S::current().continue_text(), themeColor(kit::ColorRole::primary),
        themeColor(kit::ColorRole::onPrimary), [this] { confirm(); }, this));
    column->addLayout(buttonRow);
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int v) { moveSliderTo(double(v) / kSliderScale); });
    moveSliderTo(initial);
}

void PickerSliderPage::moveSliderTo(double value) {
    m_value = std::round(std::clamp(value, 1.0, m_maximum));
    m_number->setText(QString::number(m_value, 'f', 0));
    const int position = int(std::lround(value * kSliderScale));
    if (m_slider->value() != position) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(position);
    }
}

void PickerSliderPage::confirm() {
    const QPointer<PickerSliderPage> self(this);
    if (m_onConfirm)
        m_onConfirm(m_value);
    if (self)
        popNearest(this);
}

void PickerSliderPage::back() {
    popNearest(this);
}

// ---- NewPickerView ----

NewPickerView::NewPickerView(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_sliderCurrentValue(m_options.sliderValue) {
    setObjectName(QStringLiteral("new_picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { popNearest(this); };
    column->addWidget(new ModalTopBar(m_options.title, bar, this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 12);
    body->setSpacing(0);
    if (!m_options.description.isEmpty()) {
        QLabel* description =
            kitLabel(m_options.description, 14, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                     QStringLiteral("new_picker_description"), this);
        description->setAlignment(Qt::AlignCenter);
        description->setWordWrap(true);
        body->addWidget(description);
    }
    body->addSpacing(16);
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("new_picker_options"));
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    body->addWidget(m_list);
    body->addSpacing(16);
    body->addWidget(new NewPrimaryButton(
        S::current().continue_text(), themeColor(kit::ColorRole::primary),
        themeColor(kit::ColorRole::onPrimary), [this] { popNearest(this); }, this));
    column->addLayout(body);
    rebuild();
}

void NewPickerView::setSelectedIndex(int index) {
    m_options.selectedIndex = index;
    rebuild();
}

void NewPickerView::rebuild() {
    // An entry may be running the tap that led here: the old ones go once it is over.
    for (QWidget* old : m_list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        m_list->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_entries.clear();
    m_separators.clear();
    auto* list = static_cast<QVBoxLayout*>(m_list->layout());
    const int count = int(m_options.items.size());
    for (int i = 0; i < count; ++i) {
        const PickerItemTexts& item = m_options.items[i];
        const bool selected = i == m_options.selectedIndex;
        const bool first = i == 0;
        const bool last = i == count - 1;
        QAbstractButton* entry = nullptr;
        if (item.isCustom) {
            // The number cut to a whole number, never rounded.
            const QString label = QString::number(std::trunc(m_sliderCurrentValue.value_or(0)), 'f', 0) +
                                  QLatin1Char(' ') + m_options.unit;
            entry = new PickerSliderButton(
                item, label, selected, first, last, [this, i] { openCustomPage(i); }, m_list);
        } else {
            entry = new PickerRow(
                item, selected, first, last,
                [this, i] {
                    if (m_options.onItemSelected)
                        m_options.onItemSelected(i);
                },
                m_list);
        }
        list->addWidget(entry);
        m_entries << entry;
        if (!last) {
            auto* separator = new QWidget(m_list);
            separator->setObjectName(QStringLiteral("new_picker_separator"));
            separator->setFixedHeight(1);
            separator->setAutoFillBackground(true);
            QPalette palette = separator->palette();
            palette.setColor(QPalette::Window, roleOrSurface(kit::ColorRole::surfaceContainer));
            separator->setPalette(palette);
            auto* line = new QWidget(separator);
            line->setAutoFillBackground(true);
            QPalette linePalette = line->palette();
            linePalette.setColor(QPalette::Window, themeColor(kit::ColorRole::surfaceContainerHigh));
            line->setPalette(linePalette);
            auto* inset = new QHBoxLayout(separator);
            inset->setContentsMargins(18, 0, 18, 0);
            inset->addWidget(line);
            list->addWidget(separator);
            m_separators << separator;
        }
    }
}

PickerSliderPage* NewPickerView::openCustomPage(int index) {
    if (!m_sliderCurrentValue || !m_options.maxValue) {
        printV(QStringLiteral("NewPicker: a custom option needs its number and its largest number"));
        return nullptr;
    }
    Navigator* navigator = nearestNavigator(this);
    if (!navigator)
        return nullptr;
    PickerSliderPage* page = nullptr;
    const QPointer<NewPickerView> self(this);
    const double initial = *m_sliderCurrentValue;
    const double maximum = *m_options.maxValue;
    navigator->push(handleRouteWithPlatformAwareness([&, self, index](QWidget* parent) {
        page = new PickerSliderPage(
            initial, maximum,
            [self, index](double n) {
                if (!self)
                    return;
                self->m_sliderCurrentValue = n;
                self->rebuild();
                if (self->m_options.onSliderChanged)
                    self->m_options.onSliderChanged(n);
                if (self && self->m_options.onItemSelected)
                    self->m_options.onItemSelected(index);
            },
            m_options.customValueTitle, m_options.unit, parent);
        return page;
    }));
    return page;
}

void NewPickerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = 24;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
    p.fillPath(shape, themeColor(kit::ColorRole::surface));
}

} // namespace qv::newui
