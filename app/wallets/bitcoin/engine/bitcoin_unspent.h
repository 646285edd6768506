#pragma once
// One unspent output of a Bitcoin-family wallet, with the address record that owns it.

#include "core/unspent.h"
#include "core/unspent_coins_info.h"
#include "wallets/bitcoin/addresses/bitcoin_address_record.h"

#include <QJsonObject>

#include <cstdint>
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
    // The user's stored record of this coin as the engine last matched it, and the revision of the coin
    // store it was matched at: a balance update finds it again without a look-up while the store stays.
    std::shared_ptr<const UnspentCoinsInfo> matchedRecord;
    std::uint64_t matchedRevision = 0;
};

// A received silent-payment output: its taproot record, and the tweaks that give its spending key.
class BitcoinSilentPaymentsUnspent : public BitcoinUnspent {
public:
    BitcoinSilentPaymentsUnspent(std::shared_ptr<BitcoinSilentPaymentAddressRecord> record, QString hash,
                                 qint64 value, int vout, std::optional<QString> silentPaymentTweak,
                                 std::optional<QString> silentPaymentLabel);

    // "address_record" (the record's JSON text), "tx_hash", "value", "tx_pos", "silent_payment_tweak"
    // and "silent_payment_label" (text or null).
    QJsonObject toJSON() const;
    // FormatException for a missing or mistyped member or an unreadable record.
    static std::shared_ptr<BitcoinSilentPaymentsUnspent> fromJSON(const QJsonObject& json,
                                                                  const btc::Network* network);

    std::shared_ptr<BitcoinSilentPaymentAddressRecord> silentRecord() const;

    std::optional<QString> silentPaymentTweak;
    std::optional<QString> silentPaymentLabel;
};

// Whether the coin is a received silent payment.
bool isSilentPaymentCoin(const BitcoinUnspent& coin);

} // namespace qv
