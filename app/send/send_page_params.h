#pragma once
// What the send page is opened with: a payment request to apply or a raw text to read, what it is for
// (an ordinary payment, or moving funds into or out of the Lightning balance or MWEB), the currency to start
// from and which coins it may spend. A plain value.

#include "core/crypto_currency.h"
#include "core/wallet_enums.h"
#include "send/payment_requests/payment_request.h"

#include <QString>

#include <optional>

namespace qv {

enum class SendPageModes { normal, lightningDeposit, lightningWithdrawal, mwebDeposit, mwebWithdrawal };

struct SendPageParams {
    std::optional<PaymentRequest> initialPaymentRequest;
    std::optional<QString> initialRawInput;
    SendPageModes mode = SendPageModes::normal;
    CryptoCurrency::Ptr initialCurrency;
    UnspentCoinType unspentCoinType = UnspentCoinType::any;
};

} // namespace qv
