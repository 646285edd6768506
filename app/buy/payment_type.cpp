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

} // namespace qv
