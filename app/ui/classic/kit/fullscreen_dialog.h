#pragma once
// The full-screen progress dialog: a layer over the whole window, darkened, with a white circular
// progress indicator in its centre. The user cannot close it (no tap outside, no Escape); only its
// owner does, through close().

#include "ui/classic/kit/modal_overlay.h"

namespace qv::kit {

class FullscreenProgressDialog : public ModalOverlay {
    Q_OBJECT
public:
    explicit FullscreenProgressDialog(QWidget* window);

    // Opens one over the context's window; null when the context is gone or not shown.
    static FullscreenProgressDialog* open(QWidget* context);
    // Takes it away; the only way it closes.
    void close();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_spinner;
    bool m_closing = false;
};

} // namespace qv::kit
