#include "ui/new/home/wallet_row.h"

#include "l10n/texts.h"
#include "ui/new/home/home_painting.h"
#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QSizePolicy>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qv::newui {

namespace {

constexpr qreal kPadding = 16;
constexpr qreal kIcon = 24;
constexpr qreal kGap = 12;
constexpr qreal kTrailing = 22;
// The design's heights; a name or line in a script whose typeface stands taller (Burmese, Thai, Arabic
// script) gets the height its lines need, with at least this much above and below them.
constexpr int kRowHeight = 48;
constexpr int kCurrentRowHeight = 64;
constexpr qreal kMinVerticalPadding = 8;

} // namespace

WalletRow::WalletRow(WalletRowOptions options, QWidget* parent)
    : QAbstractButton(parent), m_options(std::move(options)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setAccessibleName(m_options.isCurrent ? m_options.name + QStringLiteral(", Current wallet")
                                          : m_options.name);
    if (m_options.selected) {
        setCheckable(true);
        setChecked(*m_options.selected);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(rowHeight());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_options.onTap)
            m_options.onTap();
    });
}

QFont WalletRow::nameFont() {
    return kitFont(16, QFont::Medium);
}

QFont WalletRow::lineFont() {
    return kitFont(12, QFont::Normal);
}

qreal WalletRow::lineHeight(const QString& text, const QFont& font) {
    // The first family's metrics alone miss a taller fallback typeface.
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return std::max(QFontMetricsF(font).height(), line.isValid() ? line.height() : 0.0);
}

QString WalletRow::currentLine() const {
    return m_options.isCurrent ? S::current().current_wallet() : QString();
}

int WalletRow::rowHeight() const {
    const qreal block = lineHeight(m_options.name, nameFont()) +
                        (m_options.isCurrent ? lineHeight(currentLine(), lineFont()) : 0);
    return std::max(m_options.isCurrent ? kCurrentRowHeight : kRowHeight,
                    int(std::ceil(block + 2 * kMinVerticalPadding)));
}

QRectF WalletRow::nameRect() const {
    const qreal textLeft = kPadding + kIcon + kGap;
    const qreal textWidth = width() - textLeft - kGap - kTrailing - kPadding;
    const qreal name = lineHeight(m_options.name, nameFont());
    const qreal line = m_options.isCurrent ? lineHeight(currentLine(), lineFont()) : 0;
    return {textLeft, (height() - name - line) / 2.0, textWidth, name};
}

QRectF WalletRow::lineRect() const {
    const QRectF name = nameRect();
    return {name.left(), name.bottom(), name.width(),
            m_options.isCurrent ? lineHeight(currentLine(), lineFont()) : 0};
}

QSize WalletRow::sizeHint() const {
    return {343, rowHeight()};
}

void WalletRow::changeEvent(QEvent* event) {
    // "Current wallet" in another language may need another height.
    if (event->type() == QEvent::LanguageChange)
        setFixedHeight(rowHeight());
    QAbstractButton::changeEvent(event);
}

void WalletRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColor(kit::ColorRole::primary);
    const QRectF row = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(hasKeyboardFocus(this) ? QPen(primary, 2) : QPen(Qt::NoPen));
    p.setBrush(themeColor(kit::ColorRole::surfaceContainer));
    p.drawRoundedRect(row, 12, 12);
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(primary, isDown() ? 36 : 18));
        p.drawRoundedRect(row, 12, 12);
    }

    const QRectF icon(kPadding, (height() - kIcon) / 2.0, kIcon, kIcon);
    if (!paintAssetImage(p, m_options.iconPath, icon)) {
        // No icon for the currency: its wallet's first letter on a disc.
        p.setPen(Qt::NoPen);
        p.setBrush(primary);
        p.drawEllipse(icon);
        p.setPen(themeColor(kit::ColorRole::onPrimary));
        p.setFont(kitFont(12, QFont::Bold));
        p.drawText(icon, Qt::AlignCenter, m_options.name.left(1).toUpper());
    }

    const QRectF name = nameRect();
    p.setFont(nameFont());
    p.setPen(themeColor(kit::ColorRole::onSurface));
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont()).elidedText(m_options.name, Qt::ElideRight, name.width()));
    if (m_options.isCurrent) {
        p.setFont(lineFont());
        p.setPen(themeColor(kit::ColorRole::onSurfaceVariant));
        p.drawText(lineRect(), Qt::AlignLeft | Qt::AlignVCenter, currentLine());
    }

    const QRectF trailing(width() - kPadding - kTrailing, (height() - kTrailing) / 2.0, kTrailing, kTrailing);
    if (!m_options.selected) {
        paintChevron(p, trailing, themeColor(kit::ColorRole::onSurfaceVariant));
        return;
    }
    const QRectF box = trailing.adjusted(2, 2, -2, -2);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(primary);
        p.drawRoundedRect(box, 5, 5);
        KitIcon::check().paint(p, box, themeColor(kit::ColorRole::onPrimary));
    } else {
        p.setPen(QPen(themeColor(kit::ColorRole::outline), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 5, 5);
    }
}

} // namespace qv::newui
