#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qv {

// One NFT that the user imported by hand into a wallet: a row of ImportedNFT.
struct ImportedNFT {
    qint64 id = 0; // ImportedNFTId; 0 until saved
    QString walletName;
    QString chain; // the chain's name, for example "solana"
    QString identifier;
    std::optional<QString> name;
    std::optional<QString> symbol;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    std::optional<bool> isOwned;

    static QString selfIdColumn() { return QStringLiteral("ImportedNFTId"); }
    QVariantMap toMap() const;
    // Throws DeserializeException when walletName, chain or identifier is missing.
    static ImportedNFT fromMap(const QVariantMap& row);
    qint64 save();

    static QList<ImportedNFT> getAllForWallet(const QString& walletName,
                                              const std::optional<QString>& chain = std::nullopt);
    // On the chain "solana".
    static void deleteOne(const QString& walletName, const QString& identifier);
    // Within the given chains; an empty list deletes nothing and gives 0.
    static int deleteAllForWallet(const QString& walletName, const QStringList& chains);
    static void renameWallet(const QString& oldName, const QString& newName, const QStringList& chains);
};

} // namespace qv
