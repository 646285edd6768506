#pragma once
// One unspent output of a Bitcoin-family wallet, with the address record that owns it.

#include "core/unspent.h"
#include "wallets/bitcoin/addresses/bitcoin_address_record.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace qv {

class BitcoinUnspent : public Unspent {
public:
    BitcoinUnspent(std::shared_ptr<BaseBitcoinAddressRecord> addressRecord, QString hash, qint64 value,
                   int vout);

    // "tx_hash" (text), "value" and "tx_pos" (integers) of a server entry; FormatException otherwise.
    static BitcoinUnspent fromJSON(std::shared_ptr<BaseBitcoinAddressRecord> addressRecord,
                                   const QJsonObject& json);
    QJsonObject toJson() const;

    // "hash:vout".
    QString identity() const;

    std::shared_ptr<BaseBitcoinAddressRecord> addressRecord;
    std::optional<int> confirmations;
    std::optional<bool> isHogEx;
};

} // namespace qv
