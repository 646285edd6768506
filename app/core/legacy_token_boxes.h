#pragma once
// Token lists as earlier versions kept them in box files, one box per wallet (and chain), and their
// one-way move into the application database: ERC-20 (box type 12), SPL (16) and TRC-20 (18).

#include "wallet_info.h"

#include <boxstore/box.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qv {
namespace legacy {

struct Erc20Token {
    static constexpr std::uint32_t typeId = 12;
    QString name;                    // 0
    QString symbol;                  // 1
    QString contractAddress;         // 2
    int decimal = 0;                 // 3
    bool enabled = true;             // 4
    std::optional<QString> iconPath; // 5
    std::optional<QString> tag;      // 6
    bool isPotentialScam = false;    // 7

    // Moves the ERC-20 boxes of the given wallets' EVM wallets into the database and deletes them.
    // Never fails: each failure is logged and the move goes on with the next box.
    static QCoro::Task<void> migrateAllToSqlite(qvbox::BoxStore& store,
                                                QList<std::shared_ptr<WalletInfo>> wallets);
};

struct SPLToken {
    static constexpr std::uint32_t typeId = 16;
    QString name;                    // 0
    QString symbol;                  // 1
    QString mintAddress;             // 2
    int decimal = 0;                 // 3
    bool enabled = true;             // 4
    QString mint;                    // 5
    std::optional<QString> iconPath; // 6
    std::optional<QString> tag;      // 7
    bool isPotentialScam = false;    // 8

    static QCoro::Task<void> migrateAllToSqlite(qvbox::BoxStore& store,
                                                QList<std::shared_ptr<WalletInfo>> wallets);
};

struct TronToken {
    static constexpr std::uint32_t typeId = 18;
    QString name;                    // 0
    QString symbol;                  // 1
    QString contractAddress;         // 2
    int decimal = 0;                 // 3
    bool enabled = true;             // 4
    std::optional<QString> iconPath; // 5
    std::optional<QString> tag;      // 6
    bool isPotentialScam = false;    // 7

    static QCoro::Task<void> migrateAllToSqlite(qvbox::BoxStore& store,
                                                QList<std::shared_ptr<WalletInfo>> wallets);
};

} // namespace legacy

// Fields 0 to 3 (and the mint, 5, of an SPL token) are required.
class Erc20TokenAdapter : public qvbox::Adapter<legacy::Erc20Token> {
public:
    std::uint32_t typeId() const override { return legacy::Erc20Token::typeId; }
    legacy::Erc20Token read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const legacy::Erc20Token& record) const override;
};
class SPLTokenAdapter : public qvbox::Adapter<legacy::SPLToken> {
public:
    std::uint32_t typeId() const override { return legacy::SPLToken::typeId; }
    legacy::SPLToken read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const legacy::SPLToken& record) const override;
};
class TronTokenAdapter : public qvbox::Adapter<legacy::TronToken> {
public:
    std::uint32_t typeId() const override { return legacy::TronToken::typeId; }
    legacy::TronToken read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const legacy::TronToken& record) const override;
};

// The start-up steps: each reads every wallet record and runs its kind's move.
QCoro::Task<void> performErc20TokenBoxMigration(qvbox::BoxStore& store);
QCoro::Task<void> performSplTokenBoxMigration(qvbox::BoxStore& store);
QCoro::Task<void> performTronTokenBoxMigration(qvbox::BoxStore& store);

} // namespace qv
