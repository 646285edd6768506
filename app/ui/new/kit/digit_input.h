#pragma once
// A six-digit code entry drawn as six pills in two groups of three. It has no text field of its own: it
// takes keys and input-method text itself (numeric hint, paste included) and refuses any edit that would
// leave something other than zero to six digits, telling the input method the kept text again.

#include <QWidget>

#include <array>
#include <functional>
#include <map>

namespace qv::newui {

// Shared by the owner and the input; assigning the text tells every listener, in order.
class DigitInputController {
public:
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    QString m_text;
    int m_nextId = 0;
    std::map<int, std::function<void()>> m_listeners;
};

class DigitInputPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 51;
    static constexpr int kHeight = 84;

    explicit DigitInputPill(QWidget* parent = nullptr);
    void setDigit(const QString& digit, bool active);
    const QString& digit() const { return m_digit; }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_digit;
    bool m_active = false;
};

class DigitInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDigits = 6;

    // The controller must outlive the input.
    explicit DigitInput(DigitInputController& controller, QWidget* parent = nullptr);
    ~DigitInput() override;

    DigitInputPill* pill(int i) const { return m_pills[static_cast<std::size_t>(i)]; }
    // An edit as the platform hands it over: the whole new text. Whether it was taken.
    bool receiveEdit(const QString& text);
    // Takes the keyboard and hands the input method the current text.
    void openKeyboard();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    DigitInputController& m_controller;
    int m_listener;
    std::array<DigitInputPill*, kDigits> m_pills{};
    bool m_opened = false;
};

} // namespace qv::newui
