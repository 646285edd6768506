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

} // namespace qv::newui
