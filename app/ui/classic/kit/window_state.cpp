#include "ui/classic/kit/window_state.h"

#include "core_services/print_v.h"
#include "settings/preferences_key.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qv::kit {

namespace {

constexpr int kSaveDelayMs = 500;

qint64 area(const QRect& r) {
    return r.isValid() ? qint64(r.width()) * r.height() : 0;
}

// Moves the rectangle inside the screen where it overhangs (its top-left stays on the screen when it is
// larger than the screen).
QRect inside(QRect r, const QRect& screen) {
    r.moveLeft(std::max(screen.left(), std::min(r.left(), screen.right() - r.width() + 1)));
    r.moveTop(std::max(screen.top(), std::min(r.top(), screen.bottom() - r.height() + 1)));
    return r;
}

QList<QRect> availableScreens() {
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    return screens;
}

} // namespace

QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens, const QSize& minimum) {
    const QSize wanted = stored.isValid() ? stored.size().expandedTo(minimum) : minimum;
    if (screens.isEmpty())
        return QRect(stored.topLeft(), wanted);
    const QRect* home = nullptr;
    qint64 best = 0;
    for (const QRect& screen : screens) {
        const qint64 shared = area(screen.intersected(QRect(stored.topLeft(), wanted)));
        if (shared > best) {
            best = shared;
            home = &screen;
        }
    }
    // Kept where it was only when at least half of it is on a screen that is still there.
    const bool kept = home && stored.isValid() && best * 2 >= area(QRect(QPoint(), wanted));
    const QRect screen = kept ? *home : screens.first();
    const QSize size = wanted.boundedTo(screen.size()).expandedTo(minimum);
    if (!kept) {
        QRect centred(QPoint(), size);
        centred.moveCenter(screen.center());
        return inside(centred, screen);
    }
    return inside(QRect(stored.topLeft(), size), screen);
}

QIcon productMarkIcon() {
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/corvane.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

WindowStateKeeper* WindowStateKeeper::install(QWidget* window,
                                              std::shared_ptr<qvprefs::Preferences> preferences) {
    auto* keeper = new WindowStateKeeper(window, std::move(preferences));
    keeper->restore();
    return keeper;
}

WindowStateKeeper::WindowStateKeeper(QWidget* window, std::shared_ptr<qvprefs::Preferences> preferences)
    : QObject(window), m_window(window), m_preferences(std::move(preferences)),
      m_saveLater(new QTimer(this)) {
    setObjectName(QStringLiteral("window_state_keeper"));
    m_saveLater->setSingleShot(true);
    m_saveLater->setInterval(kSaveDelayMs);
    connect(m_saveLater, &QTimer::timeout, this, &WindowStateKeeper::save);
    window->installEventFilter(this);
}

void WindowStateKeeper::restore() {
    m_window->setMinimumSize(m_window->minimumSize().expandedTo(kMinimumWindowSize));
    std::optional<qint64> x, y, width, height;
    std::optional<bool> maximized;
    try {
        x = m_preferences->getInt(PreferencesKey::windowX);
        y = m_preferences->getInt(PreferencesKey::windowY);
        width = m_preferences->getInt(PreferencesKey::windowWidth);
        height = m_preferences->getInt(PreferencesKey::windowHeight);
        maximized = m_preferences->getBool(PreferencesKey::windowMaximized);
    } catch (const qvprefs::WrongTypeError&) {
        // A value of another type is no stored place: the window keeps its default.
        return;
    }
    if (!x || !y || !width || !height)
        return;
    const QRect stored(static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*width),
                       static_cast<int>(*height));
    m_restoring = true;
    m_window->setGeometry(placeOnScreens(stored, availableScreens()));
    if (maximized.value_or(false))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    m_restoring = false;
}

void WindowStateKeeper::save() {
    m_saveLater->stop();
    const bool maximized = m_window->isMaximized();
    // The place the window goes back to when it is no longer maximised.
    const QRect normal =
        maximized && m_window->normalGeometry().isValid() ? m_window->normalGeometry() : m_window->geometry();
    try {
        m_preferences->setInt(PreferencesKey::windowX, normal.x());
        m_preferences->setInt(PreferencesKey::windowY, normal.y());
        m_preferences->setInt(PreferencesKey::windowWidth, normal.width());
        m_preferences->setInt(PreferencesKey::windowHeight, normal.height());
        m_preferences->setBool(PreferencesKey::windowMaximized, maximized);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Cannot keep the window's place: ") + QString::fromUtf8(e.what()), {},
               LogLevel::error);
    }
}

bool WindowStateKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || m_restoring)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (m_window->isVisible())
            m_saveLater->start();
        break;
    case QEvent::Close:
        if (m_window->isVisible())
            save();
        break;
    default:
        break;
    }
    return false;
}

} // namespace qv::kit
