#pragma once
// The swap's address sheets: the wallet picker of an amount box (own wallets, Monero accounts, a typed
// address, or Send from External), the refund address sheet and the deposit instructions of a trade
// paid from another wallet. The pickers answer what was chosen; the caller checks and applies it.

#include "exchange/exchange_view_model_interface.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QVariantAnimation;
class QPushButton;

namespace qv::newui {

class ModalSheet;

struct SwapAddressSelectionResult {
    std::optional<QString> address;
    std::shared_ptr<WalletInfo> walletInfo;
    std::optional<QString> accountLabel;
};

// Opens `build`'s content in a sheet over the context; `closed` gets the answer given through `answer`,
// or none when the sheet was dismissed. Nothing opens (and nothing is answered) without a shown context.
ModalSheet*
showAnsweringSheet(QWidget* context,
                   const std::function<QWidget*(ModalSheet& sheet, std::function<void()> accept)>& build,
                   std::function<void(bool accepted)> closed, bool barrierDismissible = true);

// A Monero wallet's accounts in the wallet picker open under its line: the dropdown arrow turns from half
// a turn (closed) to upright (open) and the list grows from the top, both over 200 ms (growing ease-out
// cubic, shrinking ease-in cubic); at rest a closed list is hidden.
class SwapAccountsDisclosure : public QObject {
    Q_OBJECT
public:
    static constexpr int kMs = 200;

    SwapAccountsDisclosure(QWidget* arrow, QWidget* list);
    bool isExpanded() const { return m_expanded; }
    // Degrees the arrow is turned: 180 closed, 0 open.
    qreal arrowTurn() const { return m_turn; }
    void toggle();

private:
    QWidget* m_arrow;
    QWidget* m_list;
    bool m_expanded = false;
    qreal m_turn = 180;
    QVariantAnimation* m_turning;
    QVariantAnimation* m_growing;
};

class SwapAddressSelectionModal : public QWidget {
    Q_OBJECT
public:
    // The receive side's go button beside the typed address.
    static constexpr int kGoSide = 44;
    static constexpr int kGoMs = 200;

    QSize sizeHint() const override;
    SwapAddressSelectionModal(std::shared_ptr<ExchangeViewModelInterface> viewModel, bool isReceive,
                              std::function<void(SwapAddressSelectionResult)> answer,
                              std::function<void()> close, QWidget* parent = nullptr);
    bool isLoaded() const { return m_loaded; }
    QLineEdit* addressField() const { return m_address; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> load();
    void build();
    QString title() const;

    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    bool m_isReceive;
    std::function<void(SwapAddressSelectionResult)> m_answer;
    std::function<void()> m_close;
    std::vector<std::shared_ptr<WalletInfo>> m_wallets;
    std::map<qint64, std::vector<std::shared_ptr<WalletInfoAddressInfo>>> m_accounts;
    bool m_loaded = false;
    QLineEdit* m_address = nullptr;
    QPushButton* m_go = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class RefundAddressModal : public QWidget {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    RefundAddressModal(bool isExternal, CryptoCurrency::Ptr currency, std::function<void(QString)> answer,
                       std::function<void()> close, QWidget* parent = nullptr);
    QLineEdit* addressField() const { return m_address; }
    // None while no button is shown.
    QPushButton* button() const { return m_button; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    bool m_isExternal;
    CryptoCurrency::Ptr m_currency;
    QLineEdit* m_address;
    QPushButton* m_button;
};

struct SwapSendExternalArgs {
    QString sendAmount;
    std::shared_ptr<ExchangeTradeViewModelInterface> tradeViewModel;
    CryptoCurrency::Ptr fromCurrency;
    CryptoCurrency::Ptr toCurrency;
    QString payToAddress;
};
// The deposit's QR code, 54 % of the width or, after a tap, 80 %; each tap flips it, the side moving over
// 400 ms (ease-out cubic). While it moves, the code drawn at the larger side is scaled; at rest the code
// is drawn at its side.
class SwapQrToggle : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSmallShare = 0.54;
    static constexpr double kLargeShare = 0.8;
    static constexpr int kResizeMs = 400;

    // `width` stands for the screen's; in a sheet the window under the sheet gives it once shown.
    SwapQrToggle(QString text, std::optional<QString> iconPath, int width, QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    int side() const { return m_side; }
    int sideFor(bool expanded) const;
    void toggle();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setSide(int side);
    void showCodeAt(int side);

    QString m_text;
    std::optional<QString> m_iconPath;
    int m_width;
    bool m_expanded = false;
    int m_side = 0;
    QWidget* m_code = nullptr;
    QPixmap m_large;
    QVariantAnimation* m_animation = nullptr;
};

class SwapSendExternalModal : public QWidget {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    SwapSendExternalModal(SwapSendExternalArgs args, std::function<void()> close, QWidget* parent = nullptr);
    // The text the QR code holds; empty when nothing is shown.
    QString qrText() const { return m_qrText; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QString m_qrText;
    QString m_sendAmount;
    QString m_ticker;
    QString m_extraId;
};

// Opens the pickers as sheets; each answers through its callback only when something was chosen.
void openSwapWalletPicker(QWidget* context, std::shared_ptr<ExchangeViewModelInterface> viewModel,
                          bool isReceive, std::function<void(SwapAddressSelectionResult)> chosen);
// `closed` gets the text of the button, or none when the sheet was closed without it.
void openRefundAddressModal(QWidget* context, CryptoCurrency::Ptr currency, bool isExternal,
                            std::function<void(std::optional<QString>)> closed);
// Closing it also runs `alsoClose` (the sheet under it).
void openSwapSendExternalModal(QWidget* context, SwapSendExternalArgs args, std::function<void()> alsoClose);

} // namespace qv::newui
