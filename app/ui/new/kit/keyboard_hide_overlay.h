#pragma once
// A full-size tap area around a page: a press that no control inside took takes the focus away from
// the field that has it, when asked to.

#include <QWidget>

namespace qv::newui {

class KeyboardHideOverlay : public QWidget {
    Q_OBJECT
public:
    // The overlay takes the child over.
    KeyboardHideOverlay(QWidget* child, bool unfocusOnTap, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_child;
    bool m_unfocusOnTap;
};

} // namespace qv::newui
