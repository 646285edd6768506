#include "ui/classic/kit/sync_indicator_icon.h"

#include "ui/classic/kit/theme_provider.h"

#include <QPainter>

namespace qv::kit {

SyncIndicatorIcon::SyncIndicatorIcon(const QString& value, QWidget* parent)
    : QWidget(parent), m_value(value) {
    setObjectName(QStringLiteral("sync_indicator_icon"));
    setFixedSize(6, 6);
}

void SyncIndicatorIcon::setValue(const QString& value) {
    m_value = value;
    update();
}

QColor SyncIndicatorIcon::colorFor(const QString& value) {
    const QString status = value.toLower();
    if (status == QStringLiteral("action required"))
        return ThemeX::color(ColorRole::surfaceContainer);
    static const QStringList done = {QStringLiteral("created"), QStringLiteral("finished"),
                                     QStringLiteral("success"), QStringLiteral("complete"),
                                     QStringLiteral("completed")};
    if (done.contains(status))
        return QColor::fromRgba(0xFF12A439);
    return ThemeX::color(ColorRole::errorContainer);
}

void SyncIndicatorIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorFor(m_value));
    p.drawEllipse(QRectF(rect()));
}

} // namespace qv::kit
