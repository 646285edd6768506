// Feeds any text to the readers of payment requests. They may only reject it with the failures they
// document (ArgumentException, FormatException); the payment request, the destination detection and
// the universal pay parser never fail. Anything else escaping, a crash or a sanitizer report is a
// finding.

#include "core/qova_exception.h"
#include "core_services/lnurl.h"
#include "core_services/payment_uri.h"
#include "send/pay_routing/any_pay_parser.h"
#include "send/payment_requests/payment_request.h"
#include "send/payment_requests/universal_address_detector.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readLnurl(const QString& text) {
    try {
        const QUrl url = qv::LNURL::decode(text);
        if (!url.isValid())
            std::abort();
    } catch (const qv::ArgumentException&) {
    } catch (const qv::FormatException&) {
    }
}

void readInvoice(const QString& text) {
    try {
        const auto msat = qv::getAmountBolt11Msat(text);
        const auto money = qv::getBolt11Amount(text);
        // An amount in satoshis is exactly the millisatoshi amount, never rounded.
        if (money && (!msat || money->amount() * 1000 != *msat))
            std::abort();
        if (qv::isBolt11ZeroInvoice(text) != !msat.has_value())
            std::abort();
    } catch (const qv::FormatException&) {
        if (qv::isBolt11ZeroInvoice(text))
            std::abort();
    }
}

void readUri(const QString& text) {
    const QUrl url(text);
    const qv::ERC681URI uri = qv::ERC681URI::fromUri(url);
    // Whatever was read can be written and read again.
    const qv::ERC681URI again = qv::ERC681URI::fromUri(QUrl(uri.toString()));
    (void)again.toString();
    (void)qv::ERC681URI::normalizeToIntegerWei(text);
    (void)qv::ERC681URI::formatAmountForNative(text);
    (void)qv::ERC681URI::expandDecimal(text, 18);
}

void readDestination(const QString& text) {
    const qv::PaymentRequest request = qv::PaymentRequest::fromString(text);
    const qv::AddressDetectionResult detection = qv::UniversalAddressDetector::detectAddress(text);
    if (detection.isValid != (detection.currency != nullptr))
        std::abort();
    // The parser reads the text once, into the same request and detection.
    const qv::AnyPayRequest parsed = qv::AnyPayParser::fromRaw(text);
    if (!(parsed.paymentRequest == request) || parsed.detection.currency != detection.currency)
        std::abort();
    // A request rebuilt into text is read again without failing.
    const qv::AnyPayRequest rebuilt = qv::AnyPayParser::fromPaymentRequest(request);
    (void)qv::PaymentRequest::fromString(rebuilt.rawInput);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    readUri(text);
    readLnurl(text);
    readInvoice(text);
    readDestination(text);
    return 0;
}
