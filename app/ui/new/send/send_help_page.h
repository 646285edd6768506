#pragma once
// The help page of a send mode that moves the wallet's own funds between layers: its picture, what the
// move does and the caveat, and "I understand". Back and "I understand" both return to the send page.

#include "ui/new/send/send_page_modes.h"

#include <QWidget>

#include <functional>

namespace qv::newui {

class ModalTopBar;

class SendHelpPage : public QWidget {
    Q_OBJECT
public:
    // `pop` leaves the page; by default the navigator it sits in pops it.
    explicit SendHelpPage(SendPageHelpContent content, std::function<void()> pop = {},
                          QWidget* parent = nullptr);

private:
    void retranslate();
    void leave();
    std::function<void()> m_pop;
    QString m_imagePath;
    ModalTopBar* m_top = nullptr;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
