#pragma once
// The Monero wallet's transaction-construction maps (its JSON, decoded) turned into the device's
// protocol messages. A value of the wrong kind fails with `MoneroTypeError` naming its key, so a bad
// request is refused before anything reaches the device.

#include <trezor_messages/messages_monero.pb.h>

#include <QJsonObject>

#include <stdexcept>
#include <string>

namespace qvtrezor {

namespace moneropb = hw::trezor::messages::monero;
using MoneroTransactionData = moneropb::MoneroTransactionInitRequest::MoneroTransactionData;

class MoneroTypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// `version` is read for its kind only: it is always sent as 1, with `clientVersion` 3 and `chunkify`.
MoneroTransactionData moneroTransactionDataFromMap(const QJsonObject& map);
// "mask", "rsig" and "rsig_parts" are lists of byte values here, not hex texts.
moneropb::MoneroTransactionRsigData moneroTransactionRsigDataFromMap(const QJsonObject& map);
// A non-empty "original" is Base58 (Bitcoin alphabet, no checksum) over the whole text.
moneropb::MoneroTransactionDestinationEntry moneroTransactionDestinationEntryFromMap(const QJsonObject& map);
moneropb::MoneroTransactionDestinationEntry::MoneroAccountPublicAddress
moneroAccountPublicAddressFromMap(const QJsonObject& map);
moneropb::MoneroTransactionSourceEntry moneroTransactionSourceEntryFromMap(const QJsonObject& map);
moneropb::MoneroTransactionSourceEntry::MoneroOutputEntry moneroOutputEntryFromMap(const QJsonObject& map);
moneropb::MoneroTransactionSourceEntry::MoneroOutputEntry::MoneroRctKeyPublic
moneroRctKeyPublicFromMap(const QJsonObject& map);

} // namespace qvtrezor
