#include "corvane/dex_twap_preview.h"

#include "corvane/corvane_exception.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

QString textForm(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
    }
    return {};
}

void check(bool holds) {
    if (!holds)
        throw CorvaneException(QStringLiteral("Invalid or expired schedule quote. Refresh the preview."));
}

} // namespace

BigInt TwapPreview::number(const QString& key) const {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,100}")));
    const QString text = textForm(m_response.value(key));
    if (!form.match(text).hasMatch())
        throw std::invalid_argument("the schedule quote has no number under " + key.toStdString());
    const bool negative = text.startsWith(u'-');
    const BigInt magnitude = bigIntFromDecimalDigits(negative ? text.mid(1) : text);
    return negative ? BigInt(-magnitude) : magnitude;
}

qint64 TwapPreview::integer(const QString& key) const {
    const BigInt value = number(key);
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        throw std::invalid_argument("the schedule quote's " + key.toStdString() + " is out of range");
    return value.convert_to<qint64>();
}

TwapPreview::TwapPreview(QJsonObject response, const BigInt& amount, qint64 duration, DexMarket market,
                         qint64 now, int toleranceBps)
    : m_response(std::move(response)) {
    const QJsonValue quotedDuration = m_response.value(QStringLiteral("duration"));
    check(m_response.value(QStringLiteral("market")) == QJsonValue(dexMarketCode(market)));
    check(number(QStringLiteral("totalIn")) == amount);
    check(quotedDuration.isDouble() && quotedDuration.toDouble() == double(duration) && duration >= 120 &&
          duration <= 2592000);
    check(toleranceBps >= 1 && toleranceBps <= 2000);
    const qint64 quotedAt = integer(QStringLiteral("quotedAt"));
    check(now - quotedAt <= 60 && quotedAt <= now + 30);
    const BigInt maxSlice = number(QStringLiteral("maxSlice"));
    check(maxSlice > 0 && maxSlice <= amount);
    const qint64 parts = integer(QStringLiteral("parts"));
    check(parts >= 2 && parts <= 10000 && BigInt(parts) == (amount + maxSlice - 1) / maxSlice);
    const qint64 interval = integer(QStringLiteral("interval"));
    check(interval >= 60 && interval <= 86400);
    check(duration >= (parts - 1) * interval);
    const BigInt expectedOut = number(QStringLiteral("expectedOut"));
    check(expectedOut > 0);
    const BigInt minTotalOut = number(QStringLiteral("minTotalOut"));
    check(minTotalOut == expectedOut * (10000 - toleranceBps) / 10000 && minTotalOut > 0);
    const qint64 feeBps = integer(QStringLiteral("feeBps"));
    check(feeBps >= 0 && feeBps <= 100);
    check(m_response.value(QStringLiteral("gasPrepay")).isBool());
    check(number(QStringLiteral("totalGasWei")) >= 0);
}

DexJson TwapPreview::plan(const QString& maker, bool isSell, qint64 start) const {
    DexJson out = DexJson::object();
    out["maker"] = maker.toStdString();
    out["isSell"] = isSell;
    out["totalIn"] = number(QStringLiteral("totalIn")).str();
    out["maxSlice"] = number(QStringLiteral("maxSlice")).str();
    out["minTotalOut"] = number(QStringLiteral("minTotalOut")).str();
    out["start"] = std::to_string(start);
    out["end"] = std::to_string(start + integer(QStringLiteral("duration")));
    out["interval"] = std::to_string(integer(QStringLiteral("interval")));
    out["maxImpactBps"] = "50";
    out["nonce"] = BigInt(dexNonce().toStdString()).str();
    return out;
}

} // namespace qv
