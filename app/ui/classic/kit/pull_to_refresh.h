#pragma once
// The desktop form of pulling a list down to refresh: scrolling up with the wheel while the list is
// already at its top, 160 points in all, asks for a refresh; F5 (or the platform's refresh key) on a page
// asks for it too.

#include <QObject>

#include <functional>

class QAbstractScrollArea;
class QWidget;

namespace qv::kit {

class PullToRefresh : public QObject {
public:
    // The pull that asks for a refresh, in points.
    static constexpr int kTrigger = 160;

    // Watches the area's viewport and lives as long as it does. The callback decides whether a refresh
    // starts (a page that is busy ignores it); the pull ends either way.
    static PullToRefresh* install(QAbstractScrollArea* area, std::function<void()> refresh);
    // F5 or the refresh key pressed on the page or on a control in it that does not take the key.
    static void installRefreshKey(QWidget* page, std::function<void()> refresh);

    // The upward scroll counted so far at the top.
    int pulled() const { return m_pulled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PullToRefresh(QAbstractScrollArea* area, std::function<void()> refresh);

    QAbstractScrollArea* m_area;
    std::function<void()> m_refresh;
    int m_pulled = 0;
};

} // namespace qv::kit
