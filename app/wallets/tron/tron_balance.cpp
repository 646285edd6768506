#include "wallets/tron/tron_balance.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <QJsonObject>
#include <algorithm>

namespace qv::tronwallet {

QString TronBalance::toJSON() const {
    const QJsonObject object{{QStringLiteral("balance"), QString::fromStdString(m_balance.amount().str())}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<TronBalance> TronBalance::fromJSON(const std::optional<QString>& json) {
    if (!json)
        return std::nullopt;
    const auto trx = CryptoCurrency::deserialize(currency_raw::trx);
    const QJsonValue value =
        QJsonDocument::fromJson(json->toUtf8()).object().value(QStringLiteral("balance"));
    const QString text = value.isString() ? value.toString() : QString();
    const bool digits = !text.isEmpty() && text.size() <= 78 &&
                        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits)
        return TronBalance(Money::zero(trx));
    return TronBalance(Money::fromInt(bigIntFromDecimalDigits(text), trx));
}

} // namespace qv::tronwallet
