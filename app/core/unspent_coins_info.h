#pragma once

#include "unspent.h"

#include <boxstore/codec.h>

#include <QString>

#include <optional>

namespace qv {

// The user's choices about one unspent output of a Bitcoin-family or Monero wallet, kept in the box
// "Unspent" (all wallets together, keys assigned in order of addition) as box type 9. Equal to any
// output record with the same address, hash, value, vout and key image; flags and note do not count.
class UnspentCoinsInfo : public UnspentComparable {
public:
    static constexpr std::uint32_t typeId = 9;
    static constexpr const char* boxName = "Unspent";

    UnspentCoinsInfo(QString walletId, QString hash, bool isFrozen, bool isSending, QString note,
                     QString address, qint64 value, int vout, bool isChange, int accountIndex = 0,
                     bool isSilentPayment = false, std::optional<QString> keyImage = std::nullopt)
        : walletId(std::move(walletId)), isFrozen(isFrozen), isSending(isSending), note(std::move(note)),
          isChange(isChange), accountIndex(accountIndex), isSilentPayment(isSilentPayment),
          m_hash(std::move(hash)), m_address(std::move(address)), m_value(value), m_vout(vout),
          m_keyImage(std::move(keyImage)) {}

    // What identifies the output; fixed for the record's life.
    QString address() const override { return m_address; }
    QString hash() const override { return m_hash; }
    qint64 value() const override { return m_value; }
    int vout() const override { return m_vout; } // 0 for Monero outputs
    std::optional<QString> keyImage() const override { return m_keyImage; }
    // The same, read in place: for code that compares thousands of them.
    const QString& addressText() const noexcept { return m_address; }
    const QString& hashText() const noexcept { return m_hash; }
    const std::optional<QString>& keyImageText() const noexcept { return m_keyImage; }

    // What the user and the engine change.
    QString walletId;
    bool isFrozen;
    bool isSending;
    QString note;
    bool isChange;
    int accountIndex;
    bool isSilentPayment;

private:
    QString m_hash;
    QString m_address;
    qint64 m_value;
    int m_vout;
    std::optional<QString> m_keyImage;
};

class UnspentCoinsInfoAdapter : public qvbox::Adapter<UnspentCoinsInfo> {
public:
    std::uint32_t typeId() const override { return UnspentCoinsInfo::typeId; }
    UnspentCoinsInfo read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const UnspentCoinsInfo& record) const override;
};

} // namespace qv
