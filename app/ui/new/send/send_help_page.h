#pragma once
// The help page of a send mode that moves the wallet's own funds between layers: its picture, what the
// move does and the caveat, and "I understand". Back and "I understand" both return to the send page.

#include <QWidget>

#include <functional>

namespace qv::newui {

struct SendHelpPageContent {
    QString imagePath;
    QString title;
    QString description;
    QString disclaimer;
};

class SendHelpPage : public QWidget {
    Q_OBJECT
public:
    // `pop` leaves the page; by default the navigator it sits in pops it.
    explicit SendHelpPage(SendHelpPageContent content, std::function<void()> pop = {},
                          QWidget* parent = nullptr);

private:
    void leave();
    std::function<void()> m_pop;
};

} // namespace qv::newui
