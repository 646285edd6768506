#pragma once
// Wallet records as earlier versions kept them in the box "WalletInfo" (box type 4, with the nested
// types 5, 11, 15, 17 and 19), and their one-way move into the application database.

#include "address_info.h"
#include "wallet_enums.h"
#include "wallet_type.h"

#include <boxstore/box.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qv {
namespace legacy {

// The derivation record nested in a legacy wallet record (box type 17).
struct DerivationInfo {
    static constexpr std::uint32_t typeId = 17;

    QString address;
    QString balance;
    qint64 transactionsCount = 0;
    std::optional<DerivationType> derivationType;
    std::optional<QString> derivationPath;
    std::optional<QString> scriptType;
    std::optional<QString> description;
};

// A legacy wallet record (box type 4); field numbers in the comments.
struct WalletInfo {
    static constexpr std::uint32_t typeId = 4;
    static constexpr const char* boxName = "WalletInfo";

    QString id;                                           // 0
    QString name;                                         // 1
    std::optional<WalletType> type;                       // 2
    bool isRecovery = false;                              // 3
    qint64 restoreHeight = 0;                             // 4
    qint64 timestamp = 0;                                 // 5
    QString dirPath;                                      // 6
    QString path;                                         // 7
    QString address;                                      // 8
    std::vector<std::pair<QString, QString>> addresses;   // 10
    std::optional<QString> yatEid;                        // 11
    std::optional<QString> yatLastUsedAddressRaw;         // 12
    std::optional<bool> showIntroQovaPayCard;             // 13
    std::map<int, std::vector<AddressInfo>> addressInfos; // 14
    QStringList usedAddresses;                            // 15
    std::optional<DerivationType> derivationType;         // 16, when 20 has none
    std::optional<QString> derivationPath;                // 17, when 20 has none
    std::optional<QString> addressPageType;               // 18
    std::optional<QString> network;                       // 19
    std::optional<DerivationInfo> derivationInfo;         // 20
    std::optional<HardwareWalletType> hardwareWalletType; // 21
    std::optional<QString> parentAddress;                 // 22
    QStringList hiddenAddresses;                          // 23
    QStringList manualAddresses;                          // 24
    std::optional<QString> hashedWalletIdentifier;        // 25
    bool isNonSeedWallet = false;                         // 26

    // Writes the record into the database, all of it or (on failure) nothing. Returns the new
    // wallet row's key.
    qint64 migrateToSqlite() const;
    // Moves every record of the box, deleting each one once it is in the database; a record that
    // fails stays in the box for the next run and the failure is logged.
    static QCoro::Task<void> migrateAllToSqlite(std::shared_ptr<qvbox::Box> box);
};

} // namespace legacy

// Enumerations stored as one byte, their position; a byte that names no value reads as the first.
class WalletTypeAdapter : public qvbox::Adapter<WalletType> {
public:
    std::uint32_t typeId() const override { return 5; }
    WalletType read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const WalletType& value) const override;
};
class DerivationTypeAdapter : public qvbox::Adapter<DerivationType> {
public:
    std::uint32_t typeId() const override { return 15; }
    DerivationType read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const DerivationType& value) const override;
};
class HardwareWalletTypeAdapter : public qvbox::Adapter<HardwareWalletType> {
public:
    std::uint32_t typeId() const override { return 19; }
    HardwareWalletType read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const HardwareWalletType& value) const override;
};

class WalletInfoAdapter : public qvbox::Adapter<legacy::WalletInfo> {
public:
    std::uint32_t typeId() const override { return legacy::WalletInfo::typeId; }
    legacy::WalletInfo read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const legacy::WalletInfo& record) const override;
};
class DerivationInfoAdapter : public qvbox::Adapter<legacy::DerivationInfo> {
public:
    std::uint32_t typeId() const override { return legacy::DerivationInfo::typeId; }
    legacy::DerivationInfo read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const legacy::DerivationInfo& record) const override;
};

// Registers the legacy adapters that are not registered yet (types 4, 15, 17 and 19; the start-up
// registers 5 and 11 before), opens the box "WalletInfo" and moves its records into the database.
// Never fails: an error is logged and the start-up goes on.
QCoro::Task<void> performBoxMigration(qvbox::BoxStore& store);

} // namespace qv
