#pragma once
// Turns an input into an AnyPayRequest; never throws, whatever the input.

#include "send/pay_routing/any_pay_request.h"

namespace qv {

class AnyPayParser {
public:
    static AnyPayRequest fromRaw(const QString& text);
    // The raw input is the text rebuilt from the request, and detection runs on that text.
    static AnyPayRequest fromPaymentRequest(const PaymentRequest& request);

    static ChainBinding bindingOf(const PaymentRequest& request);
    static QString rawTextOf(const PaymentRequest& request);
};

} // namespace qv
