#pragma once
// The PIN entry view that the PIN pages embed: a title, one dot per digit, an optional switch between 4
// and 6 digits, and a 3-column keypad; the computer keyboard works as well. It owns the entered digits
// (they are never shown or logged, only counted) and tells its host through callbacks when the entry
// changes and when it is complete. It knows nothing of what the PIN is for.

#include "l10n/texts.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace qv {

class PinCodeDots;

class PinCodeWidget : public QWidget {
    Q_OBJECT
public:
    static QString defaultTitle() { return S::current().enter_your_pin(); }
    // "pin_code_button_" + digit + "_key".
    static QString digitKey(int digit);

    using FullPinCallback = std::function<void(const QString& pin, PinCodeWidget& state)>;
    using ChangedPinCallback = std::function<void(const QString& pin)>;
    using ChangedLengthCallback = std::function<void(int length)>;

    PinCodeWidget(FullPinCallback onFullPin, ChangedPinCallback onChangedPin, int initialPinLength,
                  bool hasLengthSwitcher = false, ChangedLengthCallback onChangedPinLength = {},
                  QWidget* parent = nullptr);

    int pinLength() const { return m_pinLength; }
    int enteredLength() const { return static_cast<int>(m_pin.size()); }
    QString title() const;
    void setTitle(const QString& title);

    // Ignored once the entry is complete.
    void addDigit(int digit);
    void removeDigit();
    void clear();
    // Empty entry, the configured length and the first title again.
    void reset();
    void changePinLength(int length);
    // Pops the route that holds the keypad's page.
    void close();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The default title follows a language change; a title its host set is the host's to change.
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    bool m_showsDefaultTitle = true;

    FullPinCallback m_onFullPin;
    ChangedPinCallback m_onChangedPin;
    ChangedLengthCallback m_onChangedPinLength;
    const int m_initialPinLength;
    int m_pinLength;
    QString m_pin;
    QLabel* m_title;
    PinCodeDots* m_dots;
    QPushButton* m_switcher = nullptr;
    bool m_focusRequested = false;
};

// One round keypad cell.
class PinKeyButton : public QPushButton {
    Q_OBJECT
public:
    explicit PinKeyButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The row of dots: one per digit of the length, the entered ones in full colour.
class PinCodeDots : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int total READ total)
    Q_PROPERTY(int filled READ filled)
public:
    explicit PinCodeDots(QWidget* parent = nullptr);
    void set(int total, int filled);
    int total() const { return m_total; }
    int filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_total = 0;
    int m_filled = 0;
};

} // namespace qv
