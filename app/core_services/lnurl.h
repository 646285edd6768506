#pragma once
// LNURL links (Bech32 texts of a URL, of any length, or lnurlp:-style links) and the amounts of
// BOLT11 invoices, in whole satoshis of Lightning bitcoin.

#include "core/big_int.h"
#include "core/money.h"
#include "core/qova_exception.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

class LNURL {
public:
    // The lower-case LNURL of a URL; ArgumentException when it would exceed 999 characters.
    static QString encode(const QString& url);
    // The service URL of an LNURL text or of an lnurlw/lnurlc/lnurlp/keyauth link (https, or http for
    // an onion host). ArgumentException "Not a valid lnurl string" when the text holds no LNURL or
    // more than one; FormatException for a damaged one.
    static QUrl decode(const QString& text);
    // The fixed amount a pay service asks for, or none when the payer chooses or the answer is unusable.
    // Decoding and transport failures reach the caller, and so does checkPayServiceUrl's refusal.
    static QCoro::Task<std::optional<Money>> getPayRequestAmount(QString lnurl);
};

// Answers longer than this are no LNURL-pay answers: reading stops there.
inline constexpr qint64 kMaxPayServiceAnswerBytes = 64 * 1024;

// A pay service that may not be asked, with the reason.
class InsecurePayServiceException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
};

// A pay service is asked only over https, or at an onion host while Tor carries the request: over
// plain http anyone on the way could swap the invoice. InsecurePayServiceException otherwise.
void checkPayServiceUrl(const QUrl& url);

// The one LNURL inside a text; ArgumentException "Not a valid lnurl string" otherwise.
QString findLnUrl(const QString& text);

// Bech32 bit regrouping; without padding, leftover bits are a FormatException ("Excess padding",
// "Non-zero padding").
std::vector<std::uint8_t> convertBits(const std::vector<std::uint8_t>& values, int fromBits, int toBits,
                                      bool pad);

// The amount of a BOLT11 invoice in millisatoshis, none for an invoice without amount.
// FormatException ("Invalid BOLT11 invoice: ...") for anything that is not an invoice text.
std::optional<BigInt> getAmountBolt11Msat(const QString& invoice);
// Whole satoshis of Lightning bitcoin.
Money lightningSats(const BigInt& sats);

// The amount in whole satoshis; none without an amount or for a fraction of a satoshi.
std::optional<Money> getBolt11Amount(const QString& invoice);
// True exactly for a valid invoice text without amount; never throws.
bool isBolt11ZeroInvoice(const QString& invoice);

} // namespace qv
