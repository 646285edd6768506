#include "ui/classic/kit/responsive_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QWidget>

namespace qv::kit {

ResponsiveLayoutUtil& ResponsiveLayoutUtil::instance() {
    static ResponsiveLayoutUtil* util = new ResponsiveLayoutUtil;
    return *util;
}

QWidget* ResponsiveLayoutUtil::desktopWidthColumn(QWidget* child) {
    return centredRow(child, kDesktopMaxWidth);
}

QWidget* ResponsiveLayoutUtil::centredRow(QWidget* child, int maxWidth) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    child->setMaximumWidth(maxWidth);
    layout->addStretch(0);
    layout->addWidget(child, 1);
    layout->addStretch(0);
    return row;
}

void ResponsiveLayoutUtil::updateDeviceInfo(const QSizeF& logicalSize) {
    reactive::Action action;
    orientation.set(logicalSize.width() > logicalSize.height() ? ScreenOrientation::landscape
                                                               : ScreenOrientation::portrait);
    screenWidth.set(logicalSize.width());
    screenHeight.set(logicalSize.height());
}

void ResponsiveLayoutUtil::observeWindow(QWidget* window) {
    window->installEventFilter(this);
    updateDeviceInfo(window->size());
}

bool ResponsiveLayoutUtil::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (auto* w = qobject_cast<QWidget*>(watched))
            updateDeviceInfo(w->size());
    }
    return QObject::eventFilter(watched, event);
}

bool ResponsiveLayoutUtil::shouldRenderTabletUI() const {
    const double w = screenWidth.get();
    return w > 550 && w < 900;
}

QString ResponsiveLayoutUtil::toString() const {
    return QStringLiteral(
               "screenWidth: %1,\nscreenHeight: %2,\norientation: %3,\nshouldRenderMobileUI: %4\n    ")
        .arg(screenWidth.get())
        .arg(screenHeight.get())
        .arg(orientation.get() == ScreenOrientation::landscape ? QStringLiteral("Orientation.landscape")
                                                               : QStringLiteral("Orientation.portrait"))
        .arg(shouldRenderMobileUI() ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace qv::kit
