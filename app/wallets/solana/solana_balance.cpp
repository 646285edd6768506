#include "wallets/solana/solana_balance.h"

#include "core/qova_exception.h"
#include "wallets/solana/client/solana_wallet_client.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

QString SolanaBalance::toJSON() const {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("balance"), m_balance.toString()}})
                                 .toJson(QJsonDocument::Compact));
}

std::optional<SolanaBalance> SolanaBalance::fromJSON(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        throw FormatException(QStringLiteral("The solana balance is not a JSON object"));
    const QJsonValue balance = document.object().value(QStringLiteral("balance"));
    const QString amount = balance.isString() ? balance.toString() : balance.toVariant().toString();
    if (const auto parsed = Money::tryParse(amount, solCurrency()))
        return SolanaBalance(*parsed);
    return SolanaBalance::zero(solCurrency());
}

} // namespace qv
