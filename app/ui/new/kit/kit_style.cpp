#include "ui/new/kit/kit_style.h"

#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/typography.h"

#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

#include <cmath>

namespace qv::newui {

namespace {

class IconWidget : public QWidget {
public:
    IconWidget(QString path, int size, QColor tint, QWidget* parent)
        : QWidget(parent), m_path(std::move(path)), m_tint(std::move(tint)) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_tint.isValid()) {
            paintTintedSvg(p, m_path, rect(), m_tint);
            return;
        }
        // Own colours: a full-colour logo or coin icon.
        const QString file = QStringLiteral(":/") + m_path;
        if (m_path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
            QSvgRenderer renderer(file);
            if (renderer.isValid())
                renderer.render(&p, rect());
            return;
        }
        const QPixmap pixmap(file);
        if (!pixmap.isNull())
            p.drawPixmap(rect(), pixmap);
    }

private:
    QString m_path;
    QColor m_tint;
};

double& scaleRef() {
    static double scale = 1;
    return scale;
}
} // namespace

int animationMs(int ms) {
    return static_cast<int>(std::lround(ms * scaleRef()));
}

double setAnimationScale(double scale) {
    const double previous = scaleRef();
    scaleRef() = std::max(0.0, scale);
    return previous;
}

QFont kitFont(qreal size, int weight, qreal letterSpacing) {
    QFont font;
    font.setFamilies(kit::fontFamilies());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QColor themeColor(kit::ColorRole role) {
    return kit::ThemeX::color(role);
}

QColor roleOrSurface(kit::ColorRole role) {
    const QColor c = kit::ThemeX::color(role);
    return c.isValid() ? c : kit::ThemeX::color(kit::ColorRole::surface);
}

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(std::clamp(alpha, 0, 255));
    return color;
}

QLabel* kitLabel(const QString& text, qreal size, int weight, const QColor& color, const QString& name,
                 QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(kitFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    // The application style sheet would otherwise give the label the theme's text colour.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kit::cssColor(color)));
    return label;
}

KitIcon KitIcon::close() {
    return {QStringLiteral("close"), [](QPainter& p, const QRectF& b, const QColor& c) {
                const qreal s = b.width() * 0.3;
                const QPointF m = b.center();
                p.setPen(QPen(c, std::max(1.5, b.width() / 12), Qt::SolidLine, Qt::RoundCap));
                p.drawLine(m + QPointF(-s, -s), m + QPointF(s, s));
                p.drawLine(m + QPointF(-s, s), m + QPointF(s, -s));
            }};
}

KitIcon KitIcon::backIos() {
    return {QStringLiteral("arrow_back_ios"), [](QPainter& p, const QRectF& b, const QColor& c) {
                const qreal s = b.width() * 0.28;
                const QPointF m = b.center() + QPointF(-s / 3, 0);
                p.setPen(QPen(c, std::max(1.5, b.width() / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF{m + QPointF(s, -1.6 * s), m, m + QPointF(s, 1.6 * s)});
            }};
}

KitIcon KitIcon::arrowForward() {
    return {QStringLiteral("arrow_forward"), [](QPainter& p, const QRectF& b, const QColor& c) {
                const qreal s = b.width() * 0.3;
                const QPointF m = b.center();
                p.setPen(QPen(c, std::max(1.5, b.width() / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawLine(m + QPointF(-s, 0), m + QPointF(s, 0));
                p.drawPolyline(QPolygonF{m + QPointF(0, -s), m + QPointF(s, 0), m + QPointF(0, s)});
            }};
}

KitIcon KitIcon::check() {
    return {QStringLiteral("check"), [](QPainter& p, const QRectF& b, const QColor& c) {
                const qreal w = b.width();
                p.setPen(QPen(c, std::max(1.5, w / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF{b.topLeft() + QPointF(0.2 * w, 0.52 * w),
                                         b.topLeft() + QPointF(0.42 * w, 0.72 * w),
                                         b.topLeft() + QPointF(0.8 * w, 0.3 * w)});
            }};
}

KitIcon KitIcon::checkCircle() {
    return {QStringLiteral("check_circle"), [](QPainter& p, const QRectF& b, const QColor& c) {
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                p.drawEllipse(b.adjusted(1, 1, -1, -1));
                const qreal w = b.width();
                p.setPen(QPen(Qt::white, std::max(1.5, w / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF{b.topLeft() + QPointF(0.28 * w, 0.52 * w),
                                         b.topLeft() + QPointF(0.44 * w, 0.68 * w),
                                         b.topLeft() + QPointF(0.74 * w, 0.36 * w)});
            }};
}

void paintTintedSvg(QPainter& painter, const QString& assetPath, const QRectF& box, const QColor& tint) {
    QSvgRenderer renderer(QStringLiteral(":/") + assetPath);
    if (!renderer.isValid() || box.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QImage layer((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        QSizeF size = renderer.defaultSize();
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2),
                            size);
        renderer.render(&lp, target);
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(QRectF(QPointF(), box.size()), tint);
    }
    painter.drawImage(box.topLeft(), layer);
}

QWidget* assetIcon(const QString& assetPath, int size, const QColor& tint, QWidget* parent) {
    return new IconWidget(assetPath, size, tint, parent);
}

} // namespace qv::newui
