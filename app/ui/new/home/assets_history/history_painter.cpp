#include "ui/new/home/assets_history/history_painter.h"

#include "ui/new/kit/kit_style.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>
#include <QSvgRenderer>
#include <QWidget>

namespace qv::newui {

namespace {

using kit::ColorRole;

QString resourcePath(const QString& path) {
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1Char('/'))
               ? path
               : QStringLiteral(":/") + path;
}

// Rendered images by path and pixel size; a path that does not load is remembered as null.
const QPixmap& cachedImage(const QString& path, QSize pixels) {
    static QHash<QString, QPixmap> cache;
    const QString key = path + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x') +
                        QString::number(pixels.height());
    auto found = cache.find(key);
    if (found != cache.end())
        return *found;
    QPixmap pixmap;
    const QString file = resourcePath(path);
    if (!path.isEmpty() && QFile::exists(file)) {
        if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
            QSvgRenderer renderer(file);
            if (renderer.isValid()) {
                QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                QSizeF size = renderer.defaultSize();
                size.scale(pixels, Qt::KeepAspectRatio);
                renderer.render(&p, QRectF(QPointF((pixels.width() - size.width()) / 2,
                                                   (pixels.height() - size.height()) / 2),
                                           size));
                p.end();
                pixmap = QPixmap::fromImage(image);
            }
        } else {
            QImageReader reader(file);
            QImage image = reader.read();
            if (!image.isNull())
                pixmap =
                    QPixmap::fromImage(image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    return *cache.insert(key, pixmap);
}

// An SVG tinted in one colour, rendered once per path, pixel size and colour.
void paintTinted(QPainter& painter, const QString& path, const QRectF& box, const QColor& tint) {
    static QHash<QString, QPixmap> cache;
    if (path.isEmpty() || box.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QSize pixels = (box.size() * dpr).toSize();
    const QString key = path + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x') +
                        QString::number(pixels.height()) + QLatin1Char('#') +
                        QString::number(tint.rgba(), 16);
    auto found = cache.find(key);
    if (found == cache.end()) {
        QPixmap pixmap;
        if (QFile::exists(resourcePath(path))) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintTintedSvg(p, path, QRectF(QPointF(0, 0), QSizeF(pixels)), tint);
            p.end();
            pixmap = QPixmap::fromImage(image);
        }
        found = cache.insert(key, pixmap);
    }
    if (!found->isNull())
        painter.drawPixmap(box, *found, QRectF(QPointF(0, 0), found->size()));
}

QPainterPath cardPath(const QRectF& r, bool roundedTop, bool roundedBottom, qreal radius) {
    QPainterPath path;
    const qreal t = roundedTop ? radius : 0;
    const qreal b = roundedBottom ? radius : 0;
    path.moveTo(r.left() + t, r.top());
    path.lineTo(r.right() - t, r.top());
    if (t > 0)
        path.quadTo(r.right(), r.top(), r.right(), r.top() + t);
    path.lineTo(r.right(), r.bottom() - b);
    if (b > 0)
        path.quadTo(r.right(), r.bottom(), r.right() - b, r.bottom());
    path.lineTo(r.left() + b, r.bottom());
    if (b > 0)
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - b);
    path.lineTo(r.left(), r.top() + t);
    if (t > 0)
        path.quadTo(r.left(), r.top(), r.left() + t, r.top());
    path.closeSubpath();
    return path;
}

void paintLeading(QPainter& painter, const QRectF& box, const HistoryRowView& view) {
    const QColor incomingGreen(0x2E, 0xB8, 0x5C);
    const QColor outgoingTint = withAlpha(themeColor(ColorRole::onSurface), 175);
    switch (view.leading) {
    case HistoryLeading::none:
        return;
    case HistoryLeading::directionIcon:
        paintTinted(painter, view.icon, box, view.outgoing ? outgoingTint : incomingGreen);
        return;
    case HistoryLeading::lightning: {
        paintAssetImage(painter, view.icon, QRectF(box.topLeft(), QSizeF(34, 34)));
        const QRectF dot(box.left() + 20, box.top() + 20, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(roleOrSurface(ColorRole::onInverseSurface));
        painter.drawEllipse(dot);
        paintTinted(painter, view.mark, dot.adjusted(1, 1, -1, -1),
                    view.outgoing ? outgoingTint : incomingGreen);
        return;
    }
    case HistoryLeading::asset: {
        const QRectF icon(box.topLeft(), QSizeF(34, 34));
        paintIconOrLetters(painter, view.icon, view.fallbackLetters, icon, 14, view.pending ? 0.5 : 1);
        // No chain badge is shipped for some chains: an empty white plate would stand in for it.
        if (!view.badge.isEmpty() && QFile::exists(resourcePath(view.badge))) {
            const QRectF badge(box.right() - 16, box.bottom() - 16, 16, 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(badge, 5, 5);
            paintTinted(painter, view.badge, badge.adjusted(2, 2, -2, -2), Qt::black);
        }
        return;
    }
    case HistoryLeading::pair: {
        paintIconOrLetters(painter, view.icon, QString(), QRectF(box.topLeft(), QSizeF(22, 22)), 10);
        const QRectF second(box.left() + 11, box.top() + 11, 22, 22);
        painter.setPen(QPen(themeColor(ColorRole::surfaceContainer), 2));
        painter.setBrush(themeColor(ColorRole::surfaceContainer));
        painter.drawEllipse(second.adjusted(-1, -1, 1, 1));
        paintIconOrLetters(painter, view.secondIcon, QString(), second, 10);
        return;
    }
    case HistoryLeading::roundImage: {
        painter.save();
        QPainterPath clip;
        clip.addEllipse(box);
        painter.setClipPath(clip);
        paintAssetImage(painter, view.icon, box);
        painter.restore();
        return;
    }
    case HistoryLeading::image:
        paintAssetImage(painter, view.icon, box);
        return;
    }
}

} // namespace

bool paintAssetImage(QPainter& painter, const QString& path, const QRectF& box, qreal opacity) {
    if (path.isEmpty() || box.isEmpty())
        return false;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPixmap& image = cachedImage(path, (box.size() * dpr).toSize());
    if (image.isNull())
        return false;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawPixmap(box, image, QRectF(QPointF(0, 0), image.size()));
    painter.restore();
    return true;
}

void paintIconOrLetters(QPainter& painter, const QString& path, const QString& letters, const QRectF& box,
                        qreal letterSize, qreal opacity) {
    if (paintAssetImage(painter, path, box, opacity))
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(ColorRole::primary));
    painter.drawEllipse(box);
    painter.setPen(themeColor(ColorRole::onPrimary));
    painter.setFont(kitFont(letterSize, QFont::Medium));
    painter.drawText(box, Qt::AlignCenter, letters);
    painter.restore();
}

void discardWidget(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

int historyRowHeight(bool header, bool firstRow, bool showDivider) {
    if (header)
        return (firstRow ? 0 : 18) + 20 + 8;
    return kHistoryTileHeight + (showDivider ? 1 : 0);
}

namespace {

struct Fonts {
    QFont header = kitFont(14, QFont::Normal);
    QFont title = kitFont(15, QFont::Medium);
    QFont small = kitFont(13, QFont::Normal);
    QFontMetricsF headerMetrics{header};
    QFontMetricsF titleMetrics{title};
    QFontMetricsF smallMetrics{small};
};

const Fonts& fonts() {
    static const Fonts instance;
    return instance;
}

QStaticText staticText(const QString& text, const QFont& font) {
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), font);
    return st;
}

} // namespace

// Shaping text is most of a row's paint: each text is measured, cut to its place and laid out once.
struct HistoryRowTexts {
    int width = -1;
    qreal rightWidth = 0;
    qreal titleWidth = 0;
    qreal amountWidth = 0;
    qreal statusWidth = 0;
    QStaticText title, subtitle, amount, status;
};

namespace {

// The text, cut with an ellipsis only when it does not fit: measuring shapes the text once, cutting it
// shapes it again.
QString fitted(const QString& text, const QFontMetricsF& metrics, qreal width, qreal& used) {
    used = metrics.horizontalAdvance(text);
    if (used <= width)
        return text;
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    used = metrics.horizontalAdvance(cut);
    return cut;
}

const HistoryRowTexts& rowTexts(const HistoryRowView& view, qreal width) {
    if (view.texts && view.texts->width == int(width))
        return *view.texts;
    auto t = std::make_shared<HistoryRowTexts>();
    t->width = int(width);
    const Fonts& f = fonts();
    qreal unused = 0;
    if (view.kind == HistoryRowKind::header) {
        t->title = staticText(fitted(view.title, f.headerMetrics, width, unused), f.header);
    } else {
        const qreal amount = f.titleMetrics.horizontalAdvance(view.amount);
        const qreal status = f.smallMetrics.horizontalAdvance(view.status);
        const qreal amountBadge = view.amountBadge.isEmpty() ? 0 : 16;
        const qreal statusBadge = view.statusBadge.isEmpty() ? 0 : 16;
        // The right column takes what it needs, up to half the width; the left column the rest.
        t->rightWidth = std::min(width / 2, std::max(amount + amountBadge, status + statusBadge));
        const qreal left = width - t->rightWidth - 8;
        t->title = staticText(fitted(view.title, f.titleMetrics, left, t->titleWidth), f.title);
        t->subtitle = staticText(fitted(view.subtitle, f.smallMetrics, left, unused), f.small);
        t->amountWidth = amount;
        t->statusWidth = status;
        t->amount =
            staticText(amount + amountBadge <= t->rightWidth
                           ? view.amount
                           : fitted(view.amount, f.titleMetrics, t->rightWidth - amountBadge, t->amountWidth),
                       f.title);
        t->status =
            staticText(status + statusBadge <= t->rightWidth
                           ? view.status
                           : fitted(view.status, f.smallMetrics, t->rightWidth - statusBadge, t->statusWidth),
                       f.small);
    }
    view.texts = std::move(t);
    return *view.texts;
}

void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, const QFontMetricsF& metrics,
              const QColor& color, const QStaticText& text, qreal left) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawStaticText(QPointF(left, rect.top() + (rect.height() - metrics.height()) / 2), text);
}

} // namespace

