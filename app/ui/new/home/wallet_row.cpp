#include "ui/new/home/wallet_row.h"

#include "l10n/texts.h"
#include "ui/new/home/home_painting.h"
#include "ui/new/kit/kit_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSizePolicy>

namespace qv::newui {

namespace {

constexpr qreal kPadding = 16;
constexpr qreal kIcon = 24;
constexpr qreal kGap = 12;
constexpr qreal kTrailing = 22;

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
    setFixedHeight(m_options.isCurrent ? 64 : 48);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_options.onTap)
            m_options.onTap();
    });
}

QSize WalletRow::sizeHint() const {
    return {343, m_options.isCurrent ? 64 : 48};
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

    const qreal textLeft = icon.right() + kGap;
    const qreal textWidth = width() - textLeft - kGap - kTrailing - kPadding;
    const QFont nameFont = kitFont(16, QFont::Medium);
    const QFont lineFont = kitFont(12, QFont::Normal);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal lineHeight = m_options.isCurrent ? QFontMetricsF(lineFont).height() : 0;
    qreal y = (height() - nameHeight - lineHeight) / 2.0;
    p.setFont(nameFont);
    p.setPen(themeColor(kit::ColorRole::onSurface));
    p.drawText(QRectF(textLeft, y, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(m_options.name, Qt::ElideRight, textWidth));
    if (m_options.isCurrent) {
        y += nameHeight;
        p.setFont(lineFont);
        p.setPen(themeColor(kit::ColorRole::onSurfaceVariant));
        p.drawText(QRectF(textLeft, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   S::current().current_wallet());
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
