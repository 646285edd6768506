#include "ui/classic/kit/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace qv::kit {
namespace {

// Turns the refresh key into a call; the page's other keys pass on.
class RefreshKey : public QObject {
public:
    RefreshKey(QWidget* page, std::function<void()> refresh) : QObject(page), m_refresh(std::move(refresh)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F5 || key->matches(QKeySequence::Refresh)) {
                if (m_refresh)
                    m_refresh();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_refresh;
};

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, std::function<void()> refresh)
    : QObject(area->viewport()), m_area(area), m_refresh(std::move(refresh)) {
    area->viewport()->installEventFilter(this);
}

PullToRefresh* PullToRefresh::install(QAbstractScrollArea* area, std::function<void()> refresh) {
    return new PullToRefresh(area, std::move(refresh));
}

void PullToRefresh::installRefreshKey(QWidget* page, std::function<void()> refresh) {
    page->installEventFilter(new RefreshKey(page, std::move(refresh)));
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A mouse wheel's notch (120 eighths of a degree) counts as 60 points.
        const int dy = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 2 : wheel->pixelDelta().y();
        const QScrollBar* bar = m_area->verticalScrollBar();
        if (bar->value() <= bar->minimum() && dy > 0) {
            m_pulled += dy;
            if (m_pulled >= kTrigger) {
                m_pulled = 0;
                if (m_refresh)
                    m_refresh();
            }
        } else {
            m_pulled = 0;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv::kit
