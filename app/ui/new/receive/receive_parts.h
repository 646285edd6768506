#pragma once
// Small pieces the receive and addresses pages share.

#include "ui/classic/routing/navigator.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace qv::newui {

// The navigator that shows the widget, or null.
inline Navigator* navigatorAbove(const QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    return nullptr;
}

// A widget that runs an action on a click, Space or Return.
class Tappable : public QWidget {
public:
    std::function<void()> onTap;
    explicit Tappable(QWidget* parent = nullptr) : QWidget(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onTap) {
            onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// A small icon of an asset path in its own colours; a path that names no picture draws nothing.
class AssetIcon : public QWidget {
public:
    explicit AssetIcon(int side, QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(side, side); }
    void setPath(const QString& path) {
        if (path == m_path)
            return;
        m_path = path;
        m_icon = path.isEmpty()
                     ? QIcon()
                     : QIcon(path.startsWith(QLatin1Char(':')) ? path : QStringLiteral(":/") + path);
        update();
    }
    const QString& path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_icon.isNull())
            return;
        QPainter p(this);
        m_icon.paint(&p, rect());
    }

private:
    QString m_path;
    QIcon m_icon;
};

// The information box's row for a chain of many tokens: the chain's icon, a thin divider, up to four
// token icons overlapping at 16-point steps, and a "+" bubble for the rest.
class TokenIconRow : public QWidget {
public:
    static constexpr int kIcon = 24;
    static constexpr int kStep = 16;
    static constexpr int kMaxTokens = 4;

    TokenIconRow(QColor ring, QColor bubble, QColor plus, QWidget* parent = nullptr)
        : QWidget(parent), m_ring(ring), m_bubble(bubble), m_plus(plus) {
        setFixedHeight(kIcon + 4);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Token paths past the fourth are left out; empty paths are skipped.
    void setIcons(const QString& chain, const QStringList& tokens) {
        QStringList shown;
        for (const QString& path : tokens)
            if (!path.isEmpty() && shown.size() < kMaxTokens)
                shown << path;
        if (chain == m_chain && shown == m_tokens)
            return;
        m_chain = chain;
        m_tokens = shown;
        setFixedWidth(2 + kIcon + 17 + (int(m_tokens.size()) + 1) * kStep + (kIcon - kStep) + 2);
        update();
    }
    const QString& chainIcon() const { return m_chain; }
    const QStringList& tokenIcons() const { return m_tokens; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal top = 2;
        const auto icon = [&](const QString& path, qreal x) {
            const QRectF box(x, top, kIcon, kIcon);
            p.setPen(QPen(m_ring, 2));
            p.setBrush(m_ring);
            p.drawEllipse(box.adjusted(-1, -1, 1, 1));
            QIcon(path.startsWith(QLatin1Char(':')) ? path : QStringLiteral(":/") + path)
                .paint(&p, box.toRect());
        };
        qreal x = 2;
        icon(m_chain, x);
        x += kIcon + 8;
        p.setPen(QPen(m_plus, 1));
        p.drawLine(QPointF(x, top + 4), QPointF(x, top + kIcon - 4));
        x += 9;
        for (const QString& path : m_tokens) {
            icon(path, x);
            x += kStep;
        }
        const QRectF bubble(x, top, kIcon, kIcon);
        p.setPen(QPen(m_ring, 2));
        p.setBrush(m_bubble);
        p.drawEllipse(bubble);
        p.setPen(QPen(m_plus, 1.8, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = bubble.center();
        p.drawLine(c - QPointF(5, 0), c + QPointF(5, 0));
        p.drawLine(c - QPointF(0, 5), c + QPointF(0, 5));
    }

private:
    QColor m_ring;
    QColor m_bubble;
    QColor m_plus;
    QString m_chain;
    QStringList m_tokens;
};

} // namespace qv::newui
