#pragma once
// Slides from one content to the next: forwards (the new one comes in from the right) when its number
// is greater than the old one's, backwards when smaller; the same number changes nothing's direction.

#include <QWidget>

class QParallelAnimationGroup;

namespace qv::newui {

class DirectionalAnimatedSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit DirectionalAnimatedSwitcher(int durationMs, QWidget* parent = nullptr);

    // The switcher takes the child over; `key` orders the contents.
    void setChild(QWidget* child, int key);
    QWidget* child() const { return m_child; }
    int key() const { return m_key; }
    bool forward() const { return m_forward; }
    bool isAnimating() const;
    // Where the incoming child starts, as a multiple of its width (1.2 or -1.2; 0 with no slide).
    qreal lastEntryOffset() const { return m_entryOffset; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_duration;
    QWidget* m_child = nullptr;
    QWidget* m_outgoing = nullptr;
    int m_key = 0;
    bool m_forward = true;
    qreal m_entryOffset = 0;
    QParallelAnimationGroup* m_slide = nullptr;
};

} // namespace qv::newui
