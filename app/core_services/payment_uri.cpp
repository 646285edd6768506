#include "core_services/payment_uri.h"

#include "core/money.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>

namespace qv {

namespace {

// A uint256 has at most 78 decimal digits; nothing longer is an amount.
constexpr qsizetype maxIntegerDigits = 78;

const QRegularExpression& integerPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern;
}

const QRegularExpression& scientificPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|[0-9]*\\.?[0-9]+)[eE][+-]?[0-9]+$"));
    return pattern;
}

const QRegularExpression& decimalPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|[0-9]*\\.[0-9]+)$"));
    return pattern;
}

QString pointed(const QString& amount) {
    QString text = amount;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

QString queryValue(const QUrlQuery& query, const char* name) {
    return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

bool hasQueryItem(const QUrlQuery& query, const char* name) {
    return query.hasQueryItem(QLatin1String(name));
}

// Letters, digits and "-._~" stay, a space is "+", every other UTF-8 byte is %XX.
QString formComponent(const QString& text) {
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    encoded.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return encoded;
}

// Sign, whole digits and fraction digits of a decimal text with the point moved `shift` places right.
struct Decimal {
    bool negative = false;
    QString whole;
    QString fraction;
};

std::optional<Decimal> readDecimal(const QString& text) {
    QString s = text.trimmed();
    Decimal d;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        d.negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    d.whole = point < 0 ? s : s.left(point);
    d.fraction = point < 0 ? QString() : s.mid(point + 1);
    const auto digitsOnly = [](const QString& part) {
        return std::all_of(part.begin(), part.end(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    if ((d.whole.isEmpty() && d.fraction.isEmpty()) || !digitsOnly(d.whole) || !digitsOnly(d.fraction))
        return std::nullopt;
    return d;
}

// "1.50" gives "1.5", "7" gives "7.0", ".5" gives "0.5".
QString plainDecimal(Decimal d) {
    while (d.whole.size() > 1 && d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    if (d.whole.isEmpty())
        d.whole = QStringLiteral("0");
    while (d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
    if (d.fraction.isEmpty())
        d.fraction = QStringLiteral("0");
    return (d.negative ? QStringLiteral("-") : QString()) + d.whole + QLatin1Char('.') + d.fraction;
}

// Base units of a decimal integer text.
BigInt decimalInteger(const QString& text) {
    QString digits = text;
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative || digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    const BigInt value = bigIntFromDecimalDigits(digits);
    return negative ? BigInt(-value) : value;
}

std::optional<std::int64_t> readExponent(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::int64_t(value);
}

} // namespace

QString PaymentURI::amountText() const {
    return pointed(m_amount);
}

QString SimplePaymentURI::toString() const {
    QString text = QLatin1String(m_scheme) + QLatin1Char(':') + address();
    if (!amount().isEmpty())
        text += QLatin1Char('?') + QLatin1String(m_parameter) + QLatin1Char('=') + amountText();
    return text;
}

QString BitcoinCashURI::toString() const {
    return amount().isEmpty() ? address() : address() + QStringLiteral("?amount=") + amountText();
}

QString BitcoinURI::toString() const {
    QStringList parameters;
    if (!amount().isEmpty())
        parameters << QStringLiteral("amount=") + formComponent(amountText());
    if (!m_pjUri.isEmpty() && !address().startsWith(QLatin1String("sp"), Qt::CaseInsensitive)) {
        parameters << QStringLiteral("pjos=0");
        parameters << QStringLiteral("pj=") + formComponent(m_pjUri);
    }
    QString text =
        QStringLiteral("bitcoin:") +
        QString::fromLatin1(QUrl::toPercentEncoding(address(), QByteArrayLiteral("!$&'()*+,;=:@")));
    if (!parameters.isEmpty())
        text += QLatin1Char('?') + parameters.join(QLatin1Char('&'));
    return text;
}

QString SolanaURI::toString() const {
    QStringList parts;
    if (!amount().isEmpty())
        parts << QStringLiteral("amount=") + amountText();
    if (m_splToken && !m_splToken->isEmpty())
        parts << QStringLiteral("spl-token=") + *m_splToken;
    QString text = QStringLiteral("solana:") + address();
    if (!parts.isEmpty())
        text += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    return text;
}

QString TronURI::toString() const {
    QStringList parts;
    if (!amount().isEmpty())
        parts << QStringLiteral("amount=") + amountText();
    if (m_token && !m_token->isEmpty())
        parts << QStringLiteral("token=") + *m_token;
    QString text = QStringLiteral("tron:") + address();
    if (!parts.isEmpty())
        text += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    return text;
}

// ---- EIP-681 ----

ERC681URI::Target ERC681URI::getTargetAddress(const QString& path) {
    static const QRegularExpression ethereumAddress(QStringLiteral("^(0x)?[0-9a-f]{40}"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const QString p = path.startsWith(QLatin1String("pay-")) ? path.mid(4) : path;
    Target target;
    target.isTokenTransfer = p.contains(QLatin1Char('/'));
    if (const auto match = ethereumAddress.match(p); match.hasMatch()) {
        target.address = match.captured(0);
    } else {
        const QString beforeChain = p.section(QLatin1Char('@'), 0, 0);
        target.address = beforeChain.section(QLatin1Char('/'), 0, 0);
    }
    return target;
}

std::int64_t ERC681URI::getChainID(const QString& path) {
    const qsizetype at = path.indexOf(QLatin1Char('@'));
    if (at < 0)
        return 1;
    qsizetype end = at + 1;
    while (end < path.size() && path.at(end) >= QLatin1Char('0') && path.at(end) <= QLatin1Char('9'))
        ++end;
    bool ok = false;
    const qlonglong chain = path.mid(at + 1, end - at - 1).toLongLong(&ok);
    return ok ? std::int64_t(chain) : 1;
}

std::optional<QString> ERC681URI::expandDecimal(const QString& text, std::int64_t decimals) {
    const auto d = readDecimal(text);
    if (!d)
        return std::nullopt;
    QString digits = (d->whole.isEmpty() ? QStringLiteral("0") : d->whole) + d->fraction;
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Beyond these bounds the result is "0" or too long anyway; clamping keeps the sums from overflowing.
    decimals = std::clamp<std::int64_t>(decimals, -1'000'000, 1'000'000);
    const std::int64_t shift = decimals - std::int64_t(d->fraction.size());
    if (shift < 0) {
        const std::int64_t keep = std::int64_t(digits.size()) + shift;
        digits = keep < 1 ? QString() : digits.left(qsizetype(keep));
    } else if (!digits.isEmpty()) {
        if (std::int64_t(digits.size()) + shift > maxIntegerDigits)
            return std::nullopt;
        digits += QString(qsizetype(shift), QLatin1Char('0'));
    }
    if (digits.isEmpty())
        return QStringLiteral("0");
    return (d->negative ? QStringLiteral("-") : QString()) + digits;
}

QString ERC681URI::normalizeToIntegerWei(const QString& text) {
    const QString s = pointed(text).trimmed();
    if (integerPattern().match(s).hasMatch())
        return s.startsWith(QLatin1Char('+')) ? s.mid(1) : s;
    if (scientificPattern().match(s).hasMatch()) {
        const QString lower = s.toLower();
        const qsizetype e = lower.indexOf(QLatin1Char('e'));
        const auto exponent = readExponent(lower.mid(e + 1));
        if (!exponent)
            return s;
        return expandDecimal(lower.left(e), *exponent).value_or(s);
    }
    if (s.contains(QLatin1Char('.')))
        return expandDecimal(s, 18).value_or(s);
    return s;
}

QString ERC681URI::formatAmountForNative(const QString& amount) {
    const QString s = pointed(amount);
    const QString t = s.trimmed();
    if (decimalPattern().match(t).hasMatch()) {
        if (const auto d = readDecimal(t))
            return plainDecimal(*d) + QStringLiteral("e18");
    } else if (scientificPattern().match(t).hasMatch()) {
        // Move the point by the exponent, exactly; absurd exponents are no amount.
        const QString lower = t.toLower();
        const qsizetype e = lower.indexOf(QLatin1Char('e'));
        const auto exponent = readExponent(lower.mid(e + 1));
        auto d = readDecimal(lower.left(e));
        if (exponent && d && *exponent >= -maxIntegerDigits && *exponent <= maxIntegerDigits) {
            QString digits = d->whole + d->fraction;
            qsizetype point = d->whole.size() + qsizetype(*exponent);
            if (point < 0) {
                digits.prepend(QString(-point, QLatin1Char('0')));
                point = 0;
            } else if (point > digits.size()) {
                digits += QString(point - digits.size(), QLatin1Char('0'));
            }
            d->whole = digits.left(point);
            d->fraction = digits.mid(point);
            return plainDecimal(*d) + QStringLiteral("e18");
        }
    }
    return s;
}

ERC681URI ERC681URI::fromUri(const QUrl& uri) {
    const QString path = uri.path(QUrl::FullyDecoded);
    const QUrlQuery query(uri);
    const Target target = getTargetAddress(path);
    const std::int64_t chainId = getChainID(path);

    if (target.isTokenTransfer) {
        QString amount = queryValue(query, "amount");
        std::optional<QString> uint256;
        if (hasQueryItem(query, "uint256")) {
            const QString raw = pointed(queryValue(query, "uint256")).trimmed();
            std::optional<QString> units;
            if (scientificPattern().match(raw).hasMatch()) {
                units = normalizeToIntegerWei(raw);
            } else if (raw.contains(QLatin1Char('.'))) {
                // A human amount written where base units belong.
                if (amount.isEmpty())
                    amount = raw;
            } else {
                units = normalizeToIntegerWei(raw);
            }
            // Only an integer is a number of base units.
            if (units && integerPattern().match(*units).hasMatch())
                uint256 = units;
        }
        return ERC681URI(queryValue(query, "address"), amount, chainId, target.address, 18, uint256);
    }

    QString amount;
    if (hasQueryItem(query, "value")) {
        const QString wei = normalizeToIntegerWei(queryValue(query, "value"));
        if (integerPattern().match(wei).hasMatch() && wei.size() <= maxIntegerDigits + 1)
            amount = formatFixed(decimalInteger(wei), 18);
    } else {
        amount = queryValue(query, "amount");
    }
    return ERC681URI(target.address, amount, chainId, std::nullopt, 18, std::nullopt);
}

QString ERC681URI::toString() const {
    QString text = QStringLiteral("ethereum:") + m_contractAddress.value_or(address()) + QLatin1Char('@') +
                   QString::number(m_chainId);
    if (m_contractAddress)
        text += QStringLiteral("/transfer");
    QStringList parameters;
    if (!m_contractAddress) {
        if (!amount().isEmpty())
            parameters << QStringLiteral("value=") + formatAmountForNative(amount());
    } else {
        parameters << QStringLiteral("address=") + address();
        std::optional<QString> units = m_uint256;
        if (!units && m_decimals == 18 && !amount().isEmpty())
            units = expandDecimal(amountText(), 18);
        if (units && !units->isEmpty())
            parameters << QStringLiteral("uint256=") + *units;
        if (!amount().isEmpty())
            parameters << QStringLiteral("amount=") + amountText();
    }
    if (!parameters.isEmpty())
        text += QLatin1Char('?') + parameters.join(QLatin1Char('&'));
    return text;
}

} // namespace qv
