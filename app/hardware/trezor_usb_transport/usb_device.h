#pragma once
// One USB device as the native handler of "trezor_usb_transport" reports it.

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <stdexcept>

namespace qv::trezor_usb {

// A handler's map or reply whose value has not the type the channel contract fixes.
class UsbTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UsbDevice {
    QString identifier;
    std::int64_t vendorId = 0;
    std::int64_t productId = 0;
    QString productName;
    std::int64_t deviceId = 0;
    QString deviceName;
    QString manufacturerName;

    // "identifier", "vendorId", "productId" and "deviceName" must be there with their types
    // (`UsbTypeError` otherwise); the names default to the empty text, "deviceId" to 0.
    static UsbDevice fromMap(const QVariantMap& map);
    // That identifier, every number 0, every text empty.
    static UsbDevice fromIdentifier(const QString& identifier);

    QVariantMap toMap() const;
    // The map's fields in their contract order: "{identifier: …, vendorId: …, …}".
    QString toString() const;

    bool operator==(const UsbDevice&) const = default;
};

} // namespace qv::trezor_usb
