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

BitcoinSilentPaymentsUnspent::BitcoinSilentPaymentsUnspent(
    std::shared_ptr<BitcoinSilentPaymentAddressRecord> record, QString hash, qint64 value, int vout,
    std::optional<QString> silentPaymentTweak, std::optional<QString> silentPaymentLabel)
    : BitcoinUnspent(std::move(record), std::move(hash), value, vout),
      silentPaymentTweak(std::move(silentPaymentTweak)), silentPaymentLabel(std::move(silentPaymentLabel)) {}

std::shared_ptr<BitcoinSilentPaymentAddressRecord> BitcoinSilentPaymentsUnspent::silentRecord() const {
    return std::static_pointer_cast<BitcoinSilentPaymentAddressRecord>(addressRecord);
}

QJsonObject BitcoinSilentPaymentsUnspent::toJSON() const {
    const auto textOrNull = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    return {{QStringLiteral("address_record"), silentRecord() ? silentRecord()->toJSON() : QString()},
            {QStringLiteral("tx_hash"), hash()},
            {QStringLiteral("value"), value()},
            {QStringLiteral("tx_pos"), vout()},
            {QStringLiteral("silent_payment_tweak"), textOrNull(silentPaymentTweak)},
            {QStringLiteral("silent_payment_label"), textOrNull(silentPaymentLabel)}};
}

std::shared_ptr<BitcoinSilentPaymentsUnspent>
BitcoinSilentPaymentsUnspent::fromJSON(const QJsonObject& json, const btc::Network* network) {
    const QJsonValue recordText = json.value(QStringLiteral("address_record"));
    if (!recordText.isString())
        throw FormatException(QStringLiteral("malformed silent-payment unspent"));
    auto record = BitcoinSilentPaymentAddressRecord::fromJSON(recordText.toString(), network);
    const BitcoinUnspent plain = BitcoinUnspent::fromJSON(record, json);
    const auto textOrNone = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = json.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        throw FormatException(QStringLiteral("malformed silent-payment unspent"));
    };
    return std::make_shared<BitcoinSilentPaymentsUnspent>(record, plain.hash(), plain.value(), plain.vout(),
                                                          textOrNone("silent_payment_tweak"),
                                                          textOrNone("silent_payment_label"));
}

bool isSilentPaymentCoin(const BitcoinUnspent& coin) {
    return dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(coin.addressRecord.get()) != nullptr;
}

QString BitcoinUnspent::identity() const {
    return hash() + QLatin1Char(':') + QString::number(vout());
}

} // namespace qv
