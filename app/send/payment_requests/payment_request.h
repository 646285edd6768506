#pragma once
// What the payee asked for, read once from a payment URI, a BOLT11 invoice or plain text: the
// destination, the amount in whole units as written, the note, and the EVM, token and payjoin
// details a request may carry. A plain value.

#include "core/crypto_currency.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

class PaymentRequest {
public:
    QString address; // for an invoice, the whole invoice text
    QString amount;  // whole units as written; empty when none
    QString note;
    QString scheme; // "lightning" for an invoice, empty for plain text
    std::optional<QString> pjUri;
    std::optional<QString> callbackUrl;
    std::optional<QString> callbackMessage;
    std::optional<QString> contractAddress; // token contract (EVM, Tron) or mint (Solana)
    std::optional<qint64> chainId;          // only when the request names one
    std::optional<QString> rawAmount;       // EVM amount as an integer of base units

    // The URI a text is read as: strict, so that text with blanks or broken escapes is no URI.
    static std::optional<QUrl> parseUri(const QString& text);

    // Never throws; no URI gives an empty request.
    static PaymentRequest fromUri(const std::optional<QUrl>& uri);
    // FormatException for a text that is no invoice (a leading "lightning:" is allowed).
    static PaymentRequest fromBolt11(const QString& text);
    // The invoice, else the URI, else the text itself as the address; never throws.
    static PaymentRequest fromString(const QString& text);

    PaymentRequest copyWith(const QString& newAmount, const QString& newNote) const;

    // The amount to pay in units of the token: the written amount, else the raw amount read with the
    // token's decimals (or with 18, for a raw amount too large for them); none without either.
    std::optional<QString> resolveTokenAmount(const CryptoCurrency& token) const;

    bool operator==(const PaymentRequest&) const = default;
};

} // namespace qv
