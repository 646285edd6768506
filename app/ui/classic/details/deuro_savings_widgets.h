#pragma once
// The parts of the dEuro savings page: the savings card with its balance rows and buttons, the interest
// card, the link chips, and the amount sheet in which the user types a deposit or withdrawal on a
// twelve-key pad (or the keyboard) and confirms it. None of them reads the view model: the page hands
// in texts, flags and callbacks, and the sheet hands back the amount as text.

#include "core/crypto_currency.h"
#include "core/money.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

namespace kit {
class LoadingPrimaryButton;
}

// A rounded button of the savings cards; disabled, it is drawn translucent and takes no press.
class SavingsButton : public QAbstractButton {
    Q_OBJECT
public:
    // The alpha of both colours of a disabled button.
    static constexpr int kDisabledAlpha = 130;
    enum class Glyph { none, arrowDown, checkMark, bank };

    SavingsButton(kit::ColorRole background, kit::ColorRole textColor, const QString& label, bool enabled,
                  Glyph glyph, const QString& imagePath, QWidget* parent = nullptr);
    QColor backgroundColor() const;
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ColorRole m_background;
    kit::ColorRole m_text;
    Glyph m_glyph;
    QString m_imagePath;
};

class SavingsCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> withdrawV1, deposit, withdraw, approve, savingsTooltip;
    };
    struct Content {
        bool enabled = false;
        bool loading = true;
        QString aprText;
        QString balanceText;
        QString fiatBalanceText;
        std::optional<QString> v1BalanceText;
        QString v1FiatText;
        const FiatCurrency* fiatCurrency = nullptr;
        CryptoCurrency::Ptr currency;
    };

    SavingsCard(Content content, Actions actions, QWidget* parent = nullptr);

    // The button of the cards: label, colours, an optional glyph and tinted image; disabled it is
    // translucent and its action is dropped.
    static SavingsButton* getButton(QWidget* parent, kit::ColorRole background, kit::ColorRole textColor,
                                    const QString& label, std::function<void()> onPressed,
                                    bool enabled = true,
                                    SavingsButton::Glyph icon = SavingsButton::Glyph::none,
                                    const QString& imagePath = {});
    // The caption (with a tooltip button when given), the amount, the fiat line when a fiat currency is
    // given, and, unless hidden, the dEURO badge at the row's end.
    static QWidget* getAssetBalanceRow(QWidget* parent, const QString& amount, const QString& fiatAmount,
                                       const FiatCurrency* fiatCurrency, bool hideSymbol,
                                       const QString& caption, std::function<void()> onTooltipPressed = {});
};

class InterestCardWidget : public QWidget {
    Q_OBJECT
public:
    InterestCardWidget(const QString& caption, const QString& amount, const QString& fiatAmount,
                       const FiatCurrency* fiatCurrency, bool enabled, std::function<void()> onCollect,
                       std::function<void()> onReinvest, std::function<void()> onTooltip,
                       QWidget* parent = nullptr);
};

// The caption over the value, and "ALL" at the end.
class AssetBalanceRow : public QWidget {
    Q_OBJECT
public:
    AssetBalanceRow(const QString& caption, const QString& value, std::function<void()> onAll,
                    QWidget* parent = nullptr);
};

// A pill with an icon and a label.
class InfoChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { information, globe };
    InfoChip(const QString& label, Icon icon, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
};

// Twelve keys in three columns: 1 to 9, ".", 0 and delete. The keyboard reaches it through the widget
// given as its focus node: digits, "." or ",", and Backspace, on key-down only.
class NumberPad : public QWidget {
    Q_OBJECT
public:
    NumberPad(std::function<void()> onDecimal, std::function<void()> onDelete,
              std::function<void(int)> onDigit, QWidget* focusNode, QWidget* parent = nullptr);

    // What one key-down means; false for a key the pad ignores.
    bool handleKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onDecimal;
    std::function<void()> m_onDelete;
    std::function<void(int)> m_onDigit;
};

// The amount sheet's content: the amount, the balance on offer with "ALL", the pad and "Confirm".
class SavingsEditBody : public QWidget {
    Q_OBJECT
public:
    SavingsEditBody(Money balance, QString balanceTitle, std::function<void(const QString&)> onConfirm,
                    QWidget* parent = nullptr);

    const QString& amountText() const { return m_amountText; }
    bool isValid() const { return m_isValid; }
    kit::LoadingPrimaryButton* confirmButton() const { return m_confirm; }

    void onDigit(int digit);
    void onDecimal();
    void onDelete();
    void onAll();

    // The input rules, each giving the new text.
    static QString withDigit(const QString& text, int digit);
    // A second point is ignored: 12.5 stays 12.5.
    static QString withDecimalPoint(const QString& text);
    static QString withoutLast(const QString& text);
    // A positive amount of the balance's currency, no larger than the balance.
    static bool validate(const QString& text, const Money& balance);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setAmount(QString text);

    Money m_balance;
    QString m_amountText = QStringLiteral("0");
    bool m_isValid = false;
    QLabel* m_amount = nullptr;
    QWidget* m_focusNode = nullptr;
    kit::LoadingPrimaryButton* m_confirm = nullptr;
    std::function<void(const QString&)> m_onConfirm;
    bool m_focusRequested = false;
};

class SavingsEditSheet : public kit::BaseBottomSheet {
    Q_OBJECT
public:
    // `onConfirm` gets the amount text; the caller closes the sheet.
    SavingsEditSheet(kit::BottomSheetOptions frame, Money balance, QString balanceTitle,
                     std::function<void(const QString&)> onConfirm, QWidget* parent = nullptr);
    SavingsEditBody* body() const { return m_body; }

private:
    SavingsEditBody* m_body;
};

} // namespace qv
