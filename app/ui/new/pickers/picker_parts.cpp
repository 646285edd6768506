#include "ui/new/pickers/picker_parts.h"

#include "l10n/texts.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/token_image_widget.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

constexpr int kIcon = 32;
constexpr int kBadgedIcon = 36;
constexpr int kBadge = 18;

// A box of the first two characters of the symbol, shown where the icon cannot be drawn.
QWidget* placeholder(const QString& text) {
    QLabel* label = kitLabel(text.left(2), 12, 600, themeColor(kit::ColorRole::primary),
                             QStringLiteral("currency_picker_row_placeholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(kIcon, kIcon);
    return label;
}

class BadgeBox : public QWidget {
public:
    BadgeBox(const QString& path, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("currency_picker_row_badge"));
        setFixedSize(kBadge, kBadge);
        kit::QovaImageOptions options;
        options.width = 13;
        options.height = 13;
        auto* image = new kit::QovaImageWidget(path, options, this);
        image->setGeometry(2 + 0, 2 + 0, 14, 14);
        image->setFixedSize(13, 13);
        image->move((kBadge - 13) / 2, (kBadge - 13) / 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(roleOrSurface(kit::ColorRole::surfaceContainer), 2));
        p.setBrush(themeColor(kit::ColorRole::onSurface));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

} // namespace

ModalSheet* showPickerSheet(QWidget* context,
                            const std::function<QWidget*(std::function<void()> close)>& build) {
    return showModalSheet(
        context,
        [&](ModalSheet& sheet) {
            QPointer<ModalSheet> handle(&sheet);
            return build([handle] {
                if (handle)
                    handle->reject();
            });
        },
        false);
}

QVBoxLayout* pickerColumn(QWidget* owner, const QString& title, std::function<void()> onClose) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = std::move(onClose);
    column->addWidget(new ModalTopBar(title, bar, owner));
    return column;
}

QScrollArea* pickerListArea(QWidget* parent, const QString& name) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMinimumHeight(480);
    return scroll;
}

CurrencyPickerRow::CurrencyPickerRow(CurrencyRowOptions options, QWidget* parent)
    : QAbstractButton(parent), m_options(std::move(options)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setCheckable(false);
    setAccessibleName(m_options.title +
                      (m_options.pillLabel ? QLatin1Char(' ') + *m_options.pillLabel : QString()));
    setAccessibleDescription(m_options.isSelected ? S::current().picker_section_selected() : QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);

    auto* icon = new QWidget(this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString symbol = m_options.placeholderText;
    auto* image = new kit::TokenImageWidget(
        m_options.iconPath, kIcon, [symbol] { return placeholder(symbol); }, icon);
    if (m_options.badgePath) {
        icon->setFixedSize(kBadgedIcon, kBadgedIcon);
        image->move(0, 0);
        m_badge = new BadgeBox(*m_options.badgePath, icon);
        m_badge->move(kBadgedIcon - kBadge + 2, kBadgedIcon - kBadge + 2);
    } else {
        icon->setFixedSize(kIcon, kIcon);
    }
    row->addWidget(icon);
    row->addSpacing(12);
    QLabel* title = kitLabel(m_options.title, 15, 500, themeColor(kit::ColorRole::onSurface),
                             QStringLiteral("currency_picker_row_title"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setMinimumWidth(40);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setText(title->fontMetrics().elidedText(m_options.title, Qt::ElideRight, 240));
    row->addWidget(title, 1);
    if (m_options.pillLabel) {
        row->addSpacing(8);
        m_pill = kitLabel(*m_options.pillLabel, 11, 500, themeColor(kit::ColorRole::primary),
                          QStringLiteral("currency_picker_row_pill"));
        m_pill->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 8px;")
                .arg(kit::cssColor(themeColor(kit::ColorRole::primary)),
                     kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainerHighest))));
        m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_pill);
    }
    row->addSpacing(8);
    if (m_options.trailing) {
        QWidget* trailing = m_options.trailing(this);
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(trailing);
    }
    row->addSpacing(8);
    auto* chevron = new QWidget(this);
    chevron->setObjectName(QStringLiteral("currency_picker_row_chevron"));
    chevron->setFixedSize(20, 20);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_options.onTap)
            m_options.onTap();
    });
}

