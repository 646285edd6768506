#pragma once

#include "crypto_currency.h"

#include <QList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qv {

// One ERC-20 token of one wallet on one EVM chain: a row of Erc20Token, and a currency (raw -1,
// title the symbol in upper case) that balances and sends handle like a coin.
class Erc20Token : public CryptoCurrency {
public:
    struct Args {
        QString contractAddress; // as the caller wrote it; rows keep it in lower case
        int decimal = 0;
        QString name;
        QString symbol;
        std::optional<int> chainId;
        bool enabled = true;
        QStringList groups;
        std::optional<QString> iconPath;
        qint64 id = 0; // 0 for a token never saved
        bool isPotentialScam = false;
        std::optional<QString> tag;
        std::optional<QString> walletName;
    };
    struct Changes {
        std::optional<bool> enabled;
        std::optional<QString> icon;
        std::optional<QString> tag;
        std::optional<QString> walletName;
        std::optional<int> chainId;
    };

    explicit Erc20Token(Args args);

    const QString& contractAddress() const { return m_contractAddress; }
    int decimal() const { return decimals(); }
    std::optional<int> chainId() const { return m_chainId; }
    const std::optional<QString>& walletName() const { return m_walletName; }
    qint64 id() const { return m_id; }

    QString symbol() const override { return m_symbol; }
    // Equal only to an ERC-20 token of the same contract text (case counts).
    bool isSameCurrency(const CryptoCurrency& other) const override;
    std::size_t currencyHash() const override;
    // "evm." and the contract address as stored in the token.
    QString apiString() const override { return QStringLiteral("evm.") + m_contractAddress; }

    QVariantMap toMap() const;
    static std::shared_ptr<Erc20Token> fromMap(const QVariantMap& row);
    // Insert-or-replace; needs walletName and chainId. Returns the new key and keeps it.
    qint64 save();
    // A new token with the given values in place of the old; its key is 0.
    std::shared_ptr<Erc20Token> copyWith(const Changes& changes) const;

    static QList<std::shared_ptr<Erc20Token>> selectList(const QString& where, const QVariantList& args);
    static QList<std::shared_ptr<Erc20Token>> getAllForWallet(const QString& walletName, int chainId);
    // Looks on chain 1 only, with the address in lower case.
    static std::shared_ptr<Erc20Token> getByContract(const QString& walletName,
                                                     const QString& contractAddress);
    static void deleteForWallet(const QString& walletName, int chainId, const QString& contractAddress);
    static int deleteAllForWallet(const QString& walletName);
    // The new name's rows go; the old name's rows take the new name.
    static void renameWallet(const QString& oldName, const QString& newName);

private:
    QString m_contractAddress;
    QString m_symbol;
    std::optional<int> m_chainId;
    std::optional<QString> m_walletName;
    qint64 m_id;
};

} // namespace qv
