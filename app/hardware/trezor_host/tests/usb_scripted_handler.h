#pragma once
// A scripted native side of the "trezor_usb_transport" channel: attached Trezors answering version-1
// requests in 64-byte reports, written by its own frame writer. A version-1 device answers `Initialize`
// and `GetFeatures` with its features; a THP-only one answers every version-1 message with `Failure`
// code 17. It keeps one device open at a time, as a USB handler does, and closes whichever is open when
// asked; its close takes a few turns of the event loop, so a caller that does not await it can open the
// next device first. Every call is recorded; scripted replies, errors and answers replace the device's.

#include "channels/method_channel.h"
#include "qvcommon/bytes.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvtrezor::usbtest {

using qvcommon::Bytes;

inline constexpr std::size_t kReportSize = 64;

// A version-1 message as the reports a device sends: "?##", the type and the payload length, then "?"
// and 63 bytes in each continuation, the last one padded with zeros.
std::vector<Bytes> v1Reports(std::uint16_t type, const Bytes& payload);
// A whole THP frame as reports: its first 64 bytes, then 0x80, the channel and the next 61 bytes in each
// continuation, padded with zeros.
std::vector<Bytes> thpReports(const Bytes& frame);
// A THP frame: control byte, channel, length (payload and CRC), payload, CRC-32, on the test peer's CRC.
Bytes thpFrame(std::uint8_t control, std::uint16_t channel, const Bytes& payload);

// Protobuf bodies written field by field here, so that no encoder of the host checks itself.
Bytes featuresBody(const std::string& internalModel);
Bytes failureBody(int code, const std::string& message);

// A device map as a handler lists it.
QVariantMap usbDeviceMap(const QString& identifier, const QString& productName);

class ScriptedUsbTrezors {
public:
    enum class Kind { versionOne, thpOnly };
    struct Device {
        QVariantMap map;
        Kind kind = Kind::versionOne;
        std::string internalModel = "T2T1";
        QString identifier() const { return map.value(QStringLiteral("identifier")).toString(); }
    };

    explicit ScriptedUsbTrezors(qv::channels::BinaryMessenger& messenger);
    ~ScriptedUsbTrezors();
    ScriptedUsbTrezors(const ScriptedUsbTrezors&) = delete;
    ScriptedUsbTrezors& operator=(const ScriptedUsbTrezors&) = delete;

    // What "getDevices" lists, in order.
    std::vector<Device> attached;
    // Every call so far, in order.
    std::vector<qv::channels::MethodCall> calls;
    // What the devices saw, in order: "requestPermission ID", "open ID", "closed ID" (when the close is
    // done, naming the device it closed; "closed none" when none was open), "request ID TYPE" for each
    // version-1 message written and "write ID" for any other bytes.
    std::vector<std::string> record;
    // Method name → the reply sent instead of the device's (a null QVariant answers nothing); the device
    // still sees the call.
    std::map<QString, QVariant> replies;
    // Method name → an error answer (code, message).
    std::map<QString, std::pair<QString, QString>> errors;
    // The reports of the next answers, one entry per written message, in place of the device's.
    std::deque<std::vector<Bytes>> scriptedAnswers;
    // The bytes of every "transferOut".
    std::vector<Bytes> written;

    // The reports still to be read.
    std::size_t pendingReports() const { return m_pending.size(); }

private:
    void answer(const qv::channels::MethodCall& call, qv::channels::MethodResult result);
    QVariant deviceAnswer(const qv::channels::MethodCall& call);
    void closeLater(qv::channels::MethodResult result, int turns);
    const Device* find(const QString& identifier) const;

    qv::channels::MethodChannel m_channel;
    std::optional<QString> m_open;
    std::deque<Bytes> m_pending;
};

} // namespace qvtrezor::usbtest
