#include "wallets/bitcoin/engine/bitcoin_unspent.h"

#include "core/qova_exception.h"

namespace qv {

BitcoinUnspent::BitcoinUnspent(std::shared_ptr<BaseBitcoinAddressRecord> record, QString hash, qint64 value,
                               int vout)
    : Unspent(record ? record->address : QString(), std::move(hash), value, vout),
      addressRecord(std::move(record)) {}

BitcoinUnspent BitcoinUnspent::fromJSON(std::shared_ptr<BaseBitcoinAddressRecord> record,
                                        const QJsonObject& json) {
    const QJsonValue hash = json.value(QStringLiteral("tx_hash"));
    const QJsonValue value = json.value(QStringLiteral("value"));
    const QJsonValue pos = json.value(QStringLiteral("tx_pos"));
    const auto isInteger = [](const QJsonValue& v) {
        return v.isDouble() && v.toDouble() == double(qint64(v.toDouble())) && v.toDouble() >= 0;
    };
    if (!hash.isString() || !isInteger(value) || !isInteger(pos) || pos.toDouble() > 0x7fffffff)
        throw FormatException(QStringLiteral("malformed unspent entry"));
    return BitcoinUnspent(std::move(record), hash.toString(), value.toInteger(), int(pos.toInteger()));
}

QJsonObject BitcoinUnspent::toJson() const {
    return {{QStringLiteral("address_record"), addressRecord ? addressRecord->address : QString()},
            {QStringLiteral("tx_hash"), hash()},
            {QStringLiteral("value"), value()},
            {QStringLiteral("tx_pos"), vout()}};
}

QString BitcoinUnspent::identity() const {
    return hash() + QLatin1Char(':') + QString::number(vout());
}

} // namespace qv
