#pragma once
// The one observable store of the window size; pages choose their narrow or wide layout from it.

#include <qvreactive/reactive.h>

#include <QObject>
#include <QSizeF>
#include <QString>

namespace qv::kit {

enum class ScreenOrientation { portrait, landscape };

class ResponsiveLayoutUtil : public QObject {
    Q_OBJECT
public:
    // The widest a column of running text grows on the desktop layout: lines stay readable in a wide
    // window.
    static constexpr int kDesktopMaxWidth = 700;

    ResponsiveLayoutUtil() = default;

    // A full-width row holding the child centred and at most kDesktopMaxWidth wide.
    static QWidget* desktopWidthColumn(QWidget* child);
    // A full-width row holding the child centred, as wide as the row allows up to maxWidth: a box
    // layout places a widget narrower than its row at the row's start.
    static QWidget* centredRow(QWidget* child, int maxWidth);

    // The process-wide instance, created on first use.
    static ResponsiveLayoutUtil& instance();

    reactive::Observable<double> screenWidth{0};
    reactive::Observable<double> screenHeight{0};
    reactive::Observable<ScreenOrientation> orientation{ScreenOrientation::portrait};

    // Landscape when wider than high; then the logical size.
    void updateDeviceInfo(const QSizeF& logicalSize);
    // Follows the window's resizes from now on and takes its current size at once.
    void observeWindow(QWidget* window);

    bool shouldRenderMobileUI() const { return m_mobile.get(); }
    bool shouldRenderTabletUI() const;
    QString toString() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    reactive::Computed<bool> m_mobile{[this] {
        const double w = screenWidth.get();
        const double h = screenHeight.get();
        if (w <= 550)
            return true;
        if (orientation.get() == ScreenOrientation::portrait && w < h)
            return true;
        if (orientation.get() != ScreenOrientation::landscape)
            return false;
        return w < h;
    }};
};

} // namespace qv::kit
