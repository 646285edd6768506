#include "core/legacy_wallet_records.h"

#include "core/app_database.h"
#include "core/box_fields.h"
#include "core/crypto_currency.h"
#include "core/derivation_info.h"
#include "core/enum_text.h"
#include "core/wallet_info.h"
#include "core/wallet_info_address.h"
#include "core/wallet_info_address_info.h"

#include <QElapsedTimer>

namespace qv {

using namespace boxfields;
using qvbox::Value;

namespace {

template <class E> E enumFromByte(qvbox::BinaryReader& reader) {
    return enumFromPosition<E>(reader.readByte()).value_or(static_cast<E>(0));
}

template <class T> std::optional<T> optionalObject(const qvbox::Fields& fields, std::uint8_t number) {
    const Value* v = find(fields, number);
    if (!v)
        return std::nullopt;
    const auto object = v->as<T>();
    if (!object)
        throw qvbox::TypeMismatch("field " + std::to_string(number) + " holds another kind of value");
    return *object;
}

template <class T> Value objectOrNull(const std::optional<T>& value) {
    return value ? Value::object(*value) : Value();
}

QStringList textList(const qvbox::Fields& fields, std::uint8_t number) {
    QStringList out;
    if (const Value* v = find(fields, number)) {
        for (const Value& item : v->toList())
            out.append(QString::fromStdString(item.toText()));
    }
    return out;
}

Value textListValue(const QStringList& list) {
    qvbox::List out;
    for (const QString& item : list)
        out.push_back(text(item));
    return Value(std::move(out));
}

QString keyText(const qvbox::Key& key) {
    if (const auto* i = std::get_if<std::int64_t>(&key))
        return QString::number(*i);
    return QString::fromStdString(std::get<std::string>(key));
}

} // namespace

WalletType WalletTypeAdapter::read(qvbox::BinaryReader& reader) const {
    return enumFromByte<WalletType>(reader);
}
void WalletTypeAdapter::write(qvbox::BinaryWriter& writer, const WalletType& value) const {
    writer.writeByte(std::uint8_t(enumPosition(value)));
}
DerivationType DerivationTypeAdapter::read(qvbox::BinaryReader& reader) const {
    return enumFromByte<DerivationType>(reader);
}
void DerivationTypeAdapter::write(qvbox::BinaryWriter& writer, const DerivationType& value) const {
    writer.writeByte(std::uint8_t(enumPosition(value)));
}
HardwareWalletType HardwareWalletTypeAdapter::read(qvbox::BinaryReader& reader) const {
    return enumFromByte<HardwareWalletType>(reader);
}
void HardwareWalletTypeAdapter::write(qvbox::BinaryWriter& writer, const HardwareWalletType& value) const {
    writer.writeByte(std::uint8_t(enumPosition(value)));
}

legacy::DerivationInfo DerivationInfoAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    legacy::DerivationInfo d;
    d.address = textOr(f, 0);
    d.balance = textOr(f, 1);
    d.transactionsCount = intOr(f, 2, 0);
    d.derivationType = optionalObject<DerivationType>(f, 3);
    d.derivationPath = optionalText(f, 4);
    d.scriptType = optionalText(f, 5);
    d.description = optionalText(f, 6);
    return d;
}

void DerivationInfoAdapter::write(qvbox::BinaryWriter& writer, const legacy::DerivationInfo& d) const {
    qvbox::writeFields(writer, {{0, text(d.address)},
                                {1, text(d.balance)},
                                {2, std::int64_t(d.transactionsCount)},
                                {3, objectOrNull(d.derivationType)},
                                {4, text(d.derivationPath)},
                                {5, text(d.scriptType)},
                                {6, text(d.description)}});
}

