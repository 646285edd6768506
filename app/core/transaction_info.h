#pragma once

#include "money.h"
#include "wallet_enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qv {

// One transaction as shown to the user. The engine sets id, amount, direction, isPending and date
// when it builds the record; reading one of them before is a programming error (std::logic_error).
class TransactionInfo {
public:
    virtual ~TransactionInfo() = default;

    const QString& id() const;
    void setId(QString id) { m_id = std::move(id); }
    // The on-chain hash; the id when the engine never set one.
    const QString& txHash() const;
    void setTxHash(QString txHash) { m_txHash = std::move(txHash); }
    const Money& amount() const;
    void setAmount(Money amount) { m_amount = std::move(amount); }
    const std::optional<Money>& fee() const { return m_fee; }
    void setFee(std::optional<Money> fee) { m_fee = std::move(fee); }
    TransactionDirection direction() const;
    void setDirection(TransactionDirection direction) { m_direction = direction; }
    bool isPending() const;
    void setIsPending(bool pending) { m_isPending = pending; }
    const QDateTime& date() const;
    void setDate(QDateTime date) { m_date = std::move(date); }

    const std::optional<int>& height() const { return m_height; }
    void setHeight(std::optional<int> height) { m_height = height; }
    int confirmations() const { return m_confirmations; }
    void setConfirmations(int confirmations) { m_confirmations = confirmations; }
    // The counterparty's address where the engine knows it: the sender of an incoming transaction.
    const std::optional<QString>& from() const { return m_from; }
    void setFrom(std::optional<QString> from) { m_from = std::move(from); }
    const std::optional<QString>& to() const { return m_to; }
    void setTo(std::optional<QString> to) { m_to = std::move(to); }
    const std::optional<bool>& isReplaced() const { return m_isReplaced; }
    void setIsReplaced(std::optional<bool> replaced) { m_isReplaced = replaced; }
    const std::optional<QStringList>& inputAddresses() const { return m_inputAddresses; }
    void setInputAddresses(std::optional<QStringList> a) { m_inputAddresses = std::move(a); }
    const std::optional<QStringList>& outputAddresses() const { return m_outputAddresses; }
    void setOutputAddresses(std::optional<QStringList> a) { m_outputAddresses = std::move(a); }
    // The kind of call an EVM transaction made ("approval", "contractInteraction", ...), when known.
    const std::optional<QString>& evmSignatureName() const { return m_evmSignatureName; }
    void setEvmSignatureName(std::optional<QString> name) { m_evmSignatureName = std::move(name); }
    // Engine-specific facts, e.g. the Zcash engine's "isAutoShield".
    const QVariantMap& additionalInfo() const { return m_additionalInfo; }
    QVariantMap& additionalInfo() { return m_additionalInfo; }

    // The fiat text last given, or empty.
    QString fiatAmount() const { return m_fiatAmount; }
    // Stores the text completed to two decimals where it has none ("12" -> "12.00", "12." -> "12.00").
    void changeFiatAmount(const QString& amount);

    // The record's key in its history.
    const QString& keyIndex() const { return id(); }

private:
    std::optional<QString> m_id;
    mutable std::optional<QString> m_txHash;
    std::optional<Money> m_amount;
    std::optional<Money> m_fee;
    std::optional<TransactionDirection> m_direction;
    std::optional<bool> m_isPending;
    std::optional<QDateTime> m_date;
    std::optional<int> m_height;
    int m_confirmations = 0;
    std::optional<QString> m_from;
    std::optional<QString> m_to;
    std::optional<bool> m_isReplaced;
    std::optional<QStringList> m_inputAddresses;
    std::optional<QStringList> m_outputAddresses;
    std::optional<QString> m_evmSignatureName;
    QVariantMap m_additionalInfo;
    QString m_fiatAmount;
};

} // namespace qv
