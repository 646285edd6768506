#pragma once
// The exceptions through which every Trezor error reaches the application. Each one's `what()` is its
// text form: the class name with its fields in parentheses, enumerations as "Type.member".

#include "channels/method_channel.h"
#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/connection_type.h"
#include "hardware/trezor_host/thp_control_byte.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace qvtrezor {

class TrezorException : public std::exception {
public:
    const char* what() const noexcept override { return m_text.c_str(); }
    const std::string& toString() const { return m_text; }

protected:
    explicit TrezorException(std::string text) : m_text(std::move(text)) {}

private:
    std::string m_text;
};

// A device answered `Failure`.
class TrezorFailureException : public TrezorException {
public:
    explicit TrezorFailureException(Failure failure);
    const Failure& failure() const { return m_failure; }
    int code() const { return static_cast<int>(m_failure.code()); }
    std::string message() const { return m_failure.message(); }

private:
    Failure m_failure;
};

// A device answer that breaks a flow.
class TrezorProtocolException : public TrezorException {
public:
    explicit TrezorProtocolException(std::string message);
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

// A THP error frame.
class TrezorChannelException : public TrezorException {
public:
    explicit TrezorChannelException(TrezorChannelError error);
    TrezorChannelError error() const { return m_error; }

private:
    TrezorChannelError m_error;
};

// A second passphrase request after a typed passphrase was used.
class TrezorSessionExpiredException : public TrezorException {
public:
    TrezorSessionExpiredException();
};

// A USB platform error; the text form adds the platform error's own text on a second line.
class TrezorDeviceException : public TrezorException {
public:
    TrezorDeviceException(std::string message, qv::channels::PlatformException platformError,
                          std::int64_t code, ConnectionType connectionType);
    const std::string& message() const { return m_message; }
    const qv::channels::PlatformException& platformError() const { return m_platformError; }
    std::int64_t code() const { return m_code; }
    ConnectionType connectionType() const { return m_connectionType; }

private:
    std::string m_message;
    qv::channels::PlatformException m_platformError;
    std::int64_t m_code;
    ConnectionType m_connectionType;
};

class PermissionException : public TrezorException {
public:
    explicit PermissionException(ConnectionType connectionType);
    ConnectionType connectionType() const { return m_connectionType; }

private:
    ConnectionType m_connectionType;
};

// No link was made; `cause` is the text of what stopped it.
class EstablishConnectionException : public TrezorException {
public:
    EstablishConnectionException(ConnectionType connectionType, std::string cause);
    ConnectionType connectionType() const { return m_connectionType; }
    const std::string& cause() const { return m_cause; }

private:
    ConnectionType m_connectionType;
    std::string m_cause;
};

class ConnectionLostException : public TrezorException {
public:
    explicit ConnectionLostException(ConnectionType connectionType);
    ConnectionType connectionType() const { return m_connectionType; }

private:
    ConnectionType m_connectionType;
};

class DeviceNotConnectedException : public TrezorException {
public:
    DeviceNotConnectedException(ConnectionType connectionType, std::string message);
    ConnectionType connectionType() const { return m_connectionType; }
    const std::string& message() const { return m_message; }

private:
    ConnectionType m_connectionType;
    std::string m_message;
};

// The text form's second line is the cause, or the word null without one.
class ServiceNotSupportedException : public TrezorException {
public:
    ServiceNotSupportedException(ConnectionType connectionType, std::string message,
                                 std::optional<std::string> cause = std::nullopt);
    ConnectionType connectionType() const { return m_connectionType; }
    const std::string& message() const { return m_message; }
    const std::optional<std::string>& cause() const { return m_cause; }

private:
    ConnectionType m_connectionType;
    std::string m_message;
    std::optional<std::string> m_cause;
};

struct TrezorExceptionUtils {
    // A platform error of the USB channel as the Trezor exception to raise:
    // `std::rethrow_exception(TrezorExceptionUtils::fromPlatformException(error))`.
    static std::exception_ptr fromPlatformException(const qv::channels::PlatformException& error);
};

} // namespace qvtrezor
