#include "send/pay_routing/any_pay_parser.h"

#include "core_services/payment_uri.h"

namespace qv {

bool AnyPayRequest::isLightning() const {
    return detection.currency && detection.currency->raw() == currency_raw::btcln;
}

ChainBinding AnyPayParser::bindingOf(const PaymentRequest& request) {
    const QString scheme = request.scheme.toLower();
    if (scheme == QLatin1String("ethereum")) {
        if (request.chainId)
            return ExplicitEvmChain{*request.chainId};
        return ChainlessEvm{};
    }
    if (scheme.isEmpty())
        return NoEvmBinding{};
    try {
        // "polygon:", "base:" or "bsc:" name their chain by the scheme alone.
        if (const std::optional<int> chainId =
                getChainIdByCryptoCurrency(*CryptoCurrency::fromString(scheme)))
            return ExplicitEvmChain{*chainId};
    } catch (const std::exception&) {
        // A scheme that names no currency binds no chain.
    }
    return NoEvmBinding{};
}

QString AnyPayParser::rawTextOf(const PaymentRequest& request) {
    const QString scheme = request.scheme.toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("lightning"))
        return request.address;
    if (scheme == QLatin1String("ethereum")) {
        return ERC681URI(request.address, request.amount, request.chainId.value_or(1),
                         request.contractAddress, 18, request.rawAmount)
            .toString();
    }
    QString text = scheme + QLatin1Char(':') + request.address;
    if (!request.amount.isEmpty())
        text += QStringLiteral("?amount=") + request.amount;
    return text;
}

AnyPayRequest AnyPayParser::fromRaw(const QString& text) {
    AnyPayRequest request;
    request.rawInput = text;
    request.paymentRequest = PaymentRequest::fromString(text);
    request.detection = UniversalAddressDetector::detectAddress(text);
    request.binding = bindingOf(request.paymentRequest);
    return request;
}

AnyPayRequest AnyPayParser::fromPaymentRequest(const PaymentRequest& paymentRequest) {
    AnyPayRequest request;
    request.rawInput = rawTextOf(paymentRequest);
    request.paymentRequest = paymentRequest;
    request.detection = UniversalAddressDetector::detectAddress(request.rawInput);
    request.binding = bindingOf(paymentRequest);
    return request;
}

} // namespace qv
