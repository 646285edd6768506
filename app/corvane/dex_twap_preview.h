#pragma once
// The backend's quote of a TWAP schedule, accepted only when it is the quote that was asked for, fresh,
// and self-consistent (slices, parts, interval, minimum out, fee, gas budget), and the plan built from it.

#include "corvane/dex_market.h"
#include "corvane/dex_typed.h"

#include "core/big_int.h"

#include <QJsonObject>

namespace qv {

class TwapPreview {
public:
    // CorvaneException "Invalid or expired schedule quote. Refresh the preview." when a check fails;
    // std::invalid_argument for a missing or non-numeric value.
    TwapPreview(QJsonObject response, const BigInt& amount, qint64 duration, DexMarket market, qint64 now,
                int toleranceBps);

    const QJsonObject& response() const { return m_response; }
    // The text form of the value under the key as an integer; std::invalid_argument when it is none.
    BigInt number(const QString& key) const;
    qint64 integer(const QString& key) const;

    // The plan to sign: totals and slice from the quote, end = start + duration, a fresh nonce.
    DexJson plan(const QString& maker, bool isSell, qint64 start) const;

private:
    QJsonObject m_response;
};

} // namespace qv
