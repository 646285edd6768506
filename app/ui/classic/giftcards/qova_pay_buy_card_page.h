#pragma once
// Buying one vendor's gift card with the current wallet: the card, its amount entry, the payment method,
// the checks before an order (cards that cannot be bought here, the sign-in, the three confirmations),
// and then the send's course through the confirmation sheet with the order's countdown to the "sent"
// sheet, after which the page closes.

#include "core/link_opener.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/confirm_sending_sheet.h"
#include "ui/classic/kit/web_image.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <memory>

class QHBoxLayout;
class QWidget;

namespace qv {

class QovaPayBuyCardViewModel;
class TextHolder;
struct ExecutionState;

namespace kit {
class LoadingPrimaryButton;
class StandardCheckbox;
} // namespace kit

// Whether the card's name holds one of the words of cards that are not sold in the application. Whole
// words only: "Applebee's" is not "apple".
bool isGiftCardUnavailableHere(const QString& cardName);

class QovaPayBuyCardPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kPurchaseButtonName = "qova_pay_buy_page_purchase_button";
    static constexpr const char* kPaymentMethodsName = "qova_pay_buy_page_payment_methods";
    static constexpr const char* kMwebRowName = "qova_pay_buy_page_unspent_coin_button_key";
    static constexpr const char* kConfirmSheetName = "qova_pay_buy_page_confirm_sending_dialog_key";
    static constexpr const char* kSentSheetName = "qova_pay_buy_page_transaction_sent_bottom_sheet_key";
    static constexpr const char* kFailureButtonName = "qova_pay_buy_page_send_failure_dialog_button_key";
    static constexpr const char* kUnavailableAlertName = "qova_pay_buy_page_unavailable_alert";
    static constexpr const char* kFailureAlertName = "qova_pay_buy_page_send_failure_dialog";
    static constexpr const char* kLoadingSheetName = "qova_pay_buy_page_loading_sheet";
    static constexpr const char* kDeviceSheetName = "qova_pay_buy_page_device_sheet";

    QovaPayBuyCardPage(std::shared_ptr<QovaPayBuyCardViewModel> viewModel, kit::WebImageLoaderPtr loader,
                       UrlOpener openUrl, QUrl termsUrl, QWidget* parent = nullptr);
    ~QovaPayBuyCardPage() override;

    QovaPayBuyCardViewModel& viewModel() const { return *m_viewModel; }
    kit::LoadingPrimaryButton* purchaseButton() const { return m_purchase; }
    // The open confirmation sheet, null when none is open.
    kit::ConfirmSendingBottomSheet* confirmSheet() const { return m_confirmSheet; }
    TextHolder* amountController() const { return m_amountController; }

protected:
    QString title() const override;
    kit::AppBarStyle appBarStyle() const override { return kit::AppBarStyle::completelyTransparent; }
    QWidget* middle() override;
    QWidget* trailing() override;
    QWidget* body() override;
    void popWidget() override { m_popped = true; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setEffects();
    void handleDispose();
    void onState(const ExecutionState& state);
    void showFailure(const QString& text);
    void showConfirmSheet();
    void showSentSheet();
    void rebuildPaymentMethods();
    void refreshPurchaseButton();
    bool mounted() const { return !m_popped; }
    static QCoro::Task<> purchase(QPointer<QovaPayBuyCardPage> page);
    static QCoro::Task<> purchaseCard(QPointer<QovaPayBuyCardPage> page);
    static QCoro::Task<> commit(QPointer<QovaPayBuyCardPage> page);
    static QCoro::Task<> dismiss(QPointer<QovaPayBuyCardPage> page);

    std::shared_ptr<QovaPayBuyCardViewModel> m_viewModel;
    kit::WebImageLoaderPtr m_loader;
    UrlOpener m_openUrl;
    QUrl m_termsUrl;
    bool m_effectsInstalled = false;
    bool m_popped = false;
    QPointer<QWidget> m_overlayCtx;
    TextHolder* m_amountController;
    TextHolder* m_quantityController;
    QPointer<kit::BaseBottomSheet> m_loadingSheet;
    QPointer<kit::ConfirmSendingBottomSheet> m_confirmSheet;
    QPointer<kit::BaseBottomSheet> m_deviceSheet;
    kit::LoadingPrimaryButton* m_purchase = nullptr;
    QWidget* m_methodsHost = nullptr;
    QHBoxLayout* m_methodsRow = nullptr;
    kit::StandardCheckbox* m_mweb = nullptr;
    QWidget* m_mwebRow = nullptr;
    reactive::Disposer m_amountAutorun;
    reactive::Disposer m_stateReaction;
    reactive::Disposer m_expiryReaction;
    reactive::Disposer m_methodsAutorun;
    reactive::Disposer m_mwebAutorun;
    reactive::Disposer m_buttonAutorun;
    reactive::Disposer m_countdownAutorun;
};

} // namespace qv
