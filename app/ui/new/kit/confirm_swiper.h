#pragma once
// Swipe to confirm: a track with a round knob that the user drags to the end to approve an action
// (sending, bridging, signing). With accessibility navigation on it is a plain button instead.
// FlowingText is its hint, with a light band sweeping across the glyphs.

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace qv::newui {

class NewPrimaryButton;

class FlowingText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSweepMs = 2400;

    explicit FlowingText(const QString& text, QWidget* parent = nullptr);

    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }
    const QString& text() const { return m_text; }
    // The band's position, running from -1 to 2.
    qreal sweep() const { return m_sweep; }
    bool isSweeping() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_text;
    qreal m_opacity = 1;
    qreal m_sweep = -1;
    QVariantAnimation* m_animation;
};

class ConfirmSwiper : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kInset = 4;
    static constexpr qreal kKnobSize = 48;
    static constexpr int kHeight = 56;
    static constexpr qreal kSlack = 20;
    static constexpr qreal kUnboundedShare = 0.77;

    ConfirmSwiper(const QString& swipeText, const QString& buttonText, std::function<void()> onConfirm,
                  QWidget* parent = nullptr);

    // Whether a screen reader or switch control drives the interface; the platform's answer unless a
    // test installs its own. Returns the previous probe.
    using AccessibilityProbe = std::function<bool()>;
    static AccessibilityProbe setAccessibilityProbe(AccessibilityProbe probe);
    static bool accessibleNavigation();

    qreal dragPosition() const { return m_dragPosition; }
    qreal maxDrag() const;
    bool isButtonForm() const { return m_button != nullptr; }
    NewPrimaryButton* button() const { return m_button; }
    FlowingText* hint() const { return m_hint; }
    QRectF knobRect() const;

    // One drag as the pointer makes it: updates by horizontal deltas, then its end.
    void dragBy(qreal dx);
    void endDrag();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Holding Right drags the knob for keyboard users; letting go ends the drag like the pointer does.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void refreshHint();

    QString m_swipeText;
    std::function<void()> m_onConfirm;
    qreal m_dragPosition = kInset;
    bool m_dragging = false;
    qreal m_lastX = 0;
    NewPrimaryButton* m_button = nullptr;
    FlowingText* m_hint = nullptr;
    QWidget* m_knob = nullptr;
};

} // namespace qv::newui
