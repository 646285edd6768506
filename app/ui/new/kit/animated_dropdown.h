#pragma once
// A card whose title row expands and collapses its content.

#include <QAbstractButton>
#include <QFrame>

class QVariantAnimation;

namespace qv::newui {

// The 48-high title row with the arrow that turns; one button for accessibility, marked expanded or
// collapsed.
class DropdownRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kTurnMs = 300;

    DropdownRow(const QString& title, bool expanded, QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // Half a turn when collapsed, none when expanded.
    qreal arrowTurn() const { return m_turn; }
    // Where the arrow is drawn: at the trailing edge, away from the text.
    QRectF arrowRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_expanded;
    qreal m_turn;
    QVariantAnimation* m_animation;
};

class AnimatedDropdown : public QFrame {
    Q_OBJECT
public:
    static constexpr int kExpandMs = 300;

    // The dropdown takes the content over.
    AnimatedDropdown(const QString& title, QWidget* content, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void toggle();
    DropdownRow* row() const { return m_row; }
    QWidget* content() const { return m_content; }
    QWidget* divider() const { return m_divider; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DropdownRow* m_row;
    QWidget* m_divider;
    QWidget* m_holder;
    QWidget* m_content;
    bool m_expanded = false;
    QVariantAnimation* m_grow;
};

} // namespace qv::newui
