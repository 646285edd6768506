#include "ui/new/send/committed_action_button.h"

#include "l10n/texts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/new/kit/kit_style.h"

#include <QPainter>

namespace qv::newui {

using kit::ColorRole;

namespace {
constexpr int kIcon = 20;
constexpr int kGap = 8;
} // namespace

TransactionCommittedScreenActionButton::TransactionCommittedScreenActionButton(const QString& title,
                                                                               const QString& iconPath,
                                                                               std::function<void()> onTap,
                                                                               bool isLoading,
                                                                               QWidget* parent)
    : QAbstractButton(parent), m_iconPath(iconPath), m_isLoading(false) {
    setText(title);
    setAccessibleName(title);
    setFont(kitFont(15, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(52);
    trackKeyboardFocus(this);
    auto* spinner = new kit::BusySpinner(kIcon - 2, ColorRole::primary, this);
    spinner->setFixedSize(kIcon, kIcon);
    spinner->setObjectName(QStringLiteral("committed_action_spinner"));
    spinner->hide();
    m_spinner = spinner;
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        if (!m_isLoading && onTap)
            onTap();
    });
    setLoading(isLoading);
}

void TransactionCommittedScreenActionButton::setLoading(bool isLoading) {
    m_isLoading = isLoading;
    m_spinner->setVisible(isLoading);
    setAccessibleDescription(isLoading ? S::current().loading() : QString());
    update();
}

QSize TransactionCommittedScreenActionButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + kIcon + kGap + 32, 52};
}

void TransactionCommittedScreenActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(ColorRole::surfaceContainer));
    p.drawRoundedRect(QRectF(rect()), 16, 16);
    const QColor primary = themeColor(ColorRole::primary);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
    // The icon and the title, centred together; a title too long for the tile is cut with an ellipsis.
    const int room = std::max(0, width() - 24 - kIcon - kGap);
    const QString title = fontMetrics().elidedText(text(), Qt::ElideRight, room);
    const int contentWidth = kIcon + kGap + fontMetrics().horizontalAdvance(title);
    const int left = (width() - contentWidth) / 2;
    const QRect icon(left, (height() - kIcon) / 2, kIcon, kIcon);
    if (m_isLoading)
        m_spinner->move(icon.topLeft());
    else
        paintTintedSvg(p, m_iconPath, icon, primary);
    p.setPen(primary);
    p.setFont(font());
    p.drawText(QRect(left + kIcon + kGap, 0, width() - left - kIcon - kGap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, title);
}

} // namespace qv::newui
