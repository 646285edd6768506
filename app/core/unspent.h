#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace qv {

// Value equality for every record that names one output: unspents of any engine, the stored coin
// flags and the coin-control list items. Two are equal when address, hash, value, vout and key image
// are; flags and notes do not take part.
class UnspentComparable {
public:
    virtual ~UnspentComparable() = default;
    virtual QString address() const = 0;
    virtual QString hash() const = 0;
    virtual qint64 value() const = 0;
    virtual int vout() const = 0;
    virtual std::optional<QString> keyImage() const = 0;

    // Combines address, hash, value, vout and key image in that order.
    std::size_t hashCode() const;
};

bool operator==(const UnspentComparable& a, const UnspentComparable& b);

// One unspent output as the application lists it. Engines subclass it.
class Unspent : public UnspentComparable {
public:
    Unspent(QString address, QString hash, qint64 value, int vout,
            std::optional<QString> keyImage = std::nullopt)
        : m_address(std::move(address)), m_hash(std::move(hash)), m_value(value), m_vout(vout),
          m_keyImage(std::move(keyImage)) {}

    QString address() const override { return m_address; }
    QString hash() const override { return m_hash; }
    qint64 value() const override { return m_value; }
    int vout() const override { return m_vout; }
    std::optional<QString> keyImage() const override { return m_keyImage; }
    // The same, read in place: for code that compares thousands of them.
    const QString& addressText() const noexcept { return m_address; }
    const QString& hashText() const noexcept { return m_hash; }
    const std::optional<QString>& keyImageText() const noexcept { return m_keyImage; }

    bool isChange() const { return m_isChange; }
    void setIsChange(bool v) { m_isChange = v; }
    // Selected for sending.
    bool isSending() const { return m_isSending; }
    void setIsSending(bool v) { m_isSending = v; }
    virtual bool isFrozen() const { return m_isFrozen; }
    virtual void setIsFrozen(bool v) { m_isFrozen = v; }
    const QString& note() const { return m_note; }
    void setNote(QString note) { m_note = std::move(note); }

    QString toString() const;

private:
    QString m_address;
    QString m_hash;
    qint64 m_value;
    int m_vout;
    std::optional<QString> m_keyImage;
    bool m_isChange = false;
    bool m_isSending = true;
    bool m_isFrozen = false;
    QString m_note;
};

} // namespace qv

template <> struct std::hash<qv::UnspentComparable> {
    std::size_t operator()(const qv::UnspentComparable& u) const { return u.hashCode(); }
};
