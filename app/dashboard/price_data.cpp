#include "dashboard/price_data.h"

#include "core/app_database.h"
#include "core/qova_exception.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <string>

namespace qv {

QString apiStringOf(const PriceCurrency& currency) {
    if (const auto* fiat = std::get_if<const FiatCurrency*>(&currency))
        return (*fiat)->apiString();
    return std::get<CryptoCurrency::Ptr>(currency)->apiString();
}

bool samePriceCurrency(const PriceCurrency& a, const PriceCurrency& b) {
    return apiStringOf(a) == apiStringOf(b);
}

PriceCurrency currencyFromApiString(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('.'));
    const QString prefix = pieces.value(0);
    const QString rest = pieces.value(1);
    if (prefix == QLatin1String("fiat"))
        return &FiatCurrency::deserialize(rest);
    if (prefix == QLatin1String("crypto"))
        return CryptoCurrency::fromString(rest);
    if (prefix == QLatin1String("evm") || prefix == QLatin1String("sol"))
        throw UnimplementedError(QStringLiteral("token prices by address are not supported: ") + text);
    throw ArgumentException(QStringLiteral("unknown api string"));
}

QString fixedPriceText(double value) {
    if (!std::isfinite(value))
        throw FormatException(QStringLiteral("price is not a finite number"));
    // Up to 308 integer digits, the sign, the point and 20 decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 20);
    std::string text(buffer, result.ptr);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return QString::fromStdString(text);
}

qint64 secondsSinceEpoch(const QDateTime& time) {
    return time.toMSecsSinceEpoch() / 1000; // C++ division cuts toward zero
}

QDateTime instantAt(qint64 millisSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(millisSinceEpoch, Qt::UTC);
}

QDateTime currentInstant() {
    return QDateTime::currentDateTimeUtc();
}

QDateTime fromSecondsSinceEpoch(qint64 seconds) {
    return instantAt(seconds * 1000);
}

bool PriceData::operator==(const PriceData& other) const {
    return time == other.time && samePriceCurrency(fromCurrency, other.fromCurrency) &&
           price.currency()->apiString() == other.price.currency()->apiString();
}

std::size_t PriceData::hash() const {
    return qHashMulti(0, time.toMSecsSinceEpoch(), apiStringOf(fromCurrency), price.currency()->apiString());
}

QVariantMap PriceData::toJson() const {
    return {{QStringLiteral("timestamp"), QString::number(secondsSinceEpoch(time))},
            {QStringLiteral("price"), formatFixed(price.amount(), price.decimals())},
            {QStringLiteral("fromCurrency"), apiStringOf(fromCurrency)},
            {QStringLiteral("toCurrency"), price.currency()->apiString()}};
}

PriceData PriceData::fromJson(const QVariantMap& row) {
    bool ok = false;
    const qint64 seconds = row.value(QStringLiteral("timestamp")).toLongLong(&ok);
    if (!ok)
        throw ArgumentException(QStringLiteral("price timestamp is not an integer"));
    const PriceCurrency to = currencyFromApiString(row.value(QStringLiteral("toCurrency")).toString());
    const auto* coin = std::get_if<CryptoCurrency::Ptr>(&to);
    if (!coin)
        throw ArgumentException(QStringLiteral("price currency is not a coin"));
    const QString text = row.value(QStringLiteral("price")).toString();
    return {fromSecondsSinceEpoch(seconds),
            currencyFromApiString(row.value(QStringLiteral("fromCurrency")).toString()),
            Money::parse(text, *coin, false, false)};
}

QList<PriceData> PriceData::get(const FiatCurrency& fiat, const CryptoCurrency::Ptr& currency,
                                const QDateTime& start, const QDateTime& end) {
    const auto rows = appDatabase().query(
        QStringLiteral("PriceData"), {QStringLiteral("timestamp"), QStringLiteral("price")},
        QStringLiteral("fromCurrency = ? AND toCurrency = ? AND timestamp >= ? AND timestamp <= ?"),
        {fiat.apiString(), currency->apiString(), secondsSinceEpoch(start), secondsSinceEpoch(end)});
    // The selection fixes both currencies, so each row needs only its time and price read.
    QList<PriceData> points;
    points.reserve(rows.size());
    for (const auto& row : rows) {
        bool ok = false;
        const qint64 seconds = row.value(QStringLiteral("timestamp")).toLongLong(&ok);
        if (!ok)
            throw ArgumentException(QStringLiteral("price timestamp is not an integer"));
        points.push_back(
            {fromSecondsSinceEpoch(seconds), &fiat,
             Money::parse(row.value(QStringLiteral("price")).toString(), currency, false, false)});
    }
    return points;
}

void PriceData::insertMany(const QList<PriceData>& points) {
    if (points.isEmpty())
        return;
    // One statement prepared once for the whole batch, inside one transaction.
    static const QStringList columns{QStringLiteral("timestamp"), QStringLiteral("price"),
                                     QStringLiteral("fromCurrency"), QStringLiteral("toCurrency")};
    QList<QVariantList> rows;
    rows.reserve(points.size());
    for (const auto& point : points) {
        const QVariantMap row = point.toJson();
        QVariantList values;
        for (const QString& column : columns)
            values << row.value(column);
        rows << values;
    }
    appDatabase().transaction([&] {
        appDatabase().insertAll(QStringLiteral("PriceData"), columns, rows, AppDatabase::Conflict::replace);
    });
}

} // namespace qv
