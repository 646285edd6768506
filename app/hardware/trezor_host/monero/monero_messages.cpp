#include "hardware/trezor_host/monero/monero_messages.h"

#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <limits>

namespace qvtrezor {
namespace {

using qvcommon::Bytes;

[[noreturn]] void typeError(const char* key, const char* kind) {
    throw MoneroTypeError(std::string("\"") + key + "\" is not " + kind);
}

// Absent and null both leave a field unset.
bool present(const QJsonObject& map, const char* key) {
    const QJsonValue value = map.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

// The 64-bit two's-complement pattern of a whole number; a fraction is not an integer.
std::uint64_t integerBits(const QJsonValue& value, const char* key) {
    if (!value.isDouble())
        typeError(key, "an integer");
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return static_cast<std::uint64_t>(exact.toLongLong());
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        typeError(key, "an integer");
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
    if (d >= 0 && d < 18446744073709551616.0)
        return static_cast<std::uint64_t>(d);
    throw std::out_of_range(std::string("\"") + key + "\" does not fit in 64 bits");
}

std::uint64_t integer64(const QJsonObject& map, const char* key) {
    return integerBits(map.value(QLatin1String(key)), key);
}

std::uint32_t integer32(const QJsonValue& value, const char* key) {
    const std::uint64_t bits = integerBits(value, key);
    // Negative numbers have their top bit set and so fall outside too.
    if (bits > std::numeric_limits<std::uint32_t>::max())
        throw std::out_of_range(std::string("\"") + key + "\" is outside 0 to 4294967295");
    return static_cast<std::uint32_t>(bits);
}

std::uint32_t integer32(const QJsonObject& map, const char* key) {
    return integer32(map.value(QLatin1String(key)), key);
}

bool boolean(const QJsonObject& map, const char* key) {
    const QJsonValue value = map.value(QLatin1String(key));
    if (!value.isBool())
        typeError(key, "a boolean");
    return value.toBool();
}

QString text(const QJsonValue& value, const char* key) {
    if (!value.isString())
        typeError(key, "a text");
    return value.toString();
}

std::string hexBytes(const QJsonValue& value, const char* key) {
    const Bytes bytes = qvcommon::fromHex(text(value, key).toStdString());
    return std::string(bytes.begin(), bytes.end());
}

std::string hexBytes(const QJsonObject& map, const char* key) {
    return hexBytes(map.value(QLatin1String(key)), key);
}

QJsonObject object(const QJsonValue& value, const char* key) {
    if (!value.isObject())
        typeError(key, "a map");
    return value.toObject();
}

QJsonArray array(const QJsonValue& value, const char* key) {
    if (!value.isArray())
        typeError(key, "a list");
    return value.toArray();
}

QJsonArray array(const QJsonObject& map, const char* key) {
    return array(map.value(QLatin1String(key)), key);
}

// A list of byte values, each 0 to 255.
std::string byteList(const QJsonValue& value, const char* key) {
    std::string out;
    for (const QJsonValue& item : array(value, key)) {
        const std::uint64_t bits = integerBits(item, key);
        if (bits > 0xFF)
            throw std::out_of_range(std::string("\"") + key + "\" holds a value that is not a byte");
        out.push_back(static_cast<char>(bits));
    }
    return out;
}

} // namespace

MoneroTransactionData moneroTransactionDataFromMap(const QJsonObject& map) {
    MoneroTransactionData data;
    // Checked for its kind only: the device is always told version 1 below.
    if (present(map, "version"))
        data.set_version(static_cast<std::uint32_t>(integer64(map, "version")));
    if (present(map, "payment_id"))
        data.set_payment_id(hexBytes(map, "payment_id"));
    if (present(map, "unlock_time"))
        data.set_unlock_time(integer64(map, "unlock_time"));
    if (present(map, "outputs"))
        for (const QJsonValue& item : array(map, "outputs"))
            *data.add_outputs() = moneroTransactionDestinationEntryFromMap(object(item, "outputs"));
    if (present(map, "change_dts"))
        *data.mutable_change_dts() =
            moneroTransactionDestinationEntryFromMap(object(map.value(QLatin1String("change_dts")), "change_dts"));
    if (present(map, "num_inputs"))
        data.set_num_inputs(integer32(map, "num_inputs"));
    if (present(map, "mixin"))
        data.set_mixin(integer32(map, "mixin"));
    if (present(map, "fee"))
        data.set_fee(integer64(map, "fee"));
    if (present(map, "account"))
        data.set_account(integer32(map, "account"));
    if (present(map, "minor_indices"))
        for (const QJsonValue& item : array(map, "minor_indices"))
            data.add_minor_indices(integer32(item, "minor_indices"));
    if (present(map, "rsig_data"))
        *data.mutable_rsig_data() =
            moneroTransactionRsigDataFromMap(object(map.value(QLatin1String("rsig_data")), "rsig_data"));
    if (present(map, "integrated_indices"))
        for (const QJsonValue& item : array(map, "integrated_indices"))
            data.add_integrated_indices(integer32(item, "integrated_indices"));
    if (present(map, "hard_fork"))
        data.set_hard_fork(integer32(map, "hard_fork"));
    if (present(map, "monero_version"))
        data.set_monero_version(text(map.value(QLatin1String("monero_version")), "monero_version").toStdString());
    data.set_client_version(3);
    data.set_version(1);
    data.set_chunkify(true);
    return data;
}

moneropb::MoneroTransactionRsigData moneroTransactionRsigDataFromMap(const QJsonObject& map) {
    moneropb::MoneroTransactionRsigData data;
    if (present(map, "rsig_type"))
        data.set_rsig_type(integer32(map, "rsig_type"));
    if (present(map, "offload_type"))
        data.set_offload_type(integer32(map, "offload_type"));
    if (present(map, "grouping"))
        for (const QJsonValue& item : array(map, "grouping"))
            data.add_grouping(integerBits(item, "grouping"));
    if (present(map, "mask"))
        data.set_mask(byteList(map.value(QLatin1String("mask")), "mask"));
    if (present(map, "rsig"))
        data.set_rsig(byteList(map.value(QLatin1String("rsig")), "rsig"));
    if (present(map, "rsig_parts"))
        for (const QJsonValue& item : array(map, "rsig_parts"))
            data.add_rsig_parts(byteList(item, "rsig_parts"));
    if (present(map, "bp_version"))
        data.set_bp_version(integer32(map, "bp_version"));
    return data;
}

moneropb::MoneroTransactionDestinationEntry moneroTransactionDestinationEntryFromMap(const QJsonObject& map) {
    moneropb::MoneroTransactionDestinationEntry entry;
    if (present(map, "amount"))
        entry.set_amount(integer64(map, "amount"));
    if (present(map, "addr"))
        *entry.mutable_addr() = moneroAccountPublicAddressFromMap(object(map.value(QLatin1String("addr")), "addr"));
    if (present(map, "is_subaddress"))
        entry.set_is_subaddress(boolean(map, "is_subaddress"));
    if (present(map, "original")) {
        const QString original = text(map.value(QLatin1String("original")), "original");
        if (!original.isEmpty()) {
            const Bytes decoded = qvcommon::base58Decode(original.toStdString());
            entry.set_original(std::string(decoded.begin(), decoded.end()));
        }
    }
    if (present(map, "is_integrated"))
        entry.set_is_integrated(boolean(map, "is_integrated"));
    return entry;
}

moneropb::MoneroTransactionDestinationEntry::MoneroAccountPublicAddress
moneroAccountPublicAddressFromMap(const QJsonObject& map) {
    moneropb::MoneroTransactionDestinationEntry::MoneroAccountPublicAddress address;
    if (present(map, "spend_public_key"))
        address.set_spend_public_key(hexBytes(map, "spend_public_key"));
    if (present(map, "view_public_key"))
        address.set_view_public_key(hexBytes(map, "view_public_key"));
    return address;
}

moneropb::MoneroTransactionSourceEntry moneroTransactionSourceEntryFromMap(const QJsonObject& map) {
    moneropb::MoneroTransactionSourceEntry entry;
    if (present(map, "outputs"))
        for (const QJsonValue& item : array(map, "outputs"))
            *entry.add_outputs() = moneroOutputEntryFromMap(object(item, "outputs"));
    if (present(map, "real_output"))
        entry.set_real_output(integer64(map, "real_output"));
    if (present(map, "real_out_tx_key"))
        entry.set_real_out_tx_key(hexBytes(map, "real_out_tx_key"));
    if (present(map, "real_out_additional_tx_keys"))
        for (const QJsonValue& item : array(map, "real_out_additional_tx_keys"))
            entry.add_real_out_additional_tx_keys(hexBytes(item, "real_out_additional_tx_keys"));
    if (present(map, "real_output_in_tx_index"))
        entry.set_real_output_in_tx_index(integer64(map, "real_output_in_tx_index"));
    if (present(map, "amount"))
        entry.set_amount(integer64(map, "amount"));
    if (present(map, "rct"))
        entry.set_rct(boolean(map, "rct"));
    if (present(map, "mask"))
        entry.set_mask(hexBytes(map, "mask"));
    if (present(map, "subaddr_minor"))
        entry.set_subaddr_minor(integer32(map, "subaddr_minor"));
    return entry;
}

moneropb::MoneroTransactionSourceEntry::MoneroOutputEntry moneroOutputEntryFromMap(const QJsonObject& map) {
    moneropb::MoneroTransactionSourceEntry::MoneroOutputEntry entry;
    if (present(map, "idx"))
        entry.set_idx(integer64(map, "idx"));
    if (present(map, "key"))
        *entry.mutable_key() = moneroRctKeyPublicFromMap(object(map.value(QLatin1String("key")), "key"));
    return entry;
}

moneropb::MoneroTransactionSourceEntry::MoneroOutputEntry::MoneroRctKeyPublic
moneroRctKeyPublicFromMap(const QJsonObject& map) {
    moneropb::MoneroTransactionSourceEntry::MoneroOutputEntry::MoneroRctKeyPublic key;
    if (present(map, "dest"))
        key.set_dest(hexBytes(map, "dest"));
    if (present(map, "commitment"))
        key.set_commitment(hexBytes(map, "commitment"));
    return key;
}

} // namespace qvtrezor