legacy::WalletInfo WalletInfoAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    legacy::WalletInfo w;
    w.id = textOr(f, 0);
    w.name = textOr(f, 1);
    w.type = optionalObject<WalletType>(f, 2);
    w.isRecovery = boolOr(f, 3, false);
    w.restoreHeight = intOr(f, 4, 0);
    w.timestamp = intOr(f, 5, 0);
    w.dirPath = textOr(f, 6);
    w.path = textOr(f, 7);
    w.address = textOr(f, 8);
    if (const Value* v = find(f, 10)) {
        for (const auto& [key, value] : v->toMap())
            w.addresses.emplace_back(QString::fromStdString(key.toText()),
                                     QString::fromStdString(value.toText()));
    }
    w.yatEid = optionalText(f, 11);
    w.yatLastUsedAddressRaw = optionalText(f, 12);
    if (const Value* v = find(f, 13))
        w.showIntroQovaPayCard = v->toBool();
    if (const Value* v = find(f, 14)) {
        for (const auto& [key, value] : v->toMap()) {
            std::vector<AddressInfo>& list = w.addressInfos[int(key.toInt())];
            for (const Value& item : value.toList()) {
                const auto info = item.as<AddressInfo>();
                if (!info)
                    throw qvbox::TypeMismatch("field 14 holds something other than address infos");
                list.push_back(*info);
            }
        }
    }
    w.usedAddresses = textList(f, 15);
    w.derivationType = optionalObject<DerivationType>(f, 16);
    w.derivationPath = optionalText(f, 17);
    w.addressPageType = optionalText(f, 18);
    w.network = optionalText(f, 19);
    w.derivationInfo = optionalObject<legacy::DerivationInfo>(f, 20);
    w.hardwareWalletType = optionalObject<HardwareWalletType>(f, 21);
    w.parentAddress = optionalText(f, 22);
    w.hiddenAddresses = textList(f, 23);
    w.manualAddresses = textList(f, 24);
    w.hashedWalletIdentifier = optionalText(f, 25);
    w.isNonSeedWallet = boolOr(f, 26, false);
    return w;
}

void WalletInfoAdapter::write(qvbox::BinaryWriter& writer, const legacy::WalletInfo& w) const {
    qvbox::Map addresses;
    for (const auto& [key, value] : w.addresses)
        addresses.emplace_back(text(key), text(value));
    qvbox::Map infos;
    for (const auto& [key, list] : w.addressInfos) {
        qvbox::List items;
        for (const AddressInfo& info : list)
            items.push_back(Value::object(info));
        infos.emplace_back(Value(key), Value(std::move(items)));
    }
    qvbox::writeFields(writer, {{0, text(w.id)},
                                {1, text(w.name)},
                                {2, objectOrNull(w.type)},
                                {3, w.isRecovery},
                                {4, std::int64_t(w.restoreHeight)},
                                {5, std::int64_t(w.timestamp)},
                                {6, text(w.dirPath)},
                                {7, text(w.path)},
                                {8, text(w.address)},
                                {10, Value(std::move(addresses))},
                                {11, text(w.yatEid)},
                                {12, text(w.yatLastUsedAddressRaw)},
                                {13, w.showIntroQovaPayCard ? Value(*w.showIntroQovaPayCard) : Value()},
                                {14, Value(std::move(infos))},
                                {15, textListValue(w.usedAddresses)},
                                {16, objectOrNull(w.derivationType)},
                                {17, text(w.derivationPath)},
                                {18, text(w.addressPageType)},
                                {19, text(w.network)},
                                {20, objectOrNull(w.derivationInfo)},
                                {21, objectOrNull(w.hardwareWalletType)},
                                {22, text(w.parentAddress)},
                                {23, textListValue(w.hiddenAddresses)},
                                {24, textListValue(w.manualAddresses)},
                                {25, text(w.hashedWalletIdentifier)},
                                {26, w.isNonSeedWallet}});
}

