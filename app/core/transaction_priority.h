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

// The fee priorities of the EVM chains; each carries its priority tip in gwei.
class EVMChainTransactionPriority final : public TransactionPriority {
public:
    static const EVMChainTransactionPriority& slow();
    static const EVMChainTransactionPriority& medium();
    static const EVMChainTransactionPriority& fast();
    static QList<const EVMChainTransactionPriority*> all();
    // Reads a stored raw number; an unknown one reads as medium.
    static const EVMChainTransactionPriority& deserialize(int raw);
    int tip() const { return m_tip; }

private:
    EVMChainTransactionPriority(int raw, QString title, int tip)
        : TransactionPriority(raw, std::move(title)), m_tip(tip) {}
    int m_tip;
};

// The fee priorities of the Bitcoin family. The other coins' priorities are kinds of it, so every rule
// that takes a Bitcoin priority takes theirs; each kind keeps its own stored codes.
class BitcoinTransactionPriority : public TransactionPriority {
public:
    static const BitcoinTransactionPriority& slow();
    static const BitcoinTransactionPriority& medium();
    static const BitcoinTransactionPriority& fast();
    static const BitcoinTransactionPriority& custom();
    static QList<const BitcoinTransactionPriority*> all();
    // Reads a stored raw number; an unknown one reads as medium.
    static const BitcoinTransactionPriority& deserialize(int raw);

    // "Slow ~24hrs+" for Bitcoin's slow priority, the title otherwise.
    QString toString() const override { return m_text.isEmpty() ? title() : m_text; }
    // The rate and time hints; empty for the other coins' kinds.
    std::optional<QString> labelWithRate() const override { return m_rateHint; }
    std::optional<QString> timeEstimate() const override { return m_timeHint; }
    // "Medium (12 sat/byte)": the text, the rate (the custom rate, 0 when none, for Custom) and the
    // coin's base unit.
    QString labelWithRate(int rate, std::optional<int> customRate = std::nullopt) const;
    virtual QString rateUnit() const { return QStringLiteral("sat"); }
    bool isCustom() const { return this == &custom(); }

protected:
    BitcoinTransactionPriority(int raw, QString title, QString text = {},
                               std::optional<QString> rateHint = std::nullopt,
                               std::optional<QString> timeHint = std::nullopt)
        : TransactionPriority(raw, std::move(title)), m_text(std::move(text)),
          m_rateHint(std::move(rateHint)), m_timeHint(std::move(timeHint)) {}

private:
    QString m_text;
    std::optional<QString> m_rateHint;
    std::optional<QString> m_timeHint;
};

class LitecoinTransactionPriority final : public BitcoinTransactionPriority {
public:
    static const LitecoinTransactionPriority& slow();
    static const LitecoinTransactionPriority& medium();
    static const LitecoinTransactionPriority& fast();
    static QList<const LitecoinTransactionPriority*> all();
    // Reads a stored raw number; an unknown one reads as medium.
    static const LitecoinTransactionPriority& deserialize(int raw);
    QString rateUnit() const override { return QStringLiteral("Litoshi"); }

private:
    using BitcoinTransactionPriority::BitcoinTransactionPriority;
};

class DogecoinTransactionPriority final : public BitcoinTransactionPriority {
public:
    static const DogecoinTransactionPriority& slow();
    static const DogecoinTransactionPriority& medium();
    static const DogecoinTransactionPriority& fast();
    static QList<const DogecoinTransactionPriority*> all();
    static const DogecoinTransactionPriority& deserialize(int raw);
    QString rateUnit() const override { return QStringLiteral("koinu"); }

private:
    using BitcoinTransactionPriority::BitcoinTransactionPriority;
};

class BitcoinCashTransactionPriority final : public BitcoinTransactionPriority {
public:
    static const BitcoinCashTransactionPriority& slow();
    static const BitcoinCashTransactionPriority& medium();
    static const BitcoinCashTransactionPriority& fast();
    static QList<const BitcoinCashTransactionPriority*> all();
    static const BitcoinCashTransactionPriority& deserialize(int raw);
    QString rateUnit() const override { return QStringLiteral("Satoshi"); }

private:
    using BitcoinTransactionPriority::BitcoinTransactionPriority;
};

} // namespace qv
