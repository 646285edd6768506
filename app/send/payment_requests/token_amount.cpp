// The token amount of a payment request; apart from the reading itself because it logs.
#include "send/payment_requests/payment_request.h"

#include "core/money.h"
#include "core_services/print_v.h"

#include <QRegularExpression>

namespace qv {

std::optional<QString> PaymentRequest::resolveTokenAmount(const CryptoCurrency& token) const {
    if (!amount.isEmpty())
        return amount;
    // A number of base units; a sign or anything else is no amount to pay.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,78}$"));
    if (!rawAmount || !digits.match(*rawAmount).hasMatch())
        return std::nullopt;
    const BigInt raw = bigIntFromDecimalDigits(*rawAmount);
    int decimals = token.decimals();
    // Older requests wrote every token amount with 18 decimals; such a number is far beyond any
    // amount of a token with fewer.
    if (decimals != 18 && raw > pow10(decimals + 9)) {
        printV(QStringLiteral("resolveTokenAmount: reading ") + *rawAmount +
               QStringLiteral(" with legacy 18 decimals"));
        decimals = 18;
    }
    return formatFixed(raw, decimals);
}

} // namespace qv
