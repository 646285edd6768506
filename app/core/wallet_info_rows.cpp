// The child rows of a wallet record: derivation record, accounts, address lists, map and infos.

#include "app_database.h"
#include "db_values.h"
#include "derivation_info.h"
#include "wallet_info_account.h"
#include "wallet_info_address.h"
#include "wallet_info_address_info.h"
#include "wallet_info_address_map.h"

namespace qv {
namespace {

const QString kDerivationTable = QStringLiteral("WalletInfoDerivationInfo");
const QString kAccountTable = QStringLiteral("WalletInfoAccount");
const QString kAddressTable = QStringLiteral("WalletInfoAddress");
const QString kAddressMapTable = QStringLiteral("WalletInfoAddressMap");
const QString kAddressInfoTable = QStringLiteral("WalletInfoAddressInfo");

QVariant keyOrNull(qint64 key) {
    return key == 0 ? QVariant() : QVariant(key);
}

} // namespace

// ---- DerivationInfo ----

QVariantMap DerivationInfo::toJson() const {
    return {
        {QStringLiteral("walletInfoDerivationInfoId"), walletInfoDerivationInfoId},
        {QStringLiteral("address"), address},
        {QStringLiteral("balance"), balance},
        {QStringLiteral("transactionsCount"), transactionsCount},
        {QStringLiteral("derivationType"),
         derivationType ? QVariant(enumPosition(*derivationType)) : QVariant()},
        {QStringLiteral("derivationPath"), dbv::optionalColumn(derivationPath)},
        {QStringLiteral("scriptType"), dbv::optionalColumn(scriptType)},
        {QStringLiteral("description"), dbv::optionalColumn(description)},
    };
}

DerivationInfo DerivationInfo::fromJson(const QVariantMap& row) {
    DerivationInfo info;
    info.walletInfoDerivationInfoId = dbv::intOr(row, QStringLiteral("walletInfoDerivationInfoId"), 0);
    info.address = dbv::textOr(row, QStringLiteral("address"));
    info.balance = dbv::textOr(row, QStringLiteral("balance"));
    info.transactionsCount = int(dbv::intOr(row, QStringLiteral("transactionsCount"), 0));
    const qint64 position = dbv::intOr(row, QStringLiteral("derivationType"), 0);
    const auto type = enumFromPosition<DerivationType>(int(position));
    if (!type)
        throw DeserializeException(QStringLiteral("Unexpected token: %1 for DerivationType").arg(position));
    info.derivationType = type;
    info.derivationPath = dbv::optionalText(row, QStringLiteral("derivationPath"));
    info.scriptType = dbv::optionalText(row, QStringLiteral("scriptType"));
    info.description = dbv::optionalText(row, QStringLiteral("description"));
    return info;
}

qint64 DerivationInfo::save() {
    QVariantMap row = toJson();
    row.insert(selfIdColumn(), keyOrNull(walletInfoDerivationInfoId));
    walletInfoDerivationInfoId = appDatabase().insert(kDerivationTable, row, AppDatabase::Conflict::replace);
    return walletInfoDerivationInfoId;
}

int DerivationInfo::delete_(qint64 walletInfoDerivationInfoId) {
    return appDatabase().deleteRows(kDerivationTable, QStringLiteral("walletInfoDerivationInfoId = ?"),
                                    {walletInfoDerivationInfoId});
}

QList<std::shared_ptr<DerivationInfo>> DerivationInfo::selectList(const QVariantList& args) {
    const QStringList columns{QStringLiteral("walletInfoDerivationInfoId"),
                              QStringLiteral("address"),
                              QStringLiteral("balance"),
                              QStringLiteral("transactionsCount"),
                              QStringLiteral("derivationType"),
                              QStringLiteral("derivationPath"),
                              QStringLiteral("scriptType"),
                              QStringLiteral("description")};
    QList<std::shared_ptr<DerivationInfo>> out;
    // Without an argument the key matches nothing.
    if (args.isEmpty())
        return out;
    for (const auto& row : appDatabase().query(
             kDerivationTable, columns, QStringLiteral("walletInfoDerivationInfoId = ?"), args.mid(0, 1)))
        out.append(std::make_shared<DerivationInfo>(fromJson(row)));
    return out;
}

// ---- WalletInfoAccount ----

QVariantMap WalletInfoAccount::toJson() const {
    return {{QStringLiteral("walletInfoId"), walletInfoId},
            {QStringLiteral("accountIndex"), accountIndex},
            {QStringLiteral("label"), label}};
}

WalletInfoAccount WalletInfoAccount::fromJson(const QVariantMap& row) {
    return {dbv::intOr(row, QStringLiteral("walletInfoId"), 0),
            int(dbv::intOr(row, QStringLiteral("accountIndex"), 0)),
            dbv::textOr(row, QStringLiteral("label"))};
}

qint64 WalletInfoAccount::insertOrUpdate(qint64 walletInfoId, int accountIndex, const QString& label) {
    AppDatabase& db = appDatabase();
    return db.transaction([&]() -> qint64 {
        const int changed =
            db.update(kAccountTable, {{QStringLiteral("label"), label}},
                      QStringLiteral("walletInfoId = ? AND accountIndex = ?"), {walletInfoId, accountIndex});
        if (changed >= 1)
            return changed;
        return db.insert(kAccountTable, WalletInfoAccount{walletInfoId, accountIndex, label}.toJson());
    });
}

QList<WalletInfoAccount> WalletInfoAccount::selectList(qint64 walletInfoId) {
    QList<WalletInfoAccount> out;
    for (const auto& row : appDatabase().query(kAccountTable, {}, QStringLiteral("walletInfoId = ?"),
                                               {walletInfoId}, QStringLiteral("accountIndex ASC")))
        out.append(fromJson(row));
    return out;
}

// ---- WalletInfoAddress ----

QVariantMap WalletInfoAddress::toJson() const {
    return {{QStringLiteral("walletInfoAddressId"), walletInfoAddressId},
            {QStringLiteral("walletInfoId"), walletInfoId},
            {QStringLiteral("type"), enumPosition(type)},
            {QStringLiteral("address"), address}};
}

WalletInfoAddress WalletInfoAddress::fromJson(const QVariantMap& row) {
    const qint64 position = dbv::intOr(row, QStringLiteral("type"), 0);
    const auto type = enumFromPosition<WalletInfoAddressType>(int(position));
    if (!type)
        throw DeserializeException(
            QStringLiteral("Unexpected token: %1 for WalletInfoAddressType").arg(position));
    return {dbv::intOr(row, QStringLiteral("walletInfoAddressId"), 0),
            dbv::intOr(row, QStringLiteral("walletInfoId"), 0), *type,
            dbv::textOr(row, QStringLiteral("address"))};
}

qint64 WalletInfoAddress::insert(qint64 walletInfoId, WalletInfoAddressType type, const QString& address) {
    AppDatabase& db = appDatabase();
    const auto existing = db.query(kAddressTable, {selfIdColumn()},
                                   QStringLiteral("walletInfoId = ? AND type = ? AND address = ?"),
                                   {walletInfoId, enumPosition(type), address});
    if (!existing.isEmpty())
        return existing.first().value(selfIdColumn()).toLongLong();
    return db.insert(kAddressTable, {{QStringLiteral("walletInfoId"), walletInfoId},
                                     {QStringLiteral("type"), enumPosition(type)},
                                     {QStringLiteral("address"), address}});
}

QList<WalletInfoAddress> WalletInfoAddress::selectList(qint64 walletInfoId, WalletInfoAddressType type) {
    QList<WalletInfoAddress> out;
    for (const auto& row :
         appDatabase().query(kAddressTable, {}, QStringLiteral("walletInfoId = ? AND type = ?"),
                             {walletInfoId, enumPosition(type)}))
        out.append(fromJson(row));
    return out;
}

int WalletInfoAddress::deleteByType(qint64 walletInfoId, WalletInfoAddressType type) {
    return appDatabase().deleteRows(kAddressTable, QStringLiteral("walletInfoId = ? AND type = ?"),
                                    {walletInfoId, enumPosition(type)});
}

// ---- WalletInfoAddressMap ----

QVariantMap WalletInfoAddressMap::toJson() const {
    return {{QStringLiteral("walletInfoAddressMapId"), walletInfoAddressMapId},
            {QStringLiteral("walletInfoId"), walletInfoId},
            {QStringLiteral("addressKey"), addressKey},
            {QStringLiteral("addressValue"), addressValue}};
}

WalletInfoAddressMap WalletInfoAddressMap::fromJson(const QVariantMap& row) {
    return {dbv::intOr(row, QStringLiteral("walletInfoAddressMapId"), 0),
            dbv::intOr(row, QStringLiteral("walletInfoId"), 0),
            dbv::textOr(row, QStringLiteral("addressKey")), dbv::textOr(row, QStringLiteral("addressValue"))};
}

qint64 WalletInfoAddressMap::insert(qint64 walletInfoId, const QString& addressKey,
                                    const QString& addressValue) {
    return appDatabase().insert(kAddressMapTable, {{QStringLiteral("walletInfoId"), walletInfoId},
                                                   {QStringLiteral("addressKey"), addressKey},
                                                   {QStringLiteral("addressValue"), addressValue}});
}

QList<WalletInfoAddressMap> WalletInfoAddressMap::selectList(qint64 walletInfoId) {
    QList<WalletInfoAddressMap> out;
    for (const auto& row : appDatabase().query(kAddressMapTable, {}, QStringLiteral("walletInfoId = ?"),
                                               {walletInfoId}, selfIdColumn()))
        out.append(fromJson(row));
    return out;
}

int WalletInfoAddressMap::deleteByWalletInfoId(qint64 walletInfoId) {
    return appDatabase().deleteRows(kAddressMapTable, QStringLiteral("walletInfoId = ?"), {walletInfoId});
}

// ---- WalletInfoAddressInfo ----

QVariantMap WalletInfoAddressInfo::toJson() const {
    return {{QStringLiteral("walletInfoAddressInfoId"), walletInfoAddressInfoId},
            {QStringLiteral("walletInfoId"), walletInfoId},
            {QStringLiteral("mapKey"), mapKey},
            {QStringLiteral("mapValueAccountIndex"), mapValueAccountIndex},
            {QStringLiteral("mapValueAddress"), mapValueAddress},
            {QStringLiteral("mapValueLabel"), mapValueLabel}};
}

WalletInfoAddressInfo WalletInfoAddressInfo::fromJson(const QVariantMap& row) {
    return {dbv::intOr(row, QStringLiteral("walletInfoAddressInfoId"), 0),
            dbv::intOr(row, QStringLiteral("walletInfoId"), 0),
            int(dbv::intOr(row, QStringLiteral("mapKey"), 0)),
            int(dbv::intOr(row, QStringLiteral("mapValueAccountIndex"), 0)),
            dbv::textOr(row, QStringLiteral("mapValueAddress")),
            dbv::textOr(row, QStringLiteral("mapValueLabel"))};
}

qint64 WalletInfoAddressInfo::insert(qint64 walletInfoId, int mapKey, int accountIndex,
                                     const QString& address, const QString& label) {
    return appDatabase().insert(kAddressInfoTable, {{QStringLiteral("walletInfoId"), walletInfoId},
                                                    {QStringLiteral("mapKey"), mapKey},
                                                    {QStringLiteral("mapValueAccountIndex"), accountIndex},
                                                    {QStringLiteral("mapValueAddress"), address},
                                                    {QStringLiteral("mapValueLabel"), label}});
}

QList<WalletInfoAddressInfo> WalletInfoAddressInfo::selectList(qint64 walletInfoId) {
    QList<WalletInfoAddressInfo> out;
    for (const auto& row : appDatabase().query(kAddressInfoTable, {}, QStringLiteral("walletInfoId = ?"),
                                               {walletInfoId}, selfIdColumn()))
        out.append(fromJson(row));
    return out;
}

int WalletInfoAddressInfo::deleteByWalletInfoId(qint64 walletInfoId) {
    return appDatabase().deleteRows(kAddressInfoTable, QStringLiteral("walletInfoId = ?"), {walletInfoId});
}

} // namespace qv
