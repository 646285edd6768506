#include "core/transaction_description.h"

#include "core/box_fields.h"
#include "core/qova_exception.h"

#include <QJsonValue>

namespace qv {

using namespace boxfields;

namespace {

QJsonValue orNull(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> optionalJsonText(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw QovaException(QStringLiteral("TransactionDescription: \"%1\" is not a text").arg(key));
    return value.toString();
}

} // namespace

QJsonObject TransactionDescription::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("recipientAddress"), orNull(recipientAddress)},
                       {QStringLiteral("transactionNote"), orNull(transactionNote)},
                       {QStringLiteral("transactionKey"), orNull(transactionKey)}};
}

TransactionDescription TransactionDescription::fromJson(const QJsonObject& json) {
    const QJsonValue id = json.value(QLatin1String("id"));
    if (!id.isString())
        throw QovaException(QStringLiteral("TransactionDescription: \"id\" is not a text"));
    return {id.toString(), optionalJsonText(json, "recipientAddress"),
            optionalJsonText(json, "transactionNote"), optionalJsonText(json, "transactionKey")};
}

TransactionDescription TransactionDescriptionAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    TransactionDescription d;
    d.id = textOr(f, 0);
    d.recipientAddress = optionalText(f, 1);
    d.transactionNote = optionalText(f, 2);
    d.transactionKey = optionalText(f, 3);
    return d;
}

void TransactionDescriptionAdapter::write(qvbox::BinaryWriter& writer,
                                          const TransactionDescription& r) const {
    qvbox::writeFields(writer, {{0, text(r.id)},
                                {1, text(r.recipientAddress)},
                                {2, text(r.transactionNote)},
                                {3, text(r.transactionKey)}});
}

QString transactionDescriptionKey(const QString& transactionHash, const QString& primaryAddress) {
    return transactionHash + '_' + primaryAddress;
}

std::optional<StoredTransactionDescription> findTransactionDescription(const qvbox::Box& box,
                                                                       const QString& transactionHash,
                                                                       const QString& primaryAddress) {
    const QString key = transactionDescriptionKey(transactionHash, primaryAddress);
    for (const qvbox::Key& boxKey : box.keys()) {
        try {
            const std::optional<qvbox::Value> value = box.get(boxKey);
            const auto record = value ? value->as<TransactionDescription>() : nullptr;
            if (record && (record->id == key || record->id == transactionHash))
                return StoredTransactionDescription{boxKey, *record};
        } catch (const std::exception&) {
            // A damaged record is no description; the lookup goes on.
        }
    }
    return std::nullopt;
}

void saveTransactionNote(qvbox::Box& box, const QString& transactionHash, const QString& primaryAddress,
                         const QString& note) {
    if (std::optional<StoredTransactionDescription> found =
            findTransactionDescription(box, transactionHash, primaryAddress)) {
        found->record.transactionNote = note;
        box.put(found->key, qvbox::Value::object(found->record));
        return;
    }
    TransactionDescription created;
    created.id = transactionDescriptionKey(transactionHash, primaryAddress);
    created.transactionNote = note;
    box.add(qvbox::Value::object(created));
}

} // namespace qv
