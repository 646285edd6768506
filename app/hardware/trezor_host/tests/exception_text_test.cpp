#include "hardware/trezor_host/messages/trezor_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qvtrezor {
namespace {

using qv::channels::PlatformException;

Failure failureFrom(const std::vector<std::uint8_t>& wire) {
    return Failure::fromBuffer(wire);
}

TEST(TrezorException, TextFormsNameTheClassAndItsFields) {
    const PlatformException platform(QStringLiteral("7"), QStringLiteral("pipe broke"), {});
    struct Case {
        std::function<std::string()> text;
        std::string expected;
    };
    const std::vector<Case> cases{
        // Code 17, message "x", written by hand as field 1 varint and field 2 length-delimited.
        {[] {
             return std::string(TrezorFailureException(failureFrom({0x08, 0x11, 0x12, 0x01, 'x'})).what());
         },
         "TrezorFailureException(17, x)"},
        {[] {
             return std::string(TrezorFailureException(failureFrom({0x12, 0x02, 'h', 'i'})).what());
         },
         "TrezorFailureException(1, hi)"},
        {[] { return std::string(TrezorProtocolException("unexpected answer").what()); },
         "TrezorProtocolException: unexpected answer"},
        {[] { return std::string(TrezorChannelException(TrezorChannelError::deviceLocked).what()); },
         "TrezorChannelException(ThpDeviceLocked)"},
        {[] { return std::string(TrezorSessionExpiredException().what()); },
         "TrezorSessionExpiredException()"},
        {[&] {
             return std::string(TrezorDeviceException("pipe broke", platform, 7, ConnectionType::usb).what());
         },
         "TrezorDeviceException(ConnectionType.usb, 7, pipe broke)\n" + std::string(platform.what())},
        {[] { return std::string(PermissionException(ConnectionType::ble).what()); },
         "PermissionException(ConnectionType.ble)"},
        {[] { return std::string(EstablishConnectionException(ConnectionType::ble, "timeout").what()); },
         "EstablishConnectionException(ConnectionType.ble, timeout)"},
        {[] { return std::string(ConnectionLostException(ConnectionType::usb).what()); },
         "ConnectionLostException(ConnectionType.usb)"},
        {[] { return std::string(DeviceNotConnectedException(ConnectionType::ble, "closed").what()); },
         "DeviceNotConnectedException(ConnectionType.ble, closed)"},
        {[] { return std::string(ServiceNotSupportedException(ConnectionType::ble, "no service").what()); },
         "ServiceNotSupportedException(ConnectionType.ble, no service)\nnull"},
        {[] {
             return std::string(
                 ServiceNotSupportedException(ConnectionType::ble, "no service", "gatt").what());
         },
         "ServiceNotSupportedException(ConnectionType.ble, no service)\ngatt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text(), c.expected);
}

TEST(TrezorException, FailureExceptionOffersCodeAndMessage) {
    const TrezorFailureException e(failureFrom({0x08, 0x11, 0x12, 0x03, 'b', 'a', 'd'}));
    EXPECT_EQ(e.code(), 17);
    EXPECT_EQ(e.message(), "bad");
    EXPECT_EQ(e.failure().code(), FailureType::Failure_InvalidProtocol);
    const TrezorException& base = e;
    EXPECT_EQ(base.toString(), "TrezorFailureException(17, bad)");
}

TEST(TrezorException, FailureReadsAbsentAndUnknownCodesAsTheFirstMember) {
    struct Case {
        std::vector<std::uint8_t> wire;
        bool hasCode;
        FailureType code;
        bool hasMessage;
    };
    const std::vector<Case> cases{
        {{}, false, FailureType::Failure_UnexpectedMessage, false},
        {{0x08, 0x63}, true, FailureType::Failure_FirmwareError, false},
        // 18 is no member: the runtime keeps it aside and the field reads as absent.
        {{0x08, 0x12, 0x12, 0x00}, false, FailureType::Failure_UnexpectedMessage, true},
    };
    for (const auto& c : cases) {
        const Failure failure = failureFrom(c.wire);
        EXPECT_EQ(failure.hasCode(), c.hasCode);
        EXPECT_EQ(failure.code(), c.code);
        EXPECT_EQ(failure.hasMessage(), c.hasMessage);
        EXPECT_EQ(failure.message(), "");
    }
}

TEST(TrezorException, MalformedFailureIsAProtocolError) {
    // A truncated varint and a length running past the end.
    for (const std::vector<std::uint8_t>& wire :
         {std::vector<std::uint8_t>{0x08}, std::vector<std::uint8_t>{0x12, 0x05, 'a'}}) {
        try {
            failureFrom(wire);
            ADD_FAILURE() << "accepted a malformed message";
        } catch (const TrezorProtocolException& e) {
            EXPECT_EQ(std::string(e.what()), "TrezorProtocolException: Malformed Failure message");
        }
    }
}

TEST(TrezorException, FromPlatformException) {
    struct Case {
        QString code;
        QString message;
        bool lost;
        std::int64_t expectedCode;
        std::string expectedMessage;
    };
    const std::vector<Case> cases{
        {QStringLiteral("abc"), QString(), false, 0, ""},
        {QStringLiteral("-42"), QStringLiteral("stall"), false, -42, "stall"},
        {QStringLiteral("12"), QStringLiteral("connectionLost"), true, 0, ""},
        {QStringLiteral("abc"), QStringLiteral("connectionLost"), true, 0, ""},
        {QStringLiteral("0x10"), QStringLiteral("x"), false, 0, "x"},
    };
    for (const auto& c : cases) {
        const PlatformException platform(c.code, c.message, {});
        try {
            std::rethrow_exception(TrezorExceptionUtils::fromPlatformException(platform));
        } catch (const ConnectionLostException& e) {
            EXPECT_TRUE(c.lost) << c.code.toStdString();
            EXPECT_EQ(e.connectionType(), ConnectionType::usb);
        } catch (const TrezorDeviceException& e) {
            EXPECT_FALSE(c.lost) << c.code.toStdString();
            EXPECT_EQ(e.code(), c.expectedCode);
            EXPECT_EQ(e.message(), c.expectedMessage);
            EXPECT_EQ(e.connectionType(), ConnectionType::usb);
            EXPECT_EQ(e.platformError().code, c.code);
            EXPECT_EQ(std::string(e.what()), "TrezorDeviceException(ConnectionType.usb, " +
                                                 std::to_string(c.expectedCode) + ", " + c.expectedMessage +
                                                 ")\n" + platform.what());
        }
    }
}

} // namespace
} // namespace qvtrezor
