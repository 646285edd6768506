#pragma once
// One point of a coin's fiat price history, its row in the "PriceData" table, and the API strings that
// name currencies on the wire and in that table.

#include "core/crypto_currency.h"
#include "core/money.h"
#include "settings/fiat_currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <variant>

namespace qv {

// A fiat currency or a coin: either can stand on each side of a price.
using PriceCurrency = std::variant<const FiatCurrency*, CryptoCurrency::Ptr>;

QString apiStringOf(const PriceCurrency& currency);
bool samePriceCurrency(const PriceCurrency& a, const PriceCurrency& b);
// "fiat.EUR" the euro, "crypto.XMR" Monero; tokens by address are not readable yet
// (UnimplementedError); any other prefix throws ArgumentException "unknown api string".
PriceCurrency currencyFromApiString(const QString& text);

// A double in fixed-point with 20 decimals, trailing fraction zeros (and a bare ".") trimmed.
QString fixedPriceText(double value);

// Seconds since the epoch, cut toward zero, and back to a time.
qint64 secondsSinceEpoch(const QDateTime& time);
QDateTime fromSecondsSinceEpoch(qint64 seconds);
// Price times are kept in UTC: the same instants as local times compare, hash and convert without a
// time-zone look-up each time (glibc reads the zone file's status at every one); pages show them in
// local time.
QDateTime instantAt(qint64 millisSinceEpoch);
QDateTime currentInstant();

struct PriceData {
    QDateTime time;
    PriceCurrency fromCurrency;
    Money price;

    // Equal by time, from-currency and the price's currency; the amount is not compared.
    bool operator==(const PriceData& other) const;
    std::size_t hash() const;

    QVariantMap toJson() const;
    // Throws ArgumentException/FormatException/DeserializeException for a row that does not read.
    static PriceData fromJson(const QVariantMap& row);

    // The stored points of the pair with a timestamp in [start, end], both included.
    static QList<PriceData> get(const FiatCurrency& fiat, const CryptoCurrency::Ptr& currency,
                                const QDateTime& start, const QDateTime& end);
    // One transaction; a point already stored under the same key is replaced.
    static void insertMany(const QList<PriceData>& points);
};

struct PriceDataHash {
    std::size_t operator()(const PriceData& p) const { return p.hash(); }
};

} // namespace qv
