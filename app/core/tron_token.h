#pragma once

#include "crypto_currency.h"

#include <QList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qv {

// One TRC-20 token of one wallet: a row of TronToken and a currency without groups.
class TronToken : public CryptoCurrency {
public:
    struct Args {
        QString contractAddress;
        int decimal = 0;
        QString name;
        QString symbol;
        bool enabled = true;
        std::optional<QString> iconPath;
        qint64 id = 0;
        bool isPotentialScam = false;
        std::optional<QString> tag = QStringLiteral("TRX");
        std::optional<QString> walletName;
    };
    struct Changes {
        std::optional<bool> enabled;
        std::optional<QString> icon;
        std::optional<QString> tag;
        std::optional<QString> walletName;
    };

    explicit TronToken(Args args);

    const QString& contractAddress() const { return m_contractAddress; }
    int decimal() const { return decimals(); }
    const std::optional<QString>& walletName() const { return m_walletName; }
    qint64 id() const { return m_id; }

    QString symbol() const override { return m_symbol; }
    // Equal to a TRC-20 token of the same contract, and to any currency of the same title.
    bool isSameCurrency(const CryptoCurrency& other) const override;
    std::size_t currencyHash() const override;
    QString apiString() const override { return QStringLiteral("trx.") + m_contractAddress; }

    QVariantMap toMap() const;
    static std::shared_ptr<TronToken> fromMap(const QVariantMap& row);
    // Needs walletName.
    qint64 save();
    std::shared_ptr<TronToken> copyWith(const Changes& changes) const;

    static QList<std::shared_ptr<TronToken>> getAllForWallet(const QString& walletName);
    static void deleteForWallet(const QString& walletName, const QString& contractAddress);
    static int deleteAllForWallet(const QString& walletName);
    static void renameWallet(const QString& oldName, const QString& newName);

private:
    QString m_contractAddress;
    QString m_symbol;
    std::optional<QString> m_walletName;
    qint64 m_id;
};

} // namespace qv
