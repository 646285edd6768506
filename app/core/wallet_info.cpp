#include "wallet_info.h"

#include "app_database.h"
#include "crypto_currency.h"
#include "db_values.h"
#include "wallet_info_address.h"
#include "wallet_info_address_map.h"

namespace qv {
namespace {

const QString kTable = QStringLiteral("WalletInfo");

bool storedOne(const QVariantMap& row, const QString& key) {
    const QVariant v = row.value(key);
    return dbv::isInteger(v) && v.toLongLong() == 1;
}

bool storedNotZero(const QVariantMap& row, const QString& key) {
    const QVariant v = row.value(key);
    return !(dbv::isInteger(v) && v.toLongLong() == 0);
}

template <class E> E enumAt(const QVariantMap& row, const QString& key) {
    const qint64 position = dbv::intOr(row, key, -1);
    const auto value = enumFromPosition<E>(int(position));
    if (!value) {
        const std::string_view type = EnumInfo<E>::typeName;
        throw DeserializeException(QStringLiteral("Unexpected token: %1 for %2")
                                       .arg(position)
                                       .arg(QString::fromLatin1(type.data(), qsizetype(type.size()))));
    }
    return *value;
}

// Restores the in-memory keys and fields a failed write may have changed, so that the record keeps
// agreeing with the rows that a rollback left in place.
struct RecordSnapshot {
    explicit RecordSnapshot(WalletInfo& info)
        : info(info), walletInfoId(info.walletInfoId), derivationId(info.walletInfoDerivationInfoId),
          address(info.address),
          derivationKey(info.derivationInfo ? info.derivationInfo->walletInfoDerivationInfoId : 0) {}
    void restore() const {
        info.walletInfoId = walletInfoId;
        info.walletInfoDerivationInfoId = derivationId;
        info.address = address;
        if (info.derivationInfo)
            info.derivationInfo->walletInfoDerivationInfoId = derivationKey;
    }
    WalletInfo& info;
    qint64 walletInfoId;
    qint64 derivationId;
    QString address;
    qint64 derivationKey;
};

} // namespace

std::shared_ptr<WalletInfo> WalletInfo::external(const QString& id, const QString& name, WalletType type,
                                                 bool isRecovery, qint64 restoreHeight, const QDateTime& date,
                                                 const QString& dirPath, const QString& path,
                                                 std::optional<bool> showIntroQovaPayCard,
                                                 std::optional<qint64> derivationInfoId,
                                                 std::optional<HardwareWalletType> hardwareWalletType) {
    auto info = std::make_shared<WalletInfo>();
    info->walletInfoId = 0;
    info->id = id;
    info->name = name;
    info->type = type;
    info->isRecovery = isRecovery;
    info->restoreHeight = restoreHeight;
    info->timestamp = date.toMSecsSinceEpoch();
    info->dirPath = dirPath;
    info->path = path;
    info->address = QString();
    info->showIntroQovaPayCard = showIntroQovaPayCard;
    info->walletInfoDerivationInfoId = derivationInfoId.value_or(-1);
    info->hardwareWalletType = hardwareWalletType;
    switch (type) {
    case WalletType::bitcoin:
        info->isMultiAccountsEnabled = false;
        break;
    case WalletType::monero:
    case WalletType::wownero:
        info->isMultiAccountsEnabled = true;
        break;
    default:
        info->isMultiAccountsEnabled = std::nullopt;
        break;
    }
    return info;
}

QVariantMap WalletInfo::toJson() const {
    return {
        {QStringLiteral("walletInfoId"), walletInfoId},
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), enumPosition(type)},
        {QStringLiteral("isRecovery"), dbv::boolColumn(isRecovery)},
        {QStringLiteral("restoreHeight"), restoreHeight},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("dirPath"), dirPath},
        {QStringLiteral("path"), path},
        {QStringLiteral("address"), address},
        {QStringLiteral("yatEid"), dbv::optionalColumn(yatEid)},
        {QStringLiteral("yatLastUsedAddressRaw"), dbv::optionalColumn(yatLastUsedAddressRaw)},
        {QStringLiteral("showIntroQovaPayCard"), dbv::boolColumn(showIntroQovaPayCard.value_or(false))},
        {QStringLiteral("walletInfoDerivationInfoId"), walletInfoDerivationInfoId},
        {QStringLiteral("hardwareWalletType"),
         hardwareWalletType ? QVariant(enumPosition(*hardwareWalletType)) : QVariant()},
        {QStringLiteral("parentAddress"), dbv::optionalColumn(parentAddress)},
        {QStringLiteral("hashedWalletIdentifier"), dbv::optionalColumn(hashedWalletIdentifier)},
        {QStringLiteral("isNonSeedWallet"), dbv::boolColumn(isNonSeedWallet)},
        {QStringLiteral("sortOrder"), sortOrder},
        {QStringLiteral("currentAccountIndex"), currentAccountIndex},
        {QStringLiteral("addressPageType"), dbv::optionalColumn(addressPageType)},
        {QStringLiteral("receiveInfoboxDismissed"), dbv::boolColumn(receiveInfoboxDismissed)},
        {QStringLiteral("showCombinedBalance"), dbv::boolColumn(showCombinedBalance)},
        {QStringLiteral("favoriteTokenAddress"), dbv::optionalColumn(favoriteTokenAddress)},
        {QStringLiteral("showSeedBackupReminder"), dbv::boolColumn(showSeedBackupReminder)},
        {QStringLiteral("network"), dbv::optionalColumn(network)},
        {QStringLiteral("accountDiscoveryLimit"), dbv::optionalColumn(accountDiscoveryLimit)},
        {QStringLiteral("isMultiAccountsEnabled"),
         isMultiAccountsEnabled ? dbv::boolColumn(*isMultiAccountsEnabled) : QVariant()},
    };
}

