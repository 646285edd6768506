#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// A member of a closed table of items: a stable raw number and a fixed title; stored by raw.
class EnumerableItem {
public:
    EnumerableItem(int raw, QString title) : m_raw(raw), m_title(std::move(title)) {}
    virtual ~EnumerableItem() = default;
    int raw() const { return m_raw; }
    const QString& title() const { return m_title; }
    // The stored form.
    int serialize() const { return m_raw; }

private:
    int m_raw;
    QString m_title;
};

// A fee priority. Its text form is its title. Families with measured fee rates fill the two
// optional texts; the Monero and Litecoin items leave them empty.
class TransactionPriority : public EnumerableItem {
public:
    using EnumerableItem::EnumerableItem;
    virtual QString toString() const { return title(); }
    virtual std::optional<QString> labelWithRate() const { return std::nullopt; }
    virtual std::optional<QString> timeEstimate() const { return std::nullopt; }
};

class MoneroTransactionPriority final : public TransactionPriority {
public:
    static const MoneroTransactionPriority& automatic();
    static const MoneroTransactionPriority& slow();
    static const MoneroTransactionPriority& medium();
    static const MoneroTransactionPriority& fast();
    static const MoneroTransactionPriority& fastest();
    static QList<const MoneroTransactionPriority*> all();
    // Reads a stored raw number; an unknown one reads as medium.
    static const MoneroTransactionPriority& deserialize(int raw);

private:
    using TransactionPriority::TransactionPriority;
};

class LitecoinTransactionPriority final : public TransactionPriority {
public:
    static const LitecoinTransactionPriority& slow();
    static const LitecoinTransactionPriority& medium();
    static const LitecoinTransactionPriority& fast();
    static QList<const LitecoinTransactionPriority*> all();
    // Reads a stored raw number; an unknown one reads as medium.
    static const LitecoinTransactionPriority& deserialize(int raw);

private:
    using TransactionPriority::TransactionPriority;
};

} // namespace qv
