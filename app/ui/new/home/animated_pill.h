#pragma once
// The highlight behind the selected entry of the dashboard's navigation bar: a rounded pill that slides
// and stretches to the entry the bar computes and carries that entry's label, scaled down when it does
// not fit. The label is painted only: screen readers hear the entry itself, not the pill.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace qv::newui {

class AnimatedPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;
    static constexpr int kVerticalInset = 6;
    static constexpr qreal kRadius = 50;
    static constexpr qreal kIndent = 26;
    static constexpr int kLabelSize = 16;

    explicit AnimatedPill(QWidget* bar);

    // The bar's values; with `animate` the position and the width move there over 250 ms (ease-out
    // cubic), otherwise at once.
    void setTarget(qreal left, qreal width, const QColor& pillColor, const QColor& textColor,
                   const QString& label, bool animate);

    qreal left() const { return m_left; }
    qreal pillWidth() const { return m_width; }
    qreal targetLeft() const { return m_toLeft; }
    qreal targetWidth() const { return m_toWidth; }
    const QString& label() const { return m_label; }
    bool isAnimating() const;
    // How much the label is shrunk to fit: 1 when it fits.
    qreal labelScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    qreal m_left = 0;
    qreal m_width = 0;
    qreal m_fromLeft = 0;
    qreal m_fromWidth = 0;
    qreal m_toLeft = 0;
    qreal m_toWidth = 0;
    QColor m_pill;
    QColor m_text;
    QString m_label;
    QVariantAnimation* m_animation;
};

} // namespace qv::newui