std::shared_ptr<WalletInfo> WalletInfo::fromJson(const QVariantMap& row) {
    auto info = std::make_shared<WalletInfo>();
    info->walletInfoId = dbv::intOr(row, QStringLiteral("walletInfoId"), 0);
    info->id = dbv::textOr(row, QStringLiteral("id"));
    info->name = dbv::textOr(row, QStringLiteral("name"));
    info->type = enumAt<WalletType>(row, QStringLiteral("type"));
    info->isRecovery = storedOne(row, QStringLiteral("isRecovery"));
    info->restoreHeight = dbv::intOr(row, QStringLiteral("restoreHeight"), 0);
    info->timestamp = dbv::intOr(row, QStringLiteral("timestamp"), 0);
    info->dirPath = dbv::textOr(row, QStringLiteral("dirPath"));
    info->path = dbv::textOr(row, QStringLiteral("path"));
    info->address = dbv::textOr(row, QStringLiteral("address"));
    info->yatEid = dbv::optionalText(row, QStringLiteral("yatEid"));
    info->yatLastUsedAddressRaw = dbv::optionalText(row, QStringLiteral("yatLastUsedAddressRaw"));
    info->showIntroQovaPayCard = storedOne(row, QStringLiteral("showIntroQovaPayCard"));
    info->walletInfoDerivationInfoId = dbv::intOr(row, QStringLiteral("walletInfoDerivationInfoId"), -1);
    if (!dbv::isAbsent(row.value(QStringLiteral("hardwareWalletType"))))
        info->hardwareWalletType = enumAt<HardwareWalletType>(row, QStringLiteral("hardwareWalletType"));
    info->parentAddress = dbv::optionalText(row, QStringLiteral("parentAddress"));
    info->hashedWalletIdentifier = dbv::optionalText(row, QStringLiteral("hashedWalletIdentifier"));
    info->isNonSeedWallet = storedOne(row, QStringLiteral("isNonSeedWallet"));
    info->sortOrder = int(dbv::intOr(row, QStringLiteral("sortOrder"), 0));
    info->currentAccountIndex = int(dbv::intOr(row, QStringLiteral("currentAccountIndex"), 0));
    info->addressPageType = dbv::optionalText(row, QStringLiteral("addressPageType"));
    info->receiveInfoboxDismissed = storedNotZero(row, QStringLiteral("receiveInfoboxDismissed"));
    info->showCombinedBalance = storedNotZero(row, QStringLiteral("showCombinedBalance"));
    info->favoriteTokenAddress = dbv::optionalText(row, QStringLiteral("favoriteTokenAddress"));
    info->showSeedBackupReminder = storedOne(row, QStringLiteral("showSeedBackupReminder"));
    info->network = dbv::optionalText(row, QStringLiteral("network"));
    if (const auto limit = dbv::optionalInt(row, QStringLiteral("accountDiscoveryLimit")))
        info->accountDiscoveryLimit = int(*limit);
    if (!dbv::isAbsent(row.value(QStringLiteral("isMultiAccountsEnabled"))))
        info->isMultiAccountsEnabled = storedOne(row, QStringLiteral("isMultiAccountsEnabled"));
    return info;
}

