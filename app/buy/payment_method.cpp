#include "buy/buy_sell_view_model_interface.h"

#include <QHash>

namespace qv {

PaymentMethod PaymentMethod::make(PaymentType type, QString givenTitle, QString givenIconPath,
                                  std::optional<QString> customPaymentMethodType) {
    PaymentMethod method;
    method.paymentType = type;
    method.title = paymentTypeTitle(type).value_or(givenTitle);
    method.darkIconPath = paymentTypeIconPath(type).value_or(givenIconPath);
    method.lightIconPath = paymentTypeLightIconPath(type).value_or(givenIconPath);
    method.isMonochrome = paymentTypeIsMonochromeIcon(type);
    method.givenTitle = std::move(givenTitle);
    method.givenIconPath = std::move(givenIconPath);
    method.customPaymentMethodType = std::move(customPaymentMethodType);
    return method;
}

PaymentMethod PaymentMethod::all() {
    return make(PaymentType::all, QStringLiteral("All Payment Methods"),
                QStringLiteral("assets/new-ui/buy_payment_methods/all_methods.svg"));
}

std::optional<PaymentType> PaymentMethod::getPaymentTypeId(const std::optional<QString>& id) {
    static const QHash<QString, PaymentType> byId = [] {
        QHash<QString, PaymentType> ids;
        const auto add = [&ids](std::initializer_list<const char*> names, PaymentType type) {
            for (const char* name : names)
                ids.insert(QString::fromLatin1(name), type);
        };
        // The card service's "yellow_card_bank_transfer" is an ordinary bank transfer here.
        add({"banktransfer", "bank", "yellow_card_bank_transfer"}, PaymentType::bankTransfer);
        add({"creditcard", "card", "credit_debit_card"}, PaymentType::creditCard);
        add({"debitcard"}, PaymentType::debitCard);
        add({"applepay", "apple_pay"}, PaymentType::applePay);
        add({"googlepay", "google_pay"}, PaymentType::googlePay);
        add({"revolutpay"}, PaymentType::revolutPay);
        add({"neteller"}, PaymentType::neteller);
        add({"skrill"}, PaymentType::skrill);
        add({"sepabanktransfer", "sepa", "sepa_bank_transfer"}, PaymentType::sepa);
        add({"sepainstant", "sepa_instant"}, PaymentType::sepaInstant);
        add({"ach", "ach_bank_transfer"}, PaymentType::ach);
        add({"iach", "instant_ach"}, PaymentType::achInstant);
        add({"khipu"}, PaymentType::Khipu);
        add({"palomabanktransfer"}, PaymentType::palomaBanktTansfer);
        add({"ovo"}, PaymentType::ovo);
        add({"zalopay"}, PaymentType::zaloPay);
        add({"zalobanktransfer", "za_bank_transfer"}, PaymentType::zaloBankTransfer);
        add({"gcash"}, PaymentType::gcash);
        add({"imps"}, PaymentType::imps);
        add({"dana"}, PaymentType::dana);
        add({"ideal"}, PaymentType::ideal);
        add({"paypal"}, PaymentType::paypal);
        add({"sepa_open_banking_payment"}, PaymentType::sepaOpenBankingPayment);
        add({"bancontact"}, PaymentType::bancontact);
        add({"pix"}, PaymentType::pixPay);
        return ids;
    }();
    if (!id)
        return std::nullopt;
    const auto found = byId.constFind(id->toLower());
    if (found == byId.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace qv
