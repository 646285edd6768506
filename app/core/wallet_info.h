#pragma once

#include "derivation_info.h"
#include "wallet_enums.h"
#include "wallet_info_account.h"
#include "wallet_info_address_info.h"
#include "wallet_type.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// The stored description of one wallet: one row of WalletInfo, with its child rows (derivation
// record, accounts, address lists, address map, address infos) keyed by `walletInfoId`. Shared by
// reference between the engine and the views on the UI thread; child rows are read anew each time.
class WalletInfo {
public:
    // Address key to address, in order.
    using AddressMap = std::vector<std::pair<QString, QString>>;
    using AddressInfoMap = std::map<int, QList<std::shared_ptr<WalletInfoAddressInfo>>>;

    qint64 walletInfoId = 0; // 0 for a record never saved
    QString id;              // unique: WalletBase::idFor(name, type)
    QString name;
    WalletType type = WalletType::none;
    bool isRecovery = false;
    qint64 restoreHeight = 0;
    qint64 timestamp = 0; // creation, milliseconds since 1970-01-01 UTC
    QString dirPath;
    QString path;
    QString address;
    std::optional<QString> yatEid;
    std::optional<QString> yatLastUsedAddressRaw;
    std::optional<bool> showIntroQovaPayCard;
    qint64 walletInfoDerivationInfoId = -1; // -1 when made without a derivation record
    std::optional<HardwareWalletType> hardwareWalletType;
    std::optional<QString> parentAddress;
    std::optional<QString> hashedWalletIdentifier;
    bool isNonSeedWallet = false;
    int sortOrder = 0;
    int currentAccountIndex = 0;
    std::optional<QString> addressPageType;
    bool receiveInfoboxDismissed = false;
    bool showCombinedBalance = true;
    std::optional<QString> favoriteTokenAddress;
    bool showSeedBackupReminder = false;
    std::optional<QString> network;
    std::optional<int> accountDiscoveryLimit;
    std::optional<bool> isMultiAccountsEnabled;
    // The loaded derivation record (not a column): filled by getDerivationInfo, saved first by save.
    std::shared_ptr<DerivationInfo> derivationInfo;

    // A new, unsaved record of a wallet being created or restored.
    static std::shared_ptr<WalletInfo>
    external(const QString& id, const QString& name, WalletType type, bool isRecovery, qint64 restoreHeight,
             const QDateTime& date, const QString& dirPath, const QString& path,
             std::optional<bool> showIntroQovaPayCard, std::optional<qint64> derivationInfoId = std::nullopt,
             std::optional<HardwareWalletType> hardwareWalletType = std::nullopt);

    static QString selfIdColumn() { return QStringLiteral("walletInfoId"); }
    QVariantMap toJson() const;
    // Throws DeserializeException for a type or hardware type outside its enumeration.
    static std::shared_ptr<WalletInfo> fromJson(const QVariantMap& row);

    // Ordered by sortOrder; an empty where clause selects every row.
    static QList<std::shared_ptr<WalletInfo>> selectList(const QString& where, const QVariantList& args);
    static QList<std::shared_ptr<WalletInfo>> getAll();
    static std::shared_ptr<WalletInfo> get(const QString& name, WalletType type);

    // Saves the loaded derivation record first, then inserts or replaces the row; a record with key 0
    // gets a new key (and takes the place of a stored row with the same `id`). Returns the key.
    qint64 save();
    // Removes the wallet row only; its child rows stay under a key that no later wallet receives.
    static int delete_(const WalletInfo& info);

    // The loaded record, else the stored one, else a new empty one that is saved at once (its key
    // reaches the wallet row with the next save).
    std::shared_ptr<DerivationInfo> getDerivationInfo();

    void updateRestoreHeight(qint64 height);
    void setAccountDiscoveryLimit();
    // Never fails: on a failed save the flag is put back and the failure logged.
    void clearSeedBackupReminder();
    void setSelectedAccount(int accountIndex);
    void addAccount(int accountIndex, const QString& label);
    // By ascending index; creates "Primary account" when there is none, and moves a current account
    // index that names no account to the first account.
    QList<WalletInfoAccount> getAccounts();

    QSet<QString> getUsedAddresses() const;
    QSet<QString> getHiddenAddresses() const;
    QSet<QString> getManualAddresses() const;
    // Each replaces its list in one transaction; on failure the error is passed on and the previous
    // rows stay as they were. An address listed twice is stored once.
    void setUsedAddresses(const QStringList& addresses);
    void setHiddenAddresses(const QStringList& addresses);
    void setManualAddresses(const QStringList& addresses);

    // Rows in stored order; a later row with the same key wins.
    AddressMap getAddresses() const;
    void setAddresses(const AddressMap& addresses);
    AddressInfoMap getAddressInfos() const;
    // Files every item under its entry's key, whatever the item's own key and id say.
    void setAddressInfos(const AddressInfoMap& infos);

    // The address book's whole save in one transaction: the receive address, the map, the infos,
    // the three lists and the record itself. On failure the error is passed on and both the stored
    // rows and this record are as they were before.
    void saveAddressBook(const QString& receiveAddress, const AddressMap& addresses,
                         const AddressInfoMap& infos, const QStringList& used, const QStringList& hidden,
                         const QStringList& manual);

    // Ledger, BitBox or Trezor; not the air-gapped signers.
    bool isHardwareWallet() const;
    // The creation date-time in local time.
    QDateTime date() const;

private:
    void replaceAddressList(WalletInfoAddressType type, const QStringList& addresses);
};

} // namespace qv
