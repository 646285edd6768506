#include "send/payment_requests/universal_address_detector.h"

#include "core_services/payment_uri.h"
#include "forms/address_validator.h"
#include "forms/ecma_pattern.h"
#include "send/payment_requests/payment_request.h"

#include <vector>

namespace qv {

namespace {

struct DetectionPattern {
    EcmaPattern pattern;
    int currency; // raw number in the currency table
};

// Tried in this order; the first match decides (a "3…" address is Bitcoin before it can be Litecoin).
const std::vector<DetectionPattern>& patterns() {
    using namespace currency_raw;
    static const std::vector<DetectionPattern> list = [] {
        const auto p = [](const QString& source, bool ignoreCase = false) {
            return EcmaPattern(source, ignoreCase);
        };
        std::vector<DetectionPattern> l;
        l.push_back({p(QStringLiteral("^(lightning:)?(lnbc|lntb|lnbs|lnbcrt)[a-z0-9]+$"), true), btcln});
        l.push_back({p(QStringLiteral("^(lightning:)?(lno1)[a-z0-9]+$"), true), btcln});
        l.push_back({p(QStringLiteral(R"(^[a-zA-Z0-9._-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)")), btcln});
        l.push_back({p(QStringLiteral("^(lightning:)?(lnurl)[a-z0-9]+$"), true), btcln});
        l.push_back(
            {p(QStringLiteral(
                 "^(?:1[a-km-zA-HJ-NP-Z1-9]{25,34}|3[a-km-zA-HJ-NP-Z1-9]{25,34}|(?:bc|tb)1q[ac-hj-np-z02-9]"
                 "{25,39}|(?:bc|tb)1p(?:[ac-hj-np-z02-9]{39}|[ac-hj-np-z02-9]{59}|[ac-hj-np-z02-9]{8,89})|"
                 "(?:bc|tb)1q[ac-hj-np-z02-9]{40,80}|sp1[0-9a-zA-Z]{113}|(tsp|sprt)1[0-9a-zA-Z]{113})$")),
             btc});
        l.push_back(
            {p(QStringLiteral("^(?:L[a-km-zA-HJ-NP-Z1-9]{25,34}|[3M][a-km-zA-HJ-NP-Z1-9]{25,34}|ltc1q[ac-hj-"
                              "np-z02-9]{25,39}|ltc1p(?:[ac-hj-np-z02-9]{39}|[ac-hj-np-z02-9]{59}|[ac-hj-"
                              "np-z02-9]{8,89})|ltc1q[ac-hj-np-z02-9]{40,80}|") +
               AddressValidator::mWebAddressPattern + QStringLiteral(")$")),
             ltc});
        l.push_back({p(QStringLiteral("^([qp])[a-z0-9]{41}$")), bch});
        l.push_back({p(QStringLiteral("^0x[a-fA-F0-9]{40}$")), eth});
        l.push_back({p(QStringLiteral("^nano_[a-km-zA-HJ-NP-Z1-9]{60}$")), xno});
        l.push_back({p(QStringLiteral("^ban_[a-km-zA-HJ-NP-Z1-9]{60}$")), banano});
        l.push_back({p(QStringLiteral("^T[a-km-zA-HJ-NP-Z1-9]{33}$")), trx});
        l.push_back({p(QStringLiteral(R"(^@[\w\d.-]+$)")), zano});
        l.push_back({p(QStringLiteral("^4[a-km-zA-HJ-NP-Z1-9]{94}$")), xmr});
        l.push_back({p(QStringLiteral("^8[a-km-zA-HJ-NP-Z1-9]{94}$")), xmr});
        l.push_back({p(QStringLiteral("^W[a-km-zA-HJ-NP-Z1-9]{96}$")), wow});
        l.push_back({p(QStringLiteral("^Z[a-km-zA-HJ-NP-Z1-9]{96}$")), zano});
        l.push_back({p(QStringLiteral("^([DTS])[ksecS][a-km-zA-HJ-NP-Z1-9]+$")), dcr});
        l.push_back({p(QStringLiteral("^D[a-km-zA-HJ-NP-Z1-9]{25,34}$")), doge});
        l.push_back(
            {p(QStringLiteral("^(?:t1[0-9A-Za-z]{33}|t3[0-9A-Za-z]{33}|zs[a-z0-9]{76}|u1[a-z0-9]{1,300})$")),
             zec});
        l.push_back({p(QStringLiteral("^[1-9A-HJ-NP-Za-km-z]{43,44}$")), sol});
        return l;
    }();
    return list;
}

AddressDetectionResult recognised(CryptoCurrency::Ptr currency) {
    AddressDetectionResult result;
    result.walletType = cryptoCurrencyOrTokenToWalletType(*currency);
    result.currency = std::move(currency);
    result.isValid = true;
    return result;
}

CryptoCurrency::Ptr evmChainCurrency(std::int64_t chainId) {
    using namespace currency_raw;
    switch (chainId) {
    case 56:
        return CryptoCurrency::deserialize(bnb);
    case 137:
        return CryptoCurrency::deserialize(maticpoly);
    case 4663:
        return CryptoCurrency::deserialize(robeth);
    case 8453:
        return CryptoCurrency::deserialize(baseth);
    case 42161:
        return CryptoCurrency::deserialize(arbeth);
    default:
        return CryptoCurrency::deserialize(eth);
    }
}

std::optional<AddressDetectionResult> detectUri(const QString& text) {
    try {
        const std::optional<QUrl> uri = PaymentRequest::parseUri(text);
        if (!uri)
            return std::nullopt;
        const QString scheme = uri->scheme().toLower();
        if (scheme == QLatin1String("ethereum"))
            return recognised(evmChainCurrency(ERC681URI::fromUri(*uri).chainId()));
        if (scheme.isEmpty())
            return std::nullopt;
        return recognised(CryptoCurrency::fromString(scheme));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<AddressDetectionResult> detectRaw(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const DetectionPattern& entry : patterns()) {
        if (entry.pattern.searchIn(trimmed))
            return recognised(CryptoCurrency::deserialize(entry.currency));
    }
    return std::nullopt;
}

} // namespace

AddressDetectionResult UniversalAddressDetector::detectAddress(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    if (auto result = detectUri(text))
        return *result;
    if (auto result = detectRaw(text))
        return *result;
    return {};
}

} // namespace qv