void paintHistoryRow(QPainter& painter, const QRect& rect, const HistoryRowView& view) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Fonts& f = fonts();
    const QRectF inner = QRectF(rect).adjusted(kHistoryHorizontalPadding, 0, -kHistoryHorizontalPadding, 0);
    if (view.kind == HistoryRowKind::header) {
        const QRectF text(inner.left() + 8, rect.top() + (view.firstRow ? 0 : 18), inner.width() - 8, 20);
        const HistoryRowTexts& t = rowTexts(view, text.width());
        drawLine(painter, text, f.header, f.headerMetrics, themeColor(ColorRole::onSurfaceVariant), t.title,
                 text.left());
        painter.restore();
        return;
    }
    const QRectF card(inner.left(), rect.top(), inner.width(), kHistoryTileHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(ColorRole::surfaceContainer));
    painter.drawPath(cardPath(card, view.join.roundedTop, view.join.roundedBottom, 22));
    if (view.join.showDivider) {
        const QRectF strip(card.left(), card.bottom(), card.width(), 1);
        painter.fillRect(strip, themeColor(ColorRole::surfaceContainer));
        QColor line = themeColor(ColorRole::outlineVariant);
        if (!line.isValid())
            line = themeColor(ColorRole::onBackground);
        painter.fillRect(strip.adjusted(56, 0, -16, 0), withAlpha(line, 175));
    }
    const QRectF body = card.adjusted(12, 12, -12, -12);
    paintLeading(painter, QRectF(body.topLeft(), QSizeF(36, 36)), view);
    const QRectF texts = body.adjusted(46, 0, -4, 0);
    const qreal half = texts.height() / 2;
    const HistoryRowTexts& t = rowTexts(view, texts.width());
    const QColor onSurface = themeColor(ColorRole::onSurface);
    const QColor variant = themeColor(ColorRole::onSurfaceVariant);
    const QRectF top(texts.left(), texts.top(), texts.width(), half);
    const QRectF bottom = top.translated(0, half);
    drawLine(painter, top, f.title, f.titleMetrics, onSurface, t.title, texts.left());
    if (!view.titleIcon.isEmpty() && t.titleWidth + 18 <= texts.width() - t.rightWidth - 8)
        paintAssetImage(painter, view.titleIcon,
                        QRectF(texts.left() + t.titleWidth + 4, top.center().y() - 7, 14, 14));
    drawLine(painter, bottom, f.small, f.smallMetrics, variant, t.subtitle, texts.left());
    const auto right = [&](const QRectF& line, const QFont& font, const QFontMetricsF& metrics,
                           const QColor& color, const QStaticText& text, qreal width, const QString& badge) {
        const qreal badgeWidth = badge.isEmpty() ? 0 : 16;
        const qreal left = line.right() - width - badgeWidth;
        drawLine(painter, line, font, metrics, color, text, left);
        if (!badge.isEmpty())
            paintTinted(painter, badge, QRectF(left + width + 4, line.center().y() - 6, 12, 12), color);
    };
    right(top, f.title, f.titleMetrics, onSurface, t.amount, t.amountWidth, view.amountBadge);
    right(bottom, f.small, f.smallMetrics, variant, t.status, t.statusWidth, view.statusBadge);
    painter.restore();
}

} // namespace qv::newui
