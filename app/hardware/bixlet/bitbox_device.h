#pragma once
// One USB device as the "bitbox_usb" handler reports it, and its map form on the channel.

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <stdexcept>

namespace qv::bixlet {

// A reply of the handler that is missing a required value or carries one of the wrong kind.
class BitboxTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BitboxDevice {
    QString identifier;
    std::int64_t vendorId = 0;
    std::int64_t productId = 0;
    QString productName;
    std::int64_t deviceId = 0;
    QString deviceName;
    QString manufacturerName;
    std::int64_t configurationCount = 0;

    // "identifier", "vendorId", "productId", "deviceId" and "deviceName" must be there with their
    // kinds (BitboxTypeError otherwise); the names default to "" and the configuration count to 0.
    static BitboxDevice fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
    // "{identifier: …, vendorId: …, …}" in the field order above.
    QString toString() const;

    bool operator==(const BitboxDevice&) const = default;
};

} // namespace qv::bixlet
