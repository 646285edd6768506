#pragma once
// The icon, title and description card at the top of a settings-style page, with an optional row
// (a switch, a status line) attached under it.

#include <QFrame>

class QLabel;

namespace qv::newui {

class ModalHeader : public QFrame {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;

    // The header takes over the footer.
    ModalHeader(const QString& iconPath, const QString& title, const QString& description,
                QWidget* footer = nullptr, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    QWidget* footer() const { return m_footer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_description;
    QWidget* m_footer;
    QWidget* m_divider = nullptr;
};

} // namespace qv::newui