QList<std::shared_ptr<WalletInfo>> WalletInfo::selectList(const QString& where, const QVariantList& args) {
    QList<std::shared_ptr<WalletInfo>> out;
    for (const auto& row : appDatabase().query(kTable, {}, where.isEmpty() ? QStringLiteral("1 = 1") : where,
                                               args, QStringLiteral("sortOrder")))
        out.append(fromJson(row));
    return out;
}

QList<std::shared_ptr<WalletInfo>> WalletInfo::getAll() {
    return selectList(QString(), {});
}

std::shared_ptr<WalletInfo> WalletInfo::get(const QString& name, WalletType type) {
    const auto list = selectList(QStringLiteral("name = ? AND \"type\" = ?"), {name, enumPosition(type)});
    return list.isEmpty() ? nullptr : list.first();
}

qint64 WalletInfo::save() {
    AppDatabase& db = appDatabase();
    const RecordSnapshot before(*this);
    try {
        return db.transaction([&] {
            if (derivationInfo)
                walletInfoDerivationInfoId = derivationInfo->save();
            QVariantMap row = toJson();
            if (walletInfoId == 0)
                row.insert(selfIdColumn(), QVariant());
            walletInfoId = db.insert(kTable, row, AppDatabase::Conflict::replace);
            return walletInfoId;
        });
    } catch (...) {
        before.restore();
        throw;
    }
}

int WalletInfo::delete_(const WalletInfo& info) {
    return appDatabase().deleteRows(kTable, QStringLiteral("id = ?"), {info.id});
}

std::shared_ptr<DerivationInfo> WalletInfo::getDerivationInfo() {
    if (derivationInfo)
        return derivationInfo;
    const auto found = DerivationInfo::selectList({walletInfoDerivationInfoId});
    if (!found.isEmpty()) {
        derivationInfo = found.first();
    } else {
        auto created = std::make_shared<DerivationInfo>();
        walletInfoDerivationInfoId = created->save();
        derivationInfo = created;
    }
    return derivationInfo;
}

void WalletInfo::updateRestoreHeight(qint64 height) {
    restoreHeight = height;
    save();
}

void WalletInfo::setAccountDiscoveryLimit() {
    accountDiscoveryLimit = 3;
    save();
}

void WalletInfo::clearSeedBackupReminder() {
    const bool previous = showSeedBackupReminder;
    showSeedBackupReminder = false;
    try {
        save();
    } catch (const std::exception& e) {
        showSeedBackupReminder = previous;
        coreLog(QStringLiteral("Failed to save the seed backup reminder flag: ") +
                QString::fromUtf8(e.what()));
    }
}

void WalletInfo::setSelectedAccount(int accountIndex) {
    currentAccountIndex = accountIndex;
    save();
}

void WalletInfo::addAccount(int accountIndex, const QString& label) {
    WalletInfoAccount::insertOrUpdate(walletInfoId, accountIndex, label);
}

QList<WalletInfoAccount> WalletInfo::getAccounts() {
    auto accounts = WalletInfoAccount::selectList(walletInfoId);
    if (accounts.isEmpty()) {
        WalletInfoAccount::insertOrUpdate(walletInfoId, 0, QStringLiteral("Primary account"));
        accounts = WalletInfoAccount::selectList(walletInfoId);
    }
    const bool currentExists = std::any_of(accounts.begin(), accounts.end(), [&](const WalletInfoAccount& a) {
        return a.accountIndex == currentAccountIndex;
    });
    if (!currentExists && !accounts.isEmpty()) {
        currentAccountIndex = accounts.first().accountIndex;
        save();
    }
    return accounts;
}

namespace {

QSet<QString> addressSet(qint64 walletInfoId, WalletInfoAddressType type) {
    QSet<QString> out;
    for (const auto& row : WalletInfoAddress::selectList(walletInfoId, type))
        out.insert(row.address);
    return out;
}

} // namespace

QSet<QString> WalletInfo::getUsedAddresses() const {
    return addressSet(walletInfoId, WalletInfoAddressType::used);
}

QSet<QString> WalletInfo::getHiddenAddresses() const {
    return addressSet(walletInfoId, WalletInfoAddressType::hidden);
}

QSet<QString> WalletInfo::getManualAddresses() const {
    return addressSet(walletInfoId, WalletInfoAddressType::manual);
}

