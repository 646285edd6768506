#pragma once
// Presents the newer interface's sheets: a panel with rounded top corners rising from the bottom of the
// window over the kit's modal layer, as tall as its content wants and at most the window's height.
// Dragged down by more than half its height it closes; a shorter drag settles back. The page it shows
// takes over its drag through its scroll area: a drag on the content scrolls it, and only at the top of
// the content does a drag downwards move the sheet.

#include "ui/classic/kit/modal_overlay.h"

#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class QScrollArea;
class QVariantAnimation;

namespace qv::newui {

class ModalSheet : public kit::ModalOverlay {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 24;
    static constexpr int kMaxWidth = 600;
    static constexpr double kDismissShare = 0.5;
    static constexpr int kSettleMs = 200;

    ModalSheet(QWidget* window, bool barrierDismissible);

    // The sheet takes the content over.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QWidget* panelFrame() const { return m_frame; }

    // The sheet lends its drag to the scroll area of the page it shows; the page shown last holds it.
    void lendScrollTo(QScrollArea* area);
    QScrollArea* scrollArea() const;
    // A sheet that must be closed by its own controls does not follow drags.
    void setDragDismissible(bool on) { m_dragDismissible = on; }
    bool dragDismissible() const { return m_dragDismissible; }
    // How far the panel is dragged down from its place.
    int dragOffset() const { return m_dragOffset; }
    // A sheet as tall as a share of the window, whatever its content: a drag upwards grows it up to
    // `largest`; let go past half-way it snaps there, else back to `initial`, and a drag downwards
    // shrinks it to `initial` before it moves the sheet. Shares are of the window's height, 0 to 1.
    void setHeightShares(double initial, double largest);
    // The share the panel now has; 0 for a sheet whose content sets its height.
    double heightShare() const { return m_shares ? m_share : 0; }

    // The sheet that holds the widget, or null.
    static ModalSheet* of(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void dragTo(int offset);
    bool dragEvent(QEvent* event);
    void settle(bool dismiss);

    QWidget* m_frame;
    QWidget* m_content = nullptr;
    QPointer<QScrollArea> m_scroll;
    struct Drag {
        bool pressed = false;
        bool active = false;
        bool onContent = false;
        QPoint start;
        QPoint last;
    } m_drag;
    int m_dragOffset = 0;
    std::optional<std::pair<double, double>> m_shares;
    double m_share = 0;
    bool m_dragDismissible = true;
    bool m_dismissing = false;
    QVariantAnimation* m_settle;
};

// Builds the content for a new sheet over the context's window and opens it; the sheet deletes itself
// when closed. Null when the context is gone or not shown.
ModalSheet* showModalSheet(QWidget* context, const std::function<QWidget*(ModalSheet& sheet)>& content,
                           bool barrierDismissible = true);

} // namespace qv::newui
