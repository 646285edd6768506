#include "wallets/bitcoin/engine/electrum_balance.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

ElectrumBalance::ElectrumBalance(Money confirmed, Money unconfirmed, Money frozen,
                                 std::optional<Money> secondConfirmed, std::optional<Money> secondUnconfirmed)
    : Balance(std::move(confirmed), std::move(unconfirmed), std::move(frozen), std::move(secondConfirmed),
              std::move(secondUnconfirmed)) {}

ElectrumBalance ElectrumBalance::zero(CryptoCurrency::Ptr currency) {
    return ElectrumBalance(Money::zero(currency), Money::zero(currency), Money::zero(currency));
}

std::optional<ElectrumBalance> ElectrumBalance::fromJSON(const std::optional<QString>& text,
                                                         CryptoCurrency::Ptr currency) {
    if (!text)
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(text->toUtf8()).object();
    const auto amount = [&](const char* key) {
        return Money(BigInt(json.value(QLatin1String(key)).toInteger()), currency);
    };
    return ElectrumBalance(amount("confirmed"), amount("unconfirmed"), amount("frozen"),
                           amount("secondConfirmed"), amount("secondUnconfirmed"));
}

QString ElectrumBalance::toJSON() const {
    const auto units = [](const std::optional<Money>& m) {
        return m ? m->amount().convert_to<qint64>() : qint64(0);
    };
    const QJsonObject json{{QStringLiteral("confirmed"), units(confirmed())},
                           {QStringLiteral("unconfirmed"), units(unconfirmed())},
                           {QStringLiteral("frozen"), units(frozen())},
                           {QStringLiteral("secondConfirmed"), units(secondConfirmed())},
                           {QStringLiteral("secondUnconfirmed"), units(secondUnconfirmed())}};
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

bool ElectrumBalance::operator==(const ElectrumBalance& o) const {
    return confirmed() == o.confirmed() && unconfirmed() == o.unconfirmed() && frozen() == o.frozen() &&
           secondConfirmed() == o.secondConfirmed() && secondUnconfirmed() == o.secondUnconfirmed();
}

} // namespace qv
