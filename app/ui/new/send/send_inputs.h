#pragma once
// The send page's input and status parts: icon buttons, the address overlay, the amount field with its
// asset selector, the bar with the other unit and Max, the memo field and the syncing pill. Each is a
// view over what its caller passes in; the caller owns the texts and decides what every tap does.

#include "core/sync_status.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace qv::newui {

// A rounded ground in one colour under whatever the box holds.
class RoundedBox : public QFrame {
    Q_OBJECT
public:
    RoundedBox(const QColor& ground, int radius, QWidget* parent = nullptr);
    void setGround(const QColor& ground);
    QColor ground() const { return m_ground; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_ground;
    int m_radius;
};

// An asset icon tinted with the primary colour on a transparent ground, announced by its label.
class FloatingIconButton : public QAbstractButton {
    Q_OBJECT
public:
    FloatingIconButton(const QString& iconPath, std::function<void()> onTap, const QString& label,
                       QWidget* parent = nullptr);
    QString iconPath() const { return m_iconPath; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_iconPath;
    bool m_hovered = false;
};

// The address, and above it the recipient's resolved name when there is one that differs.
class SendAddressOverlay : public RoundedBox {
    Q_OBJECT
public:
    SendAddressOverlay(const QString& address, const std::optional<QString>& displayName,
                       QWidget* parent = nullptr);
    void setValues(const QString& address, const std::optional<QString>& displayName);
    bool showsName() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_address;
    QString m_name;
    QLabel* m_nameLine = nullptr;
    QLabel* m_addressLine = nullptr;
};

struct NewSendAmountInputArgs {
    QString symbol;
    QString iconPath;
    bool canSelectAsset = false;
    int decimals = 8;
    std::function<void()> onSelectAsset;
    // Answers the error text, or none for a valid amount.
    std::function<std::optional<QString>(const QString&)> validator;
    // Shown under an empty field until the user types: why an amount offered to it was not taken.
    std::optional<QString> notice;
};

// The amount field with its paste button and the asset selector at its right. The field keeps what the
// user typed or pasted as it is, never a different number: a text that is no amount stays, with the
// validator's message under it while it is there.
class NewSendAmountInput : public QWidget {
    Q_OBJECT
public:
    // The field is the caller's; the input lays it out and keeps it.
    NewSendAmountInput(QLineEdit* controller, NewSendAmountInputArgs args, QWidget* parent = nullptr);
    // Runs the validator over the field's text and shows its error; true when there is none.
    bool validate();
    // Shows a message under the field until the user types.
    void showNotice(const QString& text) { showError(text); }
    // The message under the field, empty when none shows.
    QString shownError() const;
    void paste();
    QLineEdit* field() const { return m_field; }

private:
    void showError(const std::optional<QString>& error);

    QLineEdit* m_field;
    NewSendAmountInputArgs m_args;
    QLabel* m_error = nullptr;
};

struct FiatAmountBarArgs {
    bool isFiatEntry = false;
    std::function<void()> onSwitch;
    std::function<void()> onMax;
    QString cryptoAmount;
    QString fiatAmount;
    QString cryptoSymbol;
    QString fiatSymbol;
    // Without a price the amount in the other unit is unknown, and the bar says so rather than 0.
    bool priceKnown = true;
    std::optional<QString> maxAmount;
    std::optional<QColor> switchColor, textColor, maxBackgroundColor, maxTextColor;
};

// The Max amount with 8 significant digits and no trailing fraction zeros; non-numbers unchanged.
QString formatMaxAmount(const QString& text);
// The amount in the other unit as the bar shows it ("0" when empty, the unknown value's dash without
// a price).
QString fiatBarOtherAmount(const FiatAmountBarArgs& args);

// The crypto/fiat switch with the amount in the other unit, and the Max pill.
class FiatAmountBar : public QWidget {
    Q_OBJECT
public:
    explicit FiatAmountBar(FiatAmountBarArgs args, QWidget* parent = nullptr);

private:
    FiatAmountBarArgs m_args;
};

// A single-line memo with paste, the visibility disclaimer and the length counter.
class NewSendMemoInput : public QWidget {
    Q_OBJECT
public:
    NewSendMemoInput(QLineEdit* controller, int maxLength, const std::optional<QString>& hintText = {},
                     const std::optional<QString>& disclaimer = {}, QWidget* parent = nullptr);
    void paste();

private:
    void updateCounter();
    QLineEdit* m_field;
    int m_maxLength;
    QLabel* m_counter = nullptr;
};

// "Synchronizing... <time left>", with the progress when there is some, in the warning colours.
QString syncingIndicatorText(const SyncStatusPtr& status);
class SendSyncingIndicator : public RoundedBox {
    Q_OBJECT
public:
    explicit SendSyncingIndicator(SyncStatusPtr syncStatus, QWidget* parent = nullptr);

private:
    class Progress;
};

} // namespace qv::newui
