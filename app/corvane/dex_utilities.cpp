#include "corvane/dex_utilities.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_call.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qv {

namespace {

[[noreturn]] void badBalance() {
    throw CorvaneException(QStringLiteral("Invalid available balance."));
}

QString priceText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        // The shortest text that reads back as the same number ("0.000123", "1.5e-07").
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

// A bound in hundredths of a percent as a decimal with at least one fraction digit: 10 is 0.1, 500 is 5.0.
QString percentText(int hundredths) {
    QString whole = QString::number(hundredths / 100);
    QString fraction = QString::number(std::abs(hundredths % 100)).rightJustified(2, u'0');
    if (fraction.endsWith(u'0'))
        fraction.chop(1);
    return (hundredths < 0 && hundredths > -100 ? QStringLiteral("-") : QString()) + whole + u'.' + fraction;
}

QCoro::Task<BigInt> nativeBalance(CorvaneClient& client, QString maker) {
    QCoro::Task<QJsonValue> request =
        client.rpc(QStringLiteral("eth_getBalance"), {maker, QStringLiteral("latest")});
    const QJsonValue answer = co_await std::move(request);
    co_return dexAvailable(parseHexQuantity(answer), dexBnbReserve);
}

QCoro::Task<BigInt> tokenBalance(CorvaneClient& client, QString maker, QString token) {
    QCoro::Task<QVariant> request =
        client.read(QStringLiteral("balanceOf"), {maker}, QStringLiteral("latest"), token);
    const QVariant answer = co_await std::move(request);
    co_return integerOf(answer);
}

} // namespace

const BigInt dexBnbReserve = BigInt(5000000000000000ULL);

BigInt dexAvailable(const BigInt& balance, const BigInt& reserved) {
    if (balance < 0 || reserved < 0)
        badBalance();
    return balance > reserved ? BigInt(balance - reserved) : BigInt(0);
}

QCoro::Task<BigInt> dexMaxBalance(CorvaneClient& client, std::optional<QString> token) {
    client.session().assertCurrent();
    const QString maker = client.session().maker();
    BigInt amount = 0;
    if (token) {
        QCoro::Task<BigInt> read = tokenBalance(client, maker, *token);
        amount = co_await std::move(read);
    } else {
        QCoro::Task<BigInt> read = nativeBalance(client, maker);
        amount = co_await std::move(read);
    }
    client.session().assertCurrent();
    if (amount < 0)
        badBalance();
    co_return amount;
}

std::optional<QString> dexSuggestedPrice(const std::optional<QJsonObject>& ticker, int premiumBps) {
    if (!ticker || ticker->value(QStringLiteral("stale")) != QJsonValue(false) || premiumBps < 0 ||
        premiumBps > 10000)
        return std::nullopt;
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]+)(?:\\.([0-9]+))?(?:[eE]([+-]?[0-9]+))?")));
    const QRegularExpressionMatch match = form.match(priceText(ticker->value(QStringLiteral("price"))));
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(2);
    int exponent = 0;
    if (match.hasCaptured(3)) {
        bool ok = false;
        exponent = match.captured(3).toInt(&ok);
        if (!ok || std::abs(exponent) > 100)
            return std::nullopt;
    }
    // A price of a few hundred digits at most: the text of a JSON value, bounded by the answer's size.
    const BigInt digits = bigIntFromDecimalDigits(match.captured(1) + fraction);
    const long long shift = exponent + 18LL - fraction.size();
    BigInt value = digits;
    if (shift >= 0) {
        if (shift > 400)
            return std::nullopt;
        value *= boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(shift));
    } else {
        if (-shift > 1000000)
            return std::nullopt;
        value /= boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(-shift));
    }
    value = value * (10000 + premiumBps) / 10000;
    if (value <= 0 || value >= (BigInt(1) << 256))
        return std::nullopt;
    return units(value, 18, 18);
}

int dexPercent(const QString& text, int min, int max) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]+)(?:\\.([0-9]{1,2}))?")));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        throw CorvaneException(QStringLiteral("Enter a percentage with up to two decimal places."));
    // Compared as big integers, so a long digit string cannot wrap into the range.
    const BigInt value = bigIntFromDecimalDigits(match.captured(1)) * 100 +
                         bigIntFromDecimalDigits(match.captured(2).leftJustified(2, u'0'));
    if (value < min || value > max)
        throw CorvaneException(QStringLiteral("Choose a percentage from ") + percentText(min) +
                               QStringLiteral(" to ") + percentText(max) + u'.');
    return value.convert_to<int>();
}

QString dexDate(const QString& languageCode, qint64 seconds) {
    const QLocale locale(languageCode);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(local.time(), QStringLiteral("HH:mm"));
}

} // namespace qv
