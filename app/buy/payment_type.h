#pragma once
// The ways of paying a buy or sell provider, in their fixed order, and the title each one is shown with;
// the last, `unknown`, has none (a quote of that type names its own).

#include <QString>

#include <optional>

namespace qv {

enum class PaymentType {
    all,
    bankTransfer,
    creditCard,
    debitCard,
    applePay,
    googlePay,
    revolutPay,
    neteller,
    skrill,
    sepa,
    sepaInstant,
    ach,
    achInstant,
    Khipu,
    palomaBanktTansfer,
    ovo,
    zaloPay,
    zaloBankTransfer,
    gcash,
    imps,
    dana,
    ideal,
    paypal,
    sepaOpenBankingPayment,
    gbpOpenBankingPayment,
    lowCostAch,
    mobileWallet,
    pixInstantPayment,
    yellowCardBankTransfer,
    fiatBalance,
    bancontact,
    pixPay,
    moonpayCashApp,
    moonpayBalance,
    unknown,
};

// None for `unknown`.
std::optional<QString> paymentTypeTitle(PaymentType type);
// The dark-theme icon, and the light-theme one; none where the table has no entry.
std::optional<QString> paymentTypeIconPath(PaymentType type);
std::optional<QString> paymentTypeLightIconPath(PaymentType type);
// The all-methods, debit-card and bank-transfer icons, which take the text colour.
bool paymentTypeIsMonochromeIcon(PaymentType type);
// The value's name ("sepaInstant"), and "PaymentType." followed by it.
QString paymentTypeName(PaymentType type);
QString paymentTypeText(PaymentType type);

} // namespace qv
