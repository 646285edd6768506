#pragma once
// Presents the newer interface's sheets: a panel with rounded top corners rising from the bottom of the
// window over the kit's modal layer, as tall as its content wants and at most the window's height.

#include "ui/classic/kit/modal_overlay.h"

#include <functional>

namespace qv::newui {

class ModalSheet : public kit::ModalOverlay {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 24;
    static constexpr int kMaxWidth = 600;

    ModalSheet(QWidget* window, bool barrierDismissible);

    // The sheet takes the content over.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QWidget* panelFrame() const { return m_frame; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_frame;
    QWidget* m_content = nullptr;
};

// Builds the content for a new sheet over the context's window and opens it; the sheet deletes itself
// when closed. Null when the context is gone or not shown.
ModalSheet* showModalSheet(QWidget* context, const std::function<QWidget*(ModalSheet& sheet)>& content,
                           bool barrierDismissible = true);

} // namespace qv::newui