qint64 legacy::WalletInfo::migrateToSqlite() const {
    if (!type)
        throw DeserializeException(QStringLiteral("legacy wallet record without a wallet type"));
    // One transaction: a record whose move fails leaves no rows behind, and its next attempt starts clean.
    return appDatabase().transaction([&] {
        qv::DerivationInfo derivation;
        derivation.derivationType = (derivationInfo && derivationInfo->derivationType)
                                        ? derivationInfo->derivationType
                                        : derivationType.value_or(DerivationType::unknown);
        derivation.derivationPath = (derivationInfo && derivationInfo->derivationPath)
                                        ? derivationInfo->derivationPath
                                        : std::optional<QString>(derivationPath.value_or(QStringLiteral("")));
        const qint64 derivationId = derivation.save();

        qv::WalletInfo info;
        info.walletInfoId = 0;
        info.id = id;
        info.name = name;
        info.type = *type;
        info.isRecovery = isRecovery;
        info.restoreHeight = restoreHeight;
        info.timestamp = timestamp;
        info.dirPath = dirPath;
        info.path = path;
        info.address = address;
        info.yatEid = yatEid;
        info.yatLastUsedAddressRaw = yatLastUsedAddressRaw;
        info.showIntroQovaPayCard = showIntroQovaPayCard;
        info.hardwareWalletType = hardwareWalletType;
        info.parentAddress = parentAddress;
        info.hashedWalletIdentifier = hashedWalletIdentifier;
        info.isNonSeedWallet = isNonSeedWallet;
        info.addressPageType = addressPageType;
        info.network = network;
        info.walletInfoDerivationInfoId = derivationId;
        const qint64 walletInfoId = info.save();

        const std::pair<WalletInfoAddressType, const QStringList*> lists[] = {
            {WalletInfoAddressType::used, &usedAddresses},
            {WalletInfoAddressType::hidden, &hiddenAddresses},
            {WalletInfoAddressType::manual, &manualAddresses}};
        for (const auto& [kind, list] : lists) {
            for (const QString& a : *list)
                WalletInfoAddress::insert(walletInfoId, kind, a);
        }
        // The accounts are the keys 0 to n-1 of the map's n entries; other keys are not accounts.
        const int accounts = int(addressInfos.size());
        for (int k = 0; k < accounts; ++k) {
            const auto it = addressInfos.find(k);
            if (it == addressInfos.end())
                continue;
            for (const AddressInfo& a : it->second)
                WalletInfoAddressInfo::insert(walletInfoId, k, a.accountIndex.value_or(0), a.address,
                                              a.label);
        }
        info.setAddresses(addresses);
        return walletInfoId;
    });
}

QCoro::Task<void> legacy::WalletInfo::migrateAllToSqlite(std::shared_ptr<qvbox::Box> box) {
    coreLog(QStringLiteral("Migrating WalletInfo to SQLite: start"));
    QElapsedTimer stopwatch;
    stopwatch.start();
    for (const qvbox::Key& key : box->keys()) {
        QString name = keyText(key);
        try {
            const auto value = box->get(key);
            if (!value)
                continue;
            const auto record = value->as<legacy::WalletInfo>();
            if (!record)
                throw qvbox::TypeMismatch("not a legacy wallet record");
            name = record->name;
            record->migrateToSqlite();
            box->remove(key);
        } catch (const std::exception& e) {
            coreLog(
                QStringLiteral("Error migrating WalletInfo %1: %2").arg(name, QString::fromUtf8(e.what())));
        }
    }
    coreLog(QStringLiteral("Migrating WalletInfo to SQLite: end (%1ms)").arg(stopwatch.elapsed()));
    co_return;
}

QCoro::Task<void> performBoxMigration(qvbox::BoxStore& store) {
    std::shared_ptr<qvbox::Box> box;
    try {
        if (!store.isAdapterRegistered(legacy::WalletInfo::typeId))
            store.registerAdapter(std::make_shared<WalletInfoAdapter>());
        if (!store.isAdapterRegistered(15))
            store.registerAdapter(std::make_shared<DerivationTypeAdapter>());
        if (!store.isAdapterRegistered(legacy::DerivationInfo::typeId))
            store.registerAdapter(std::make_shared<DerivationInfoAdapter>());
        if (!store.isAdapterRegistered(19))
            store.registerAdapter(std::make_shared<HardwareWalletTypeAdapter>());
        box = store.openBox(legacy::WalletInfo::boxName);
        co_await legacy::WalletInfo::migrateAllToSqlite(box);
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("WalletInfo box migration failed, the start goes on: %1")
                    .arg(QString::fromUtf8(e.what())));
    }
}

} // namespace qv
