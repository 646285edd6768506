#pragma once
// A row of text tabs with an underline under the selected caption; the captions are measured once they
// are laid out, and again whenever the tabs are renamed.

#include <QStringList>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace qv::newui {

class LineTabSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;
    static constexpr int kPadding = 8;
    static constexpr int kMoveMs = 150;

    // Captions must be distinct: a tab is found by its caption.
    LineTabSwitcher(QStringList tabs, int selectedIndex, std::function<void(int)> onTabChange,
                    QWidget* parent = nullptr);

    void setTabs(const QStringList& tabs);
    void setSelectedIndex(int index);
    const QStringList& tabs() const { return m_tabs; }
    int selectedIndex() const { return m_selected; }

    bool isMeasured() const { return m_measured; }
    const QList<int>& tabSizes() const { return m_tabSizes; }
    qreal totalWidth() const { return m_totalWidth; }
    bool hasUnderline() const { return m_tabs.size() >= 2; }
    // Where the bar is drawn now, and where it is going.
    QRectF underline() const { return {m_barLeft, qreal(kRowHeight), m_barWidth, 2}; }
    QRectF underlineTarget() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildTabs();
    void measure();
    void moveBar(bool animate);

    QStringList m_tabs;
    int m_selected;
    std::function<void(int)> m_onTabChange;
    QList<QWidget*> m_buttons;
    QList<int> m_tabSizes;
    qreal m_totalWidth = 0;
    bool m_measured = false;
    qreal m_barLeft = 0;
    qreal m_barWidth = 0;
    QVariantAnimation* m_leftAnimation;
    QVariantAnimation* m_widthAnimation;
};

} // namespace qv::newui
