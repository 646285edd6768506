#include "giftcards_buy/qova_pay_buy_card_view_model.h"

#include "buy/order.h"
#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "exchange/trade_state.h"
#include "forms/address_validator.h"
#include "forms/execution_state.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "send/view_model/send_view_model.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace qv {

namespace {

const QString kNoData = QStringLiteral("Payment data or order is not available.");
const QString kUnsupported =
    QStringLiteral("Unsupported wallet type, please use Bitcoin, Monero, Litecoin or Zcash.");
const QString kExpired = QStringLiteral("Order has expired.");

// Absent, empty or unreadable gives nothing; "," reads as ".".
std::optional<double> toDouble(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QString(*text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString methodName(QovaPayPaymentMethod method) {
    switch (method) {
    case QovaPayPaymentMethod::BTC:
        return QStringLiteral("BTC");
    case QovaPayPaymentMethod::BTC_LN:
        return QStringLiteral("BTC_LN");
    case QovaPayPaymentMethod::XMR:
        return QStringLiteral("XMR");
    case QovaPayPaymentMethod::LTC:
        return QStringLiteral("LTC");
    case QovaPayPaymentMethod::LTC_MWEB:
        return QStringLiteral("LTC_MWEB");
    case QovaPayPaymentMethod::ZEC:
        return QStringLiteral("ZEC");
    }
    return {};
}

bool isPayable(WalletType type) {
    return type == WalletType::bitcoin || type == WalletType::monero || type == WalletType::litecoin ||
           type == WalletType::zcash;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QovaPayBuyCardViewModel::QovaPayBuyCardViewModel(QovaPayVendor vendorValue,
                                                 QovaPayBuyCardCollaborators collaborators)
    : vendor(std::move(vendorValue)), card(vendor.card.value_or(QovaPayCard())),
      walletType(collaborators.sendViewModel->sendWallet.get()
                     ? collaborators.sendViewModel->sendWallet.get()->type()
                     : WalletType::none),
      availableMethods([this] {
          using M = QovaPayPaymentMethod;
          switch (walletType) {
          case WalletType::monero:
              return std::vector<M>{M::XMR};
          case WalletType::bitcoin: {
              const auto wallet = m_c.sendViewModel->sendWallet.get();
              if (wallet && wallet->walletInfo() && wallet->walletInfo()->hardwareWalletType)
                  return std::vector<M>{M::BTC};
              // A build without Lightning offers no Lightning payment: it could only fail.
              if (!lightningAvailable())
                  return std::vector<M>{M::BTC};
              return std::vector<M>{M::BTC, M::BTC_LN};
          }
          case WalletType::litecoin:
              if (m_c.sendViewModel->isMwebEnabled())
                  return std::vector<M>{M::LTC, M::LTC_MWEB};
              return std::vector<M>{M::LTC};
          case WalletType::zcash:
              return std::vector<M>{M::ZEC};
          default:
              return std::vector<M>{};
          }
      }),
      isAmountSufficient([this] {
          (void)m_limitsRevision.get();
          const double value = amount.get();
          // Nothing is bought for nothing, whatever the limits say.
          if (!(value > 0))
              return false;
          if (minAmount <= value && value <= maxAmount)
              return true;
          return isDenominationSelected() && quantity.get() >= 1;
      }),
      totalAmount([this] { return amount.get() * static_cast<double>(quantity.get()); }),
      m_c(std::move(collaborators)) {
    if (!card.prepaidRanges.empty()) {
        minAmount = card.prepaidRanges.front().min;
        maxAmount = card.prepaidRanges.front().max;
    } else {
        minAmount = toDouble(card.minValue).value_or(0);
        maxAmount = toDouble(card.maxValue).value_or(std::numeric_limits<double>::infinity());
    }
    m_scheduler = m_c.scheduler ? m_c.scheduler : reactive::defaultScheduler();
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<QtTimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    reactive::runInAction([&] {
        if (!card.denominations.empty())
            amount.set(card.denominations.front().value);
        const std::vector<QovaPayPaymentMethod> methods =
            reactive::untracked([&] { return availableMethods.get(); });
        if (!methods.empty())
            selectedPaymentMethod.set(methods.front());
    });
}

QovaPayBuyCardViewModel::~QovaPayBuyCardViewModel() {
    *m_alive = false;
}

bool QovaPayBuyCardViewModel::isDenominationSelected() const {
    const double value = amount.get();
    return std::any_of(card.denominations.begin(), card.denominations.end(),
                       [value](const Denomination& d) { return d.value == value; });
}

bool QovaPayBuyCardViewModel::hasMaxAmount() const {
    return std::isfinite(maxAmount);
}

bool QovaPayBuyCardViewModel::lightningAvailable() const {
    if (m_c.lightningAvailable)
        return m_c.lightningAvailable();
    Bitcoin* proxy = bitcoin();
    return proxy && proxy->isLightningAvailable();
}

QCoro::Task<bool> QovaPayBuyCardViewModel::isUserLogged() {
    return m_c.qovaPayService->isLogged();
}

void QovaPayBuyCardViewModel::onAmountChanged(const QString& text) {
    if (text.isEmpty())
        return;
    const QString replaced = QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = replaced.toDouble(&ok);
    // The entries let only numbers through; anything else must not become an amount.
    if (!ok || !std::isfinite(value))
        return;
    reactive::runInAction([&] {
        amount.set(value);
        if (!card.prepaidRanges.empty())
            selectedOption = QovaPaySelectedOption{replaced, selectedOption.cardId};
    });
}

qint64 QovaPayBuyCardViewModel::onQuantityChanged(std::optional<qint64> value) {
    const qint64 set = value.value_or(1);
    reactive::runInAction([&] { quantity.set(set); });
    return set;
}

void QovaPayBuyCardViewModel::onPrepaidRangeChanged(const PrepaidRange& range) {
    reactive::runInAction([&] {
        minAmount = range.min;
        maxAmount = range.max;
        selectedOption = QovaPaySelectedOption{decimalText(range.min), wholeNumber(range.cardId)};
        const double current = reactive::untracked([&] { return amount.get(); });
        if (current < range.min || current > range.max)
            amount.set(range.min);
        // The limits are plain fields: the sufficiency must be worked out again.
        m_limitsRevision.set(m_limitsRevision.get() + 1);
    });
}

void QovaPayBuyCardViewModel::chooseMethod(QovaPayPaymentMethod method) {
    reactive::runInAction([&] { selectedPaymentMethod.set(method); });
    if (walletType == WalletType::litecoin)
        m_c.sendViewModel->setAllowMwebCoins(method == QovaPayPaymentMethod::LTC_MWEB);
}

QCoro::Task<> QovaPayBuyCardViewModel::createOrder() {
    if (!isPayable(walletType)) {
        fail(kUnsupported);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    // Kept for the whole purchase, whatever happens to the page meanwhile.
    const std::shared_ptr<SendViewModel> send = m_c.sendViewModel;
    std::exception_ptr failure;
    try {
        co_await placeOrder();
    } catch (const QovaPayUnauthorizedException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive) {
        const QString text = send->translateErrorMessage(failure, walletType, send->currency());
        fail(text);
    }
}

QCoro::Task<> QovaPayBuyCardViewModel::placeOrder() {
    const std::shared_ptr<bool> alive = m_alive;
    qint64 cardId = card.id;
    QString price = decimalText(reactive::untracked([&] { return amount.get(); }));
    if (!card.prepaidRanges.empty()) {
        if (selectedOption.cardId)
            cardId = *selectedOption.cardId;
        if (!selectedOption.priceText.isEmpty())
            price = selectedOption.priceText;
    } else if (reactive::untracked([&] { return isDenominationSelected(); })) {
        if (selectedOption.cardId)
            cardId = *selectedOption.cardId;
        price = selectedOption.priceText;
    }
    const qint64 count = reactive::untracked([&] { return quantity.get(); });
    QovaPayOrder made = co_await m_c.qovaPayService->createOrder(cardId, price, count, confirmsNoVpn,
                                                                 confirmsVoidedRefund, confirmsTermsAgreed);
    if (!*alive)
        co_return;
    order = std::move(made);
    const CryptoPaymentData data = payableData();
    co_await confirmSending(data);
    if (!*alive)
        co_return;
    const QDateTime expires = order->paymentData.expirationTime;
    expirationTime = expires.isValid() ? std::optional<QDateTime>(expires) : std::nullopt;
    storeOrder(data);
    updateRemainingTime();
    _startExpirationTimer();
}

CryptoPaymentData QovaPayBuyCardViewModel::payableData() const {
    const std::optional<QovaPayPaymentMethod> method =
        reactive::untracked([&] { return selectedPaymentMethod.get(); });
    const std::optional<CryptoPaymentData> data =
        QovaPayOrder::getPaymentDataFor(method, order ? &*order : nullptr);
    // The address must be one the paying currency can send to: an address of another network would lose
    // the money.
    if (!data || data->address.isEmpty() || !m_c.sendViewModel->addressValidator().isValid(data->address))
        throw QovaPayNoDataException(kNoData);
    return *data;
}

QCoro::Task<> QovaPayBuyCardViewModel::confirmSending(CryptoPaymentData data) {
    SendViewModel& send = *m_c.sendViewModel;
    send.clearOutputs();
    const std::shared_ptr<Output> output = send.outputs.at(0);
    reactive::runInAction([&] { output->address.set(data.address); });
    output->setCryptoAmount(data.price);
    (void)co_await send.createTransaction(nullptr, std::nullopt);
}

void QovaPayBuyCardViewModel::storeOrder(const CryptoPaymentData& data) {
    const std::optional<QovaPayPaymentMethod> method =
        reactive::untracked([&] { return selectedPaymentMethod.get(); });
    const auto wallet = m_c.sendViewModel->sendWallet.get();
    const std::shared_ptr<WalletInfo> info = wallet ? wallet->walletInfo() : nullptr;
    Order record;
    record.amount = data.amountFrom;
    record.createdAt = m_c.now();
    record.sourceCurrency = method ? std::optional<QString>(orderCurrencyOf(*method)) : std::nullopt;
    record.id = order->orderId;
    record.address = data.address;
    record.destinationCurrency = order->currencyCode;
    record.transferId = order->externalId.value_or(QString());
    record.walletId = info ? info->id : QString();
    record.stateRaw = TradeState::deserialize(order->status).raw();
    record.receiveAmount = order->subtotal;
    record.quantity = QString::number(order->quantity);
    record.sourceRaw = OrderSourceDescription::order().raw;
    record.providerRaw = OrderProviderDescription::qovaPay().raw;
    m_c.ordersBox->add(qvbox::Value::object(record));
}

void QovaPayBuyCardViewModel::fail(const QString& text) {
    reactive::runInAction([&] { m_c.sendViewModel->state.set(ExecutionState::failure(text)); });
}

void QovaPayBuyCardViewModel::_startExpirationTimer() {
    const quint64 timer = ++m_timer;
    m_timerRunning = true;
    const std::weak_ptr<bool> alive = m_alive;
    auto tick = std::make_shared<std::function<void()>>();
    // The task holds only a weak link to itself: a stopped timer's last task frees it.
    std::weak_ptr<std::function<void()>> weakTick = tick;
    *tick = [this, alive, timer, weakTick] {
        const auto a = alive.lock();
        if (!a || !*a || timer != m_timer)
            return;
        updateRemainingTime();
        if (timer != m_timer)
            return;
        if (const auto next = weakTick.lock())
            m_scheduler->schedule(std::chrono::seconds(1), [next] { (*next)(); });
    };
    m_scheduler->schedule(std::chrono::seconds(1), [tick] { (*tick)(); });
}

void QovaPayBuyCardViewModel::updateRemainingTime() {
    if (!expirationTime) {
        reactive::runInAction([&] { formattedRemainingTime.set(QString()); });
        return;
    }
    remainingTime = std::chrono::milliseconds(m_c.now().msecsTo(*expirationTime));
    const bool expired = remainingTime->count() < 0;
    reactive::runInAction([&] { isOrderExpired.set(expired); });
    if (expired) {
        disposeExpirationTimer();
        fail(kExpired);
        return;
    }
    reactive::runInAction([&] { formattedRemainingTime.set(formatDuration(*remainingTime)); });
}

void QovaPayBuyCardViewModel::disposeExpirationTimer() {
    if (m_timerRunning) {
        ++m_timer;
        m_timerRunning = false;
    }
    remainingTime.reset();
    reactive::runInAction([&] { formattedRemainingTime.set(QString()); });
    expirationTime.reset();
}

QString QovaPayBuyCardViewModel::formatDuration(std::chrono::milliseconds duration) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
           two(seconds % 60);
}

QString QovaPayBuyCardViewModel::decimalText(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString QovaPayBuyCardViewModel::orderCurrencyOf(QovaPayPaymentMethod method) {
    switch (method) {
    case QovaPayPaymentMethod::BTC:
    case QovaPayPaymentMethod::BTC_LN:
        return QStringLiteral("BTC");
    case QovaPayPaymentMethod::XMR:
        return QStringLiteral("XMR");
    case QovaPayPaymentMethod::LTC:
    case QovaPayPaymentMethod::LTC_MWEB:
        return QStringLiteral("LTC");
    case QovaPayPaymentMethod::ZEC:
        return QStringLiteral("ZEC");
    }
    return {};
}

QString QovaPayBuyCardViewModel::toString() const {
    const std::optional<QovaPayPaymentMethod> method = selectedPaymentMethod.get();
    QStringList methods;
    for (QovaPayPaymentMethod m : availableMethods.get())
        methods << methodName(m);
    const auto line = [](const char* name, const QString& value) {
        return QString::fromUtf8(name) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    return line("amount", decimalText(amount.get())) + line("quantity", QString::number(quantity.get())) +
           line("isPurchasing", boolText(isPurchasing.get())) +
           line("isOrderExpired", boolText(isOrderExpired.get())) +
           line("formattedRemainingTime", formattedRemainingTime.get()) +
           line("selectedPaymentMethod", method ? methodName(*method) : QStringLiteral("null")) +
           line("isAmountSufficient", boolText(isAmountSufficient.get())) +
           line("totalAmount", decimalText(totalAmount.get())) +
           line("availableMethods", QLatin1Char('[') + methods.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

} // namespace qv
