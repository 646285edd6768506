#pragma once
// The main window's place across restarts: kept in the preferences, restored on a screen that still
// exists and never below the window's minimum size; and the product mark as the window's icon.

#include <prefs/preferences.h>

#include <QIcon>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>

class QTimer;

namespace qv::kit {

// The smallest window the classic pages are laid out for.
inline constexpr QSize kMinimumWindowSize{500, 700};

// Where a window last at `stored` goes on the screens there are now (their available areas, the
// primary first): its size at least `minimum` and, where the screen allows, no larger than the screen;
// kept where it was when enough of it lies on one screen, else centred on the primary screen.
QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens, const QSize& minimum = kMinimumWindowSize);

// The product mark, drawn for every size a window icon is asked in.
QIcon productMarkIcon();

// Restores the window from the preferences, then writes every later move, resize and change of the
// maximised state back (shortly after the change settles, and at once when the window closes).
class WindowStateKeeper : public QObject {
    Q_OBJECT
public:
    // Owned by the window.
    static WindowStateKeeper* install(QWidget* window, std::shared_ptr<qvprefs::Preferences> preferences);

    void restore();
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowStateKeeper(QWidget* window, std::shared_ptr<qvprefs::Preferences> preferences);

    QWidget* m_window;
    std::shared_ptr<qvprefs::Preferences> m_preferences;
    QTimer* m_saveLater;
    bool m_restoring = false;
};

} // namespace qv::kit
