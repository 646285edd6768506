#pragma once
// The shared messages the client reads or sends: a device's `Failure` answer, `ButtonAck` and
// `PassphraseAck`.

#include "qvcommon/bytes.h"

#include <optional>
#include <string>

namespace qvtrezor {

// Numbers as on the wire.
enum class FailureType {
    Failure_UnexpectedMessage = 1,
    Failure_ButtonExpected = 2,
    Failure_DataError = 3,
    Failure_ActionCancelled = 4,
    Failure_PinExpected = 5,
    Failure_PinCancelled = 6,
    Failure_PinInvalid = 7,
    Failure_InvalidSignature = 8,
    Failure_ProcessError = 9,
    Failure_NotEnoughFunds = 10,
    Failure_NotInitialized = 11,
    Failure_PinMismatch = 12,
    Failure_WipeCodeMismatch = 13,
    Failure_InvalidSession = 14,
    Failure_Busy = 15,
    Failure_ThpUnallocatedSession = 16,
    Failure_InvalidProtocol = 17,
    Failure_InProgress = 19,
    Failure_FirmwareError = 99,
};

// "FailureType.Failure_…"
std::string toString(FailureType type);

class Failure {
public:
    Failure() = default;
    Failure(std::optional<FailureType> code, std::optional<std::string> message)
        : m_code(code), m_message(std::move(message)) {}

    // Malformed bytes fail with `TrezorProtocolException`.
    static Failure fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;

    bool hasCode() const { return m_code.has_value(); }
    // An absent code reads as the first member.
    FailureType code() const { return m_code.value_or(FailureType::Failure_UnexpectedMessage); }
    bool hasMessage() const { return m_message.has_value(); }
    std::string message() const { return m_message.value_or(std::string()); }

private:
    std::optional<FailureType> m_code;
    std::optional<std::string> m_message;
};

// Always sent empty.
struct ButtonAck {
    qvcommon::Bytes toBuffer() const;
};

// Only the values given are set; the state field is never sent.
class PassphraseAck {
public:
    explicit PassphraseAck(std::optional<std::string> passphrase, std::optional<bool> onDevice = std::nullopt)
        : m_passphrase(std::move(passphrase)), m_onDevice(onDevice) {}

    const std::optional<std::string>& passphrase() const { return m_passphrase; }
    const std::optional<bool>& onDevice() const { return m_onDevice; }
    qvcommon::Bytes toBuffer() const;

private:
    std::optional<std::string> m_passphrase;
    std::optional<bool> m_onDevice;
};

} // namespace qvtrezor