void WalletInfo::replaceAddressList(WalletInfoAddressType type, const QStringList& addresses) {
    AppDatabase& db = appDatabase();
    db.transaction([&] {
        WalletInfoAddress::deleteByType(walletInfoId, type);
        // The list was emptied just now, so one pass over the new addresses finds every repeat; asking
        // the table for each of tens of thousands of addresses would not scale.
        QSet<QString> seen;
        QList<QVariantList> rows;
        rows.reserve(addresses.size());
        for (const QString& address : addresses) {
            if (seen.contains(address))
                continue;
            seen.insert(address);
            rows.append({walletInfoId, enumPosition(type), address});
        }
        db.insertAll(QStringLiteral("WalletInfoAddress"),
                     {QStringLiteral("walletInfoId"), QStringLiteral("type"), QStringLiteral("address")},
                     rows);
    });
}

void WalletInfo::setUsedAddresses(const QStringList& addresses) {
    replaceAddressList(WalletInfoAddressType::used, addresses);
}

void WalletInfo::setHiddenAddresses(const QStringList& addresses) {
    replaceAddressList(WalletInfoAddressType::hidden, addresses);
}

void WalletInfo::setManualAddresses(const QStringList& addresses) {
    replaceAddressList(WalletInfoAddressType::manual, addresses);
}

WalletInfo::AddressMap WalletInfo::getAddresses() const {
    AddressMap out;
    QHash<QString, std::size_t> positions;
    for (const auto& row : WalletInfoAddressMap::selectList(walletInfoId)) {
        const auto it = positions.constFind(row.addressKey);
        if (it != positions.constEnd()) {
            out[*it].second = row.addressValue;
        } else {
            positions.insert(row.addressKey, out.size());
            out.emplace_back(row.addressKey, row.addressValue);
        }
    }
    return out;
}

void WalletInfo::setAddresses(const AddressMap& addresses) {
    AppDatabase& db = appDatabase();
    db.transaction([&] {
        WalletInfoAddressMap::deleteByWalletInfoId(walletInfoId);
        QList<QVariantList> rows;
        rows.reserve(qsizetype(addresses.size()));
        for (const auto& [key, value] : addresses)
            rows.append({walletInfoId, key, value});
        db.insertAll(
            QStringLiteral("WalletInfoAddressMap"),
            {QStringLiteral("walletInfoId"), QStringLiteral("addressKey"), QStringLiteral("addressValue")},
            rows);
    });
}

WalletInfo::AddressInfoMap WalletInfo::getAddressInfos() const {
    AddressInfoMap out;
    for (const auto& row : WalletInfoAddressInfo::selectList(walletInfoId))
        out[row.mapKey].append(std::make_shared<WalletInfoAddressInfo>(row));
    return out;
}

void WalletInfo::setAddressInfos(const AddressInfoMap& infos) {
    AppDatabase& db = appDatabase();
    db.transaction([&] {
        WalletInfoAddressInfo::deleteByWalletInfoId(walletInfoId);
        QList<QVariantList> rows;
        for (const auto& [key, list] : infos) {
            for (const auto& item : list) {
                if (!item)
                    continue;
                rows.append({walletInfoId, key, item->mapValueAccountIndex, item->mapValueAddress,
                             item->mapValueLabel});
            }
        }
        db.insertAll(QStringLiteral("WalletInfoAddressInfo"),
                     {QStringLiteral("walletInfoId"), QStringLiteral("mapKey"),
                      QStringLiteral("mapValueAccountIndex"), QStringLiteral("mapValueAddress"),
                      QStringLiteral("mapValueLabel")},
                     rows);
    });
}

void WalletInfo::saveAddressBook(const QString& receiveAddress, const AddressMap& addresses,
                                 const AddressInfoMap& infos, const QStringList& used,
                                 const QStringList& hidden, const QStringList& manual) {
    AppDatabase& db = appDatabase();
    const RecordSnapshot before(*this);
    try {
        db.transaction([&] {
            // The rows are filed under the record's key, so a record that has none gets it first.
            if (walletInfoId == 0)
                save();
            address = receiveAddress;
            setAddresses(addresses);
            setAddressInfos(infos);
            setUsedAddresses(used);
            setHiddenAddresses(hidden);
            setManualAddresses(manual);
            save();
        });
    } catch (...) {
        before.restore();
        throw;
    }
}

bool WalletInfo::isHardwareWallet() const {
    return hardwareWalletType == HardwareWalletType::bitbox ||
           hardwareWalletType == HardwareWalletType::ledger ||
           hardwareWalletType == HardwareWalletType::trezor;
}

QDateTime WalletInfo::date() const {
    return QDateTime::fromMSecsSinceEpoch(timestamp, Qt::LocalTime);
}

} // namespace qv
