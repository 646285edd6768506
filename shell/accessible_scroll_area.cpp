#include "accessible_scroll_area.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace qv::shell {

namespace {

class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList list = children();
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(children().indexOf(static_cast<QWidget*>(child->object())));
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (QWidget* w : children()) {
            if (w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(w);
        }
        return nullptr;
    }

private:
    // What the toolkit's interface lists, in its order: the viewport, the containers of the shown scroll
    // bars, a shown corner widget. Read afresh at every question, as the scroll bars come and go.
    QWidgetList children() const {
        QWidgetList out;
        auto* area = qobject_cast<QAbstractScrollArea*>(object());
        if (!area)
            return out;
        if (QWidget* viewport = area->viewport())
            out.append(viewport);
        if (QScrollBar* bar = area->horizontalScrollBar(); bar && bar->isVisible() && bar->parentWidget())
            out.append(bar->parentWidget());
        if (QScrollBar* bar = area->verticalScrollBar(); bar && bar->isVisible() && bar->parentWidget())
            out.append(bar->parentWidget());
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible())
            out.append(corner);
        return out;
    }
};

QAccessibleInterface* scrollAreaFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(object))
        return new ScrollAreaAccessible(area);
    return nullptr;
}

} // namespace

void installScrollAreaAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(scrollAreaFactory);
        return true;
    }();
    (void)installed;
}

} // namespace qv::shell
