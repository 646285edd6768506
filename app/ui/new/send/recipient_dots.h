#pragma once
// The row of numbered dots that picks which recipient of a payment to several is shown. When the dots
// do not fit, the row pads both ends and draws the dots near its ends smaller.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace qv::newui {

// How large a dot is drawn (0.4 to 1) from its left edge x within a row of width w.
double recipientDotFactor(double x, double w, bool overflowing);
// Whether `count` dots overflow a row of width w.
bool recipientDotsOverflow(double w, int count);

class RecipientDot : public QAbstractButton {
    Q_OBJECT
public:
    RecipientDot(int index, bool isSelected, std::function<void()> onTap, QWidget* parent = nullptr);
    int index() const { return m_index; }
    double scale() const { return m_scale; }
    void setScale(double scale);
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override { return {36, 36}; }

    static constexpr int kAnimationMs = 150;
    // How far below its place the dot is drawn while it slides in after its first frame.
    double slideOffset() const { return m_slide; }
    // 0 unselected, 1 selected; in between while the selection cross-fades.
    double selection() const { return m_selection; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_index;
    double m_scale = 1;
    double m_slide = 0;
    double m_selection = 0;
    bool m_shownOnce = false;
    QVariantAnimation* m_slideIn = nullptr;
    QVariantAnimation* m_fade = nullptr;
};

class RecipientDotRow : public QWidget {
    Q_OBJECT
public:
    RecipientDotRow(int count, int selectedIndex, std::function<void(int)> onSelect,
                    QWidget* parent = nullptr);
    void setValues(int count, int selectedIndex);

    int count() const { return m_count; }
    bool isOverflowing() const { return m_isOverflowing; }
    const std::vector<RecipientDot*>& dots() const { return m_dots; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layOut();
    void updateFactors();
    void tap(int index);
    void animateTo(int offset, int ms);

    int m_count;
    int m_selectedIndex;
    std::function<void(int)> m_onSelect;
    bool m_isOverflowing = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    std::vector<RecipientDot*> m_dots;
};

} // namespace qv::newui
