#pragma once

#include "crypto_currency.h"

#include <QList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qv {

// One Solana token of one wallet: a row of SPLToken and a currency. Its identity is the mint
// address; `mint` is a further text the Solana engine supplies and this record only keeps.
class SPLToken : public CryptoCurrency {
public:
    struct Args {
        int decimal = 0;
        QString mint;
        QString mintAddress;
        QString name;
        QString symbol;
        bool enabled = true;
        QStringList groups;
        std::optional<QString> iconPath;
        qint64 id = 0;
        bool isPotentialScam = false;
        std::optional<QString> tag = QStringLiteral("SOL");
        std::optional<QString> walletName;
    };
    struct Changes {
        std::optional<bool> enabled;
        std::optional<QString> icon;
        std::optional<QString> tag;
        std::optional<QString> walletName;
    };

    explicit SPLToken(Args args);

    const QString& mint() const { return m_mint; }
    const QString& mintAddress() const { return m_mintAddress; }
    int decimal() const { return decimals(); }
    const std::optional<QString>& walletName() const { return m_walletName; }
    qint64 id() const { return m_id; }

    QString symbol() const override { return m_symbol; }
    // Equal to an SPL token of the same mint address, and to any currency of the same title.
    bool isSameCurrency(const CryptoCurrency& other) const override;
    std::size_t currencyHash() const override;
    QString apiString() const override { return QStringLiteral("sol.") + m_mintAddress; }

    QVariantMap toMap() const;
    static std::shared_ptr<SPLToken> fromMap(const QVariantMap& row);
    // Needs walletName.
    qint64 save();
    std::shared_ptr<SPLToken> copyWith(const Changes& changes) const;
    // A new token without icon, not a potential scam, other values default.
    static std::shared_ptr<SPLToken> fromMetadata(int decimal, const QString& mint,
                                                  const QString& mintAddress, const QString& name,
                                                  const QString& symbol);

    static QList<std::shared_ptr<SPLToken>> selectList(const QString& where, const QVariantList& args);
    static QList<std::shared_ptr<SPLToken>> getAllForWallet(const QString& walletName);
    static std::shared_ptr<SPLToken> getByMint(const QString& walletName, const QString& mintAddress);
    static void deleteForWallet(const QString& walletName, const QString& mintAddress);
    static int deleteAllForWallet(const QString& walletName);
    static void renameWallet(const QString& oldName, const QString& newName);

private:
    QString m_mint;
    QString m_mintAddress;
    QString m_symbol;
    std::optional<QString> m_walletName;
    qint64 m_id;
};

} // namespace qv
