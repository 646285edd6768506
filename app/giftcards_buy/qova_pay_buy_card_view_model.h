#pragma once
// The state of buying one vendor's gift cards with the current wallet: amount and quantity within the
// card's limits, the payment methods the wallet can pay with, the order made at the gift-card service,
// its payment through the send view model, the countdown to the order's expiry and the order record
// that lists the purchase among the user's orders.
//
// An amount counts only above 0, and a card without a readable maximum has none (no upper limit). The
// payment is built only for data whose link agrees with the order's address and price and whose address
// is one of the paying currency: money never goes where the order does not say. Failures reach the page
// through the send view model's state only, except the session failure, which the caller gets.
//
// Runs on the UI thread; the countdown ticks on the scheduler.

#include "core/wallet_type.h"
#include "giftcards/qova_pay_records.h"
#include "giftcards/qova_pay_service.h"

#include <boxstore/box.h>
#include <qvreactive/reactive.h>
#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class SendViewModel;

struct QovaPayBuyCardCollaborators {
    std::shared_ptr<QovaPayService> qovaPayService;
    std::shared_ptr<SendViewModel> sendViewModel;
    // The box "Orders".
    std::shared_ptr<qvbox::Box> ordersBox;
    // Runs the countdown's ticks; null: the thread's default scheduler, else a timer-based one of its own.
    reactive::Scheduler* scheduler = nullptr;
    // The local time now.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Whether this build can pay over Lightning; empty: the Bitcoin proxy's answer.
    std::function<bool()> lightningAvailable;
};

// The price text and card id of the chosen denomination or prepaid range.
struct QovaPaySelectedOption {
    QString priceText;
    std::optional<qint64> cardId;
};

class QovaPayBuyCardViewModel {
public:
    // The vendor must have a card.
    QovaPayBuyCardViewModel(QovaPayVendor vendor, QovaPayBuyCardCollaborators collaborators);
    ~QovaPayBuyCardViewModel();
    QovaPayBuyCardViewModel(const QovaPayBuyCardViewModel&) = delete;
    QovaPayBuyCardViewModel& operator=(const QovaPayBuyCardViewModel&) = delete;

    // ---- plain state ----
    QovaPayVendor vendor;
    QovaPayCard card;
    WalletType walletType;
    std::optional<QovaPayOrder> order;
    std::optional<QDateTime> expirationTime;
    std::optional<std::chrono::milliseconds> remainingTime;
    bool confirmsNoVpn = false;
    bool confirmsVoidedRefund = false;
    bool confirmsTermsAgreed = false;
    double minAmount = 0;
    // Infinity when the card names no maximum.
    double maxAmount = 0;
    QovaPaySelectedOption selectedOption;

    // ---- observable values ----
    reactive::Observable<double> amount{0.0};
    reactive::Observable<qint64> quantity{1};
    reactive::Observable<bool> isPurchasing{false};
    reactive::Observable<bool> isOrderExpired{false};
    reactive::Observable<QString> formattedRemainingTime;
    reactive::Observable<std::optional<QovaPayPaymentMethod>> selectedPaymentMethod;

private:
    // Bumped when the plain limits change, so that the sufficiency follows them.
    reactive::Observable<int> m_limitsRevision{0};

public:
    reactive::Computed<std::vector<QovaPayPaymentMethod>> availableMethods;
    reactive::Computed<bool> isAmountSufficient;
    reactive::Computed<double> totalAmount;

    // ---- plain getters ----
    bool isDenominationSelected() const;
    bool hasMaxAmount() const;
    QCoro::Task<bool> isUserLogged();
    SendViewModel& sendViewModel() const { return *m_c.sendViewModel; }

    // ---- actions ----
    // "," reads as "."; an empty text or one that is no number changes nothing.
    void onAmountChanged(const QString& text);
    qint64 onQuantityChanged(std::optional<qint64> value);
    void onPrepaidRangeChanged(const PrepaidRange& range);
    void chooseMethod(QovaPayPaymentMethod method);
    // Ends normally on every failure (it is in the send view model's state) except the session failure.
    QCoro::Task<> createOrder();
    QCoro::Task<> confirmSending(CryptoPaymentData data);
    void updateRemainingTime();
    void disposeExpirationTimer();
    void _startExpirationTimer();

    // HH:MM:SS, the hours not wrapped at a day.
    static QString formatDuration(std::chrono::milliseconds duration);
    // The shortest text that reads back as the same number; a whole number keeps one decimal.
    static QString decimalText(double value);
    // The currency code an order paid by the method is stored with.
    static QString orderCurrencyOf(QovaPayPaymentMethod method);

    // One line per observable and computed value, as name: value.
    QString toString() const;

private:
    bool lightningAvailable() const;
    QCoro::Task<> placeOrder();
    // The data to pay the order with, or QovaPayNoDataException.
    CryptoPaymentData payableData() const;
    void storeOrder(const CryptoPaymentData& data);
    void fail(const QString& text);

    QovaPayBuyCardCollaborators m_c;
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
    reactive::Scheduler* m_scheduler = nullptr;
    // Bumped when the timer stops: ticks of an older timer end.
    quint64 m_timer = 0;
    bool m_timerRunning = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