QSize CurrencyPickerRow::sizeHint() const {
    return {320, 24 + (m_options.badgePath ? kBadgedIcon : kIcon)};
}

void CurrencyPickerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown())
        p.fillRect(rect(), withAlpha(themeColor(kit::ColorRole::onSurface), isDown() ? 20 : 10));
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    const QColor color = m_options.isSelected ? themeColor(kit::ColorRole::primary)
                                              : themeColor(kit::ColorRole::onSurfaceVariant);
    const QRectF box(width() - 12 - 20, (height() - 20) / 2.0, 20, 20);
    KitIcon::arrowForward().paint(p, box, color);
}

CurrencyPickerListContainer::CurrencyPickerListContainer(const QList<QWidget*>& rows, QWidget* parent)
    : QWidget(parent), m_rows(rows) {
    setObjectName(QStringLiteral("currency_picker_list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* line = new QWidget(this);
            line->setObjectName(QStringLiteral("currency_picker_divider"));
            line->setFixedHeight(1);
            line->setContentsMargins(0, 0, 0, 0);
            auto* inset = new QHBoxLayout;
            inset->setContentsMargins(56, 0, 24, 0);
            inset->addWidget(line);
            line->setAutoFillBackground(true);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Window, roleOrSurface(kit::ColorRole::surfaceContainerHighest));
            line->setPalette(palette);
            line->setStyleSheet(
                QStringLiteral("background: %1;")
                    .arg(kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainerHighest))));
            column->addLayout(inset);
            ++m_dividers;
        }
        column->addWidget(rows[i]);
    }
}

void CurrencyPickerListContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(path, roleOrSurface(kit::ColorRole::surfaceContainer));
}

QLabel* pickerSectionHeader(const QString& title, QWidget* parent) {
    QLabel* label = kitLabel(title, 14, 500, themeColor(kit::ColorRole::onSurfaceVariant),
                             QStringLiteral("picker_section_header"), parent);
    label->setContentsMargins(4, 12, 4, 8);
    return label;
}

CurrencyPickerSearchField::CurrencyPickerSearchField(const QString& hint, QWidget* parent)
    : QWidget(parent), m_hint(hint) {
    setObjectName(QStringLiteral("currency_picker_search_field"));
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    auto* icon = new QWidget(this);
    icon->setFixedSize(20, 20);
    icon->setObjectName(QStringLiteral("search_icon"));
    row->addWidget(icon);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("currency_picker_search_text"));
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(kit::cssColor(themeColor(kit::ColorRole::onSurface))));
    m_edit->setFont(kitFont(15, 400));
    row->addWidget(m_edit, 1);
    ModernButtonOptions clear;
    clear.icon = KitIcon::close();
    clear.semanticLabel = S::current().clear();
    clear.backgroundColor = QColor(Qt::transparent);
    clear.iconColor = themeColor(kit::ColorRole::onSurfaceVariant);
    clear.onPressed = [this] { m_edit->clear(); };
    m_clear = new ModernButton(24, clear, this);
    m_clear->setObjectName(QStringLiteral("currency_picker_search_clear"));
    m_clear->hide();
    row->addWidget(m_clear);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        m_edit->setAccessibleName(text.isEmpty() ? QString() : m_hint);
        emit queryChanged();
    });
}

void CurrencyPickerSearchField::setHint(const QString& hint) {
    m_hint = hint;
    m_edit->setPlaceholderText(hint);
    if (!m_edit->text().isEmpty())
        m_edit->setAccessibleName(hint);
}

QString CurrencyPickerSearchField::query() const {
    return m_edit->text().trimmed();
}

void CurrencyPickerSearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(roleOrSurface(kit::ColorRole::surfaceContainer), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    // The magnifier in the primary colour.
    const QRectF glass(14 + 2, (height() - 20) / 2.0 + 2, 12, 12);
    p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
    p.drawEllipse(glass);
    p.drawLine(glass.bottomRight() - QPointF(1.5, 1.5), glass.bottomRight() + QPointF(4, 4));
}

} // namespace qv::newui
