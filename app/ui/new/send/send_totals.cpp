#include "ui/new/send/send_totals.h"

#include "core/amount_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qv::newui {

double readFiatAmount(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString sumStr(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return QString::number(sum, 'f', QLocale::FloatingPointShortest);
}

QString sumWithUnit(const std::vector<double>& values, const QString& unit) {
    return withDecimals(sumStr(values), 2) + QLatin1Char(' ') + unit;
}

bool isLightningRecipient(const QString& address, bool isParsedAddress,
                          const std::optional<QString>& parsedAddressForCurrency) {
    static const QRegularExpression invoice(
        QStringLiteral("^(lightning:)?(lnbc|lntb|lnbs|lnbcrt)[a-z0-9]+$"));
    static const QRegularExpression lnurl(QStringLiteral("^(lightning:)?(lnurl)[a-z0-9]+$"));
    const QString lower = address.toLower();
    if (invoice.match(lower).hasMatch() || lnurl.match(lower).hasMatch())
        return true;
    return isParsedAddress && parsedAddressForCurrency && !parsedAddressForCurrency->isEmpty() &&
           lnurl.match(parsedAddressForCurrency->toLower()).hasMatch();
}

QString middleTruncate(const QString& address) {
    if (address.size() < 20)
        return address;
    return address.left(8) + QStringLiteral("...") + address.right(8);
}

} // namespace qv::newui
