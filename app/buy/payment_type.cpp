#include "buy/payment_type.h"

namespace qv {

std::optional<QString> paymentTypeTitle(PaymentType type) {
    switch (type) {
    case PaymentType::all:
        return QStringLiteral("All Payment Methods");
    case PaymentType::bankTransfer:
        return QStringLiteral("Bank Transfer");
    case PaymentType::creditCard:
        return QStringLiteral("Credit Card");
    case PaymentType::debitCard:
        return QStringLiteral("Debit Card");
    case PaymentType::applePay:
        return QStringLiteral("Apple Pay");
    case PaymentType::googlePay:
        return QStringLiteral("Google Pay");
    case PaymentType::revolutPay:
        return QStringLiteral("Revolut Pay");
    case PaymentType::neteller:
        return QStringLiteral("Neteller");
    case PaymentType::skrill:
        return QStringLiteral("Skrill");
    case PaymentType::sepa:
        return QStringLiteral("SEPA");
    case PaymentType::sepaInstant:
        return QStringLiteral("SEPA Instant");
    case PaymentType::ach:
        return QStringLiteral("ACH");
    case PaymentType::achInstant:
        return QStringLiteral("ACH Instant");
    case PaymentType::Khipu:
        return QStringLiteral("Khipu");
    case PaymentType::palomaBanktTansfer:
        return QStringLiteral("Paloma Bank Transfer");
    case PaymentType::ovo:
        return QStringLiteral("OVO");
    case PaymentType::zaloPay:
        return QStringLiteral("Zalo Pay");
    case PaymentType::zaloBankTransfer:
        return QStringLiteral("Zalo Bank Transfer");
    case PaymentType::gcash:
        return QStringLiteral("GCash");
    case PaymentType::imps:
        return QStringLiteral("IMPS");
    case PaymentType::dana:
        return QStringLiteral("DANA");
    case PaymentType::ideal:
        return QStringLiteral("iDEAL");
    case PaymentType::paypal:
        return QStringLiteral("PayPal");
    case PaymentType::sepaOpenBankingPayment:
        return QStringLiteral("SEPA Open Banking Payment");
    case PaymentType::gbpOpenBankingPayment:
        return QStringLiteral("GBP Open Banking Payment");
    case PaymentType::lowCostAch:
        return QStringLiteral("Low Cost ACH");
    case PaymentType::mobileWallet:
        return QStringLiteral("Mobile Wallet");
    case PaymentType::pixInstantPayment:
        return QStringLiteral("PIX Instant Payment");
    case PaymentType::yellowCardBankTransfer:
        return QStringLiteral("Yellow Card Bank Transfer");
    case PaymentType::fiatBalance:
        return QStringLiteral("Fiat Balance");
    case PaymentType::bancontact:
        return QStringLiteral("Bancontact");
    case PaymentType::pixPay:
        return QStringLiteral("PIX Pay");
    case PaymentType::moonpayCashApp:
        return QStringLiteral("Cash App");
    case PaymentType::moonpayBalance:
        return QStringLiteral("MoonPay Balance");
    case PaymentType::unknown:
        break;
    }
    return std::nullopt;
}

namespace {

const QString kFolder = QStringLiteral("assets/new-ui/buy_payment_methods/");

} // namespace

std::optional<QString> paymentTypeIconPath(PaymentType type) {
    switch (type) {
    case PaymentType::all:
        return kFolder + QStringLiteral("all_methods.svg");
    case PaymentType::bankTransfer:
        return kFolder + QStringLiteral("bank_transfer.svg");
    case PaymentType::creditCard:
    case PaymentType::debitCard:
    case PaymentType::yellowCardBankTransfer:
        return kFolder + QStringLiteral("debit_card.svg");
    case PaymentType::applePay:
        return kFolder + QStringLiteral("apple_pay.svg");
    case PaymentType::googlePay:
        return kFolder + QStringLiteral("google_pay.svg");
    case PaymentType::revolutPay:
        return QStringLiteral("assets/images/revolut_dark.svg");
    case PaymentType::skrill:
        return QStringLiteral("assets/images/skrill.svg");
    case PaymentType::paypal:
        return kFolder + QStringLiteral("paypal.svg");
    default:
        return std::nullopt;
    }
}

std::optional<QString> paymentTypeLightIconPath(PaymentType type) {
    switch (type) {
    case PaymentType::all:
        return QStringLiteral("assets/images/usd_round_light.svg");
    case PaymentType::bankTransfer:
        return QStringLiteral("assets/images/bank_light.svg");
    case PaymentType::creditCard:
    case PaymentType::debitCard:
    case PaymentType::yellowCardBankTransfer:
        return kFolder + QStringLiteral("debit_card.svg");
    case PaymentType::applePay:
        return QStringLiteral("assets/images/apple_pay_round_light.svg");
    case PaymentType::revolutPay:
        return QStringLiteral("assets/images/revolut_light.svg");
    case PaymentType::skrill:
        return QStringLiteral("assets/images/skrill.svg");
    default:
        return std::nullopt;
    }
}

bool paymentTypeIsMonochromeIcon(PaymentType type) {
    const std::optional<QString> icon = paymentTypeIconPath(type);
    return icon && (*icon == kFolder + QStringLiteral("all_methods.svg") ||
                    *icon == kFolder + QStringLiteral("debit_card.svg") ||
                    *icon == kFolder + QStringLiteral("bank_transfer.svg"));
}

QString paymentTypeName(PaymentType type) {
    switch (type) {
    case PaymentType::all:
        return QStringLiteral("all");
    case PaymentType::bankTransfer:
        return QStringLiteral("bankTransfer");
    case PaymentType::creditCard:
        return QStringLiteral("creditCard");
    case PaymentType::debitCard:
        return QStringLiteral("debitCard");
    case PaymentType::applePay:
        return QStringLiteral("applePay");
    case PaymentType::googlePay:
        return QStringLiteral("googlePay");
    case PaymentType::revolutPay:
        return QStringLiteral("revolutPay");
    case PaymentType::neteller:
        return QStringLiteral("neteller");
    case PaymentType::skrill:
        return QStringLiteral("skrill");
    case PaymentType::sepa:
        return QStringLiteral("sepa");
    case PaymentType::sepaInstant:
        return QStringLiteral("sepaInstant");
    case PaymentType::ach:
        return QStringLiteral("ach");
    case PaymentType::achInstant:
        return QStringLiteral("achInstant");
    case PaymentType::Khipu:
        return QStringLiteral("Khipu");
    case PaymentType::palomaBanktTansfer:
        return QStringLiteral("palomaBanktTansfer");
    case PaymentType::ovo:
        return QStringLiteral("ovo");
    case PaymentType::zaloPay:
        return QStringLiteral("zaloPay");
    case PaymentType::zaloBankTransfer:
        return QStringLiteral("zaloBankTransfer");
    case PaymentType::gcash:
        return QStringLiteral("gcash");
    case PaymentType::imps:
        return QStringLiteral("imps");
    case PaymentType::dana:
        return QStringLiteral("dana");
    case PaymentType::ideal:
        return QStringLiteral("ideal");
    case PaymentType::paypal:
        return QStringLiteral("paypal");
    case PaymentType::sepaOpenBankingPayment:
        return QStringLiteral("sepaOpenBankingPayment");
    case PaymentType::gbpOpenBankingPayment:
        return QStringLiteral("gbpOpenBankingPayment");
    case PaymentType::lowCostAch:
        return QStringLiteral("lowCostAch");
    case PaymentType::mobileWallet:
        return QStringLiteral("mobileWallet");
    case PaymentType::pixInstantPayment:
        return QStringLiteral("pixInstantPayment");
    case PaymentType::yellowCardBankTransfer:
        return QStringLiteral("yellowCardBankTransfer");
    case PaymentType::fiatBalance:
        return QStringLiteral("fiatBalance");
    case PaymentType::bancontact:
        return QStringLiteral("bancontact");
    case PaymentType::pixPay:
        return QStringLiteral("pixPay");
    case PaymentType::moonpayCashApp:
        return QStringLiteral("moonpayCashApp");
    case PaymentType::moonpayBalance:
        return QStringLiteral("moonpayBalance");
    case PaymentType::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString paymentTypeText(PaymentType type) {
    return QStringLiteral("PaymentType.") + paymentTypeName(type);
}

} // namespace qv
