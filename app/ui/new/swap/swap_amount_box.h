#pragma once
// One side of the swap: the amount in crypto or fiat with the currency button, the fiat bar with the Max
// pill, the address chip that opens the wallet picker and, on the receive side, paste, scan and the memo
// or destination tag. The box owns only its text fields; the swap page keeps them and the view model in
// step. In source-selector mode (a swap from send) the deposit side is one compact selector.

#include "core/wallet_enums.h"
#include "dashboard/currency_picker_rules.h"
#include "exchange/exchange_view_model_interface.h"
#include "forms/validators.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {
class WalletSwitcherViewModel;
}

namespace qv::newui {

class FiatAmountBar;
class NewSendMemoInput;
class TapFrame;

struct SwapAmountBoxArgs {
    bool isReceive = false;
    QString title;
    // Built when the form is validated, from the limits then; none checks nothing.
    std::function<std::optional<QString>(const QString&)> amountValidator;
    std::optional<WalletType> pickerWalletType;
    std::function<void(const CryptoCurrency::Ptr&)> onCurrencySelected;
    std::function<void()> onPaste;
    bool useBaseUnit = false;
    std::shared_ptr<WalletSwitcherViewModel> walletSwitcher;
    std::function<void()> allAmount;
    std::optional<CurrencyPickerBalanceMap> balanceByAsset;
    bool sourceSelectorMode = false;
    bool useSingleNetworkLayout = false;
    std::optional<QString> walletName;
    // The camera scan; none when it was refused or closed.
    std::function<QCoro::Task<std::optional<QString>>()> scan;
};

class SwapAmountBox : public QWidget {
    Q_OBJECT
public:
    SwapAmountBox(std::shared_ptr<ExchangeViewModelInterface> viewModel, SwapAmountBoxArgs args,
                  QWidget* parent = nullptr);
    ~SwapAmountBox() override;

    // The text fields the page reads, listens to and writes.
    QLineEdit* addressField() const { return m_address; }
    QLineEdit* amountField() const { return m_amount; }
    QLineEdit* fiatField() const { return m_fiat; }
    QLineEdit* extraIdField() const { return m_extraId; }
    bool isFiatMode() const { return m_isFiatMode; }
    bool fiatFieldHasFocus() const;

    void updateFiatAmount();
    void changeAddress(const QString& address);
    // Runs the amount validator (none while typing fiat); shows and returns its message.
    std::optional<QString> validate();
    QString errorText() const;

    // What the chip shows, and whether it asks for a choice.
    QString chipLabel() const;
    QString chipValue() const;
    bool needsChoice() const;

    // The wallet picker's choice, as the modal answers it.
    void applyPickerResult(const struct SwapAddressSelectionResult& result);
    // Makes the named wallet the deposit wallet; an error stays on screen when another wallet or none
    // became current.
    QCoro::Task<> switchToDepositWallet(QString walletName);
    void askForRefundAddress();
    void presentCurrencyPicker();
    void presentWalletPicker();
    void switchFiatMode();
    void pressMax();
    QCoro::Task<> presentQRScanner();

    // The heading over the box.
    void setTitle(const QString& title);

signals:
    void errorShown(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void buildBox();
    void buildSourceSelector();
    void refreshChip();
    void refreshFiatBar();
    void showExtraIdInput(std::optional<MemoLabelType> kind);
    void refreshCurrency();
    void showError(const QString& text);
    void showAmountError(const std::optional<QString>& error);

    // A fiat amount has cents at most.
    static constexpr int kFiatDecimals = 2;

    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    SwapAmountBoxArgs m_args;
    bool m_isFiatMode = false;
    // The fraction digits the crypto field takes: none where it shows base units.
    int m_decimals = 0;
    // The message under the field is the format error of a text the user typed.
    bool m_showsFormatError = false;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_fiat = nullptr;
    QLineEdit* m_extraId = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_fiatCode = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_currencyButton = nullptr;
    QVBoxLayout* m_fiatRow = nullptr;
    FiatAmountBar* m_fiatBar = nullptr;
    QPushButton* m_chip = nullptr;
    QWidget* m_refund = nullptr;
    QWidget* m_pasteScan = nullptr;
    QWidget* m_extraIdRow = nullptr;
    QVBoxLayout* m_extraIdLayout = nullptr;
    NewSendMemoInput* m_extraIdInput = nullptr;
    std::optional<MemoLabelType> m_extraIdKind;
    std::vector<reactive::Disposer> m_reactions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv::newui
