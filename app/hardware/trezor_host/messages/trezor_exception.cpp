#include "hardware/trezor_host/messages/trezor_exception.h"

namespace qvtrezor {

TrezorFailureException::TrezorFailureException(Failure failure)
    : TrezorException("TrezorFailureException(" + std::to_string(static_cast<int>(failure.code())) + ", " +
                      failure.message() + ")"),
      m_failure(std::move(failure)) {}

TrezorProtocolException::TrezorProtocolException(std::string message)
    : TrezorException("TrezorProtocolException: " + message), m_message(std::move(message)) {}

TrezorChannelException::TrezorChannelException(TrezorChannelError error)
    : TrezorException("TrezorChannelException(" + qvtrezor::message(error) + ")"), m_error(error) {}

TrezorSessionExpiredException::TrezorSessionExpiredException()
    : TrezorException("TrezorSessionExpiredException()") {}

TrezorDeviceException::TrezorDeviceException(std::string message,
                                             qv::channels::PlatformException platformError, std::int64_t code,
                                             ConnectionType connectionType)
    : TrezorException("TrezorDeviceException(" + qvtrezor::toString(connectionType) + ", " +
                      std::to_string(code) + ", " + message + ")\n" + platformError.what()),
      m_message(std::move(message)), m_platformError(std::move(platformError)), m_code(code),
      m_connectionType(connectionType) {}

PermissionException::PermissionException(ConnectionType connectionType)
    : TrezorException("PermissionException(" + qvtrezor::toString(connectionType) + ")"),
      m_connectionType(connectionType) {}

EstablishConnectionException::EstablishConnectionException(ConnectionType connectionType, std::string cause)
    : TrezorException("EstablishConnectionException(" + qvtrezor::toString(connectionType) + ", " + cause +
                      ")"),
      m_connectionType(connectionType), m_cause(std::move(cause)) {}

ConnectionLostException::ConnectionLostException(ConnectionType connectionType)
    : TrezorException("ConnectionLostException(" + qvtrezor::toString(connectionType) + ")"),
      m_connectionType(connectionType) {}

DeviceNotConnectedException::DeviceNotConnectedException(ConnectionType connectionType, std::string message)
    : TrezorException("DeviceNotConnectedException(" + qvtrezor::toString(connectionType) + ", " + message +
                      ")"),
      m_connectionType(connectionType), m_message(std::move(message)) {}

ServiceNotSupportedException::ServiceNotSupportedException(ConnectionType connectionType, std::string message,
                                                           std::optional<std::string> cause)
    : TrezorException("ServiceNotSupportedException(" + qvtrezor::toString(connectionType) + ", " + message +
                      ")\n" + cause.value_or("null")),
      m_connectionType(connectionType), m_message(std::move(message)), m_cause(std::move(cause)) {}

std::exception_ptr TrezorExceptionUtils::fromPlatformException(const qv::channels::PlatformException& error) {
    bool decimal = false;
    const qlonglong parsed = error.code.toLongLong(&decimal, 10);
    const std::int64_t code = decimal ? parsed : 0;
    const std::string message = error.message.toStdString();
    if (message == "connectionLost")
        return std::make_exception_ptr(ConnectionLostException(ConnectionType::usb));
    return std::make_exception_ptr(TrezorDeviceException(message, error, code, ConnectionType::usb));
}

} // namespace qvtrezor
