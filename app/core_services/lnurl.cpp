#include "core_services/lnurl.h"

#include "core/qova_exception.h"

#include "qvcommon/encoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <cstring>

namespace qv {

namespace {

const QString notValidLnurl = QStringLiteral("Not a valid lnurl string");

// Longest first, so that a regtest invoice is never read as mainnet followed by letters.
constexpr std::array<const char*, 4> bolt11Prefixes = {"lnbcrt", "lntbs", "lnbc", "lntb"};

// No invoice amount comes near this many digits (all bitcoin, in tenths of a millisatoshi, has 20).
constexpr int maxAmountDigits = 40;

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString withoutLightningScheme(const QString& text) {
    // QR codes carry the scheme in capitals as often as not.
    static const QString scheme = QStringLiteral("lightning:");
    return text.startsWith(scheme, Qt::CaseInsensitive) ? text.mid(scheme.size()) : text;
}

qvcommon::Bech32Decoded decodeAnyLength(const QString& text) {
    const std::string bytes = text.toStdString();
    return qvcommon::bech32Decode(bytes, bytes.size());
}

// The human-readable part of an invoice text.
QString invoiceHrp(const QString& invoice) {
    try {
        const auto decoded = decodeAnyLength(withoutLightningScheme(invoice));
        if (decoded.variant != qvcommon::Bech32Variant::bech32)
            throw FormatException(QStringLiteral("Invalid BOLT11 invoice: not a Bech32 checksum."));
        return QString::fromStdString(decoded.hrp);
    } catch (const qvcommon::CryptoError& error) {
        throw FormatException(QStringLiteral("Invalid BOLT11 invoice: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

Money lightningSats(const BigInt& sats) {
    return Money(sats, CryptoCurrency::deserialize(currency_raw::btcln));
}

std::vector<std::uint8_t> convertBits(const std::vector<std::uint8_t>& values, int fromBits, int toBits,
                                      bool pad) {
    std::uint32_t accumulator = 0;
    int bits = 0;
    const std::uint32_t mask = (1u << toBits) - 1;
    std::vector<std::uint8_t> out;
    out.reserve(values.size() * std::size_t(fromBits) / std::size_t(toBits) + 1);
    for (const std::uint8_t value : values) {
        accumulator = ((accumulator << fromBits) | value) & 0xFFFFFu;
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.push_back(std::uint8_t((accumulator >> bits) & mask));
        }
    }
    if (pad) {
        if (bits > 0)
            out.push_back(std::uint8_t((accumulator << (toBits - bits)) & mask));
    } else if (bits >= fromBits) {
        throw FormatException(QStringLiteral("Excess padding"));
    } else if (((accumulator << (toBits - bits)) & mask) != 0) {
        throw FormatException(QStringLiteral("Non-zero padding"));
    }
    return out;
}

QString findLnUrl(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(",*?((lnurl)([0-9]+[a-z0-9]+))"));
    const QString lower = text.toLower();
    auto matches = pattern.globalMatch(lower);
    std::optional<QString> found;
    int count = 0;
    while (matches.hasNext()) {
        const auto match = matches.next();
        ++count;
        // The LNURL itself, without commas that happen to stand before it.
        found = match.captured(1);
    }
    if (count != 1)
        throw ArgumentException(notValidLnurl);
    return *found;
}

QString LNURL::encode(const QString& url) {
    const QByteArray utf8 = url.toUtf8();
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    const std::vector<std::uint8_t> data = convertBits(bytes, 8, 5, true);
    try {
        return QString::fromStdString(
            qvcommon::bech32Encode("lnurl", data, qvcommon::Bech32Variant::bech32, 999));
    } catch (const qvcommon::CryptoError&) {
        throw ArgumentException(QStringLiteral("The URL is too long for an LNURL"));
    }
}

QUrl LNURL::decode(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (url.isValid()) {
        QString scheme = url.scheme();
        for (const char* kind : {"lnurlw", "lnurlc", "lnurlp", "keyauth"})
            if (scheme.contains(QLatin1String(kind)))
                scheme = QLatin1String(kind);
        if (scheme == QLatin1String("lnurlw") || scheme == QLatin1String("lnurlc") ||
            scheme == QLatin1String("lnurlp") || scheme == QLatin1String("keyauth")) {
            const QString host = url.host();
            const bool onion =
                host.endsWith(QLatin1String("onion")) || host.endsWith(QLatin1String("onion."));
            url.setScheme(onion ? QStringLiteral("http") : QStringLiteral("https"));
            return url;
        }
    }

    const QString lnurl = findLnUrl(text);
    qvcommon::Bech32Decoded decoded;
    try {
        decoded = decodeAnyLength(lnurl);
    } catch (const qvcommon::CryptoError& error) {
        throw FormatException(QStringLiteral("Invalid LNURL: ") + QString::fromUtf8(error.what()));
    }
    if (decoded.variant != qvcommon::Bech32Variant::bech32 || decoded.hrp != "lnurl")
        throw FormatException(QStringLiteral("Invalid LNURL: not a Bech32 text with the prefix lnurl"));
    const std::vector<std::uint8_t> bytes =
        convertBits({decoded.data.begin(), decoded.data.end()}, 5, 8, false);
    const auto decodedText =
        strictUtf8(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    if (!decodedText)
        throw FormatException(QStringLiteral("Invalid LNURL: the URL is not UTF-8"));
    QUrl result(*decodedText, QUrl::StrictMode);
    if (!result.isValid())
        throw FormatException(QStringLiteral("Invalid LNURL: not a URL"));
    return result;
}

std::optional<BigInt> getAmountBolt11Msat(const QString& invoice) {
    const QString hrp = invoiceHrp(invoice);
    const char* prefix = nullptr;
    for (const char* candidate : bolt11Prefixes) {
        if (hrp.startsWith(QLatin1String(candidate))) {
            prefix = candidate;
            break;
        }
    }
    if (!prefix)
        throw FormatException(QStringLiteral("Invalid BOLT11 invoice: unknown HRP prefix."));
    QString amount = hrp.mid(qsizetype(std::strlen(prefix)));
    if (amount.isEmpty())
        return std::nullopt;
    char multiplier = 0;
    const QChar last = amount.back();
    if (last == QLatin1Char('m') || last == QLatin1Char('u') || last == QLatin1Char('n') ||
        last == QLatin1Char('p')) {
        multiplier = char(last.unicode());
        amount.chop(1);
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(amount).hasMatch())
        throw FormatException(QStringLiteral("Invalid BOLT11 invoice: invalid amount number in HRP."));
    while (amount.size() > 1 && amount.startsWith(QLatin1Char('0')))
        amount.remove(0, 1);
    if (amount.size() > maxAmountDigits)
        throw FormatException(QStringLiteral("Invalid BOLT11 invoice: invalid amount number in HRP."));
    const BigInt number = bigIntFromDecimalDigits(amount);
    switch (multiplier) {
    case 'm':
        return number * 100000000;
    case 'u':
        return number * 100000;
    case 'n':
        return number * 100;
    case 'p':
        if (number % 10 != 0)
            throw FormatException(
                QStringLiteral("Invalid BOLT11 invoice: amount not representable in whole msat."));
        return BigInt(number / 10);
    default:
        return number * BigInt(100000000000LL);
    }
}

std::optional<Money> getBolt11Amount(const QString& invoice) {
    const auto msat = getAmountBolt11Msat(invoice);
    if (!msat || *msat % 1000 != 0)
        return std::nullopt;
    return lightningSats(BigInt(*msat / 1000));
}

bool isBolt11ZeroInvoice(const QString& invoice) {
    try {
        const QString hrp = invoiceHrp(invoice);
        for (const char* prefix : bolt11Prefixes)
            if (hrp == QLatin1String(prefix))
                return true;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv
