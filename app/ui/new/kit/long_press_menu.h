#pragma once
// The long-press menu: a wrapped view, pressed and held (or right-clicked, or tapped when asked), blurs
// the window, stays sharp in place above the blur and shows a menu of actions next to it, with an
// optional hint at the bottom of the window.

#include "ui/classic/routing/presentation_stack.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace qv::newui {

struct LongPressMenuItem {
    QString label;
    QString iconPath;
    std::function<void()> onTap;
    std::optional<QColor> color; // default: on-surface
    // False for an entry shown but not available: a tap on it neither acts nor closes the menu.
    bool enabled = true;
};

// Grows from nothing to its natural height after its first frame.
class LongPressMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGrowMs = 300;

    explicit LongPressMenu(QList<LongPressMenuItem> items, QWidget* parent = nullptr);

    bool isShown() const { return m_shown; }
    const QList<LongPressMenuItem>& items() const { return m_items; }
    // Runs when an item has been chosen (the popup closes then).
    void setOnChosen(std::function<void()> onChosen) { m_onChosen = std::move(onChosen); }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What lies behind the body in its popup, blurred; null outside a popup.
    QImage bodyBackdrop();

    QList<LongPressMenuItem> m_items;
    QWidget* m_column;
    QImage m_backdrop;
    QRect m_backdropRect;
    bool m_shown = false;
    std::function<void()> m_onChosen;
    QVariantAnimation* m_grow;
};

class LongPressFooter : public QWidget {
    Q_OBJECT
public:
    explicit LongPressFooter(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The full-window layer the menu opens in; a press outside its content closes it.
class LongPressPopup : public PresentedLayer {
    Q_OBJECT
public:
    // The blur's radius for a Gaussian of sigma 10.
    static qreal blurRadius();

    LongPressPopup(QWidget* window, const QRect& childRect, const QPixmap& childCopy, LongPressMenu* menu,
                   LongPressFooter* footer);

    LongPressMenu* menu() const { return m_menu; }
    QRect childRect() const { return m_childRect; }
    // The window as the popup shows it, blurred, and the copy of the view drawn sharp above it.
    const QImage& backdrop() const { return m_blurred; }
    const QPixmap& childCopy() const { return m_childCopy; }
    QWidget* footer() const { return m_footer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QImage m_blurred;
    QRect m_childRect;
    QPixmap m_childCopy;
    LongPressMenu* m_menu;
    LongPressFooter* m_footer;
};

class LongPressPopupBuilder : public QWidget {
    Q_OBJECT
public:
    using MenuFactory = std::function<LongPressMenu*()>;

    // The builder takes the child over; each opening makes a fresh menu (and footer, when its text is
    // not empty).
    LongPressPopupBuilder(QWidget* child, MenuFactory menu, QString footerText = {}, bool tapToOpen = false,
                          QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // Opens the menu as a long press does; null when the window is not shown.
    LongPressPopup* open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // With tapToOpen the child takes no pointer input: presses land here.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_child;
    MenuFactory m_menu;
    QString m_footerText;
    bool m_tapToOpen;
    QTimer* m_hold;
};

} // namespace qv::newui
