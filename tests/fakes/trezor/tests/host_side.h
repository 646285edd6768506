#pragma once
// The host end that drives the fake device in these tests: the host's own operations, cryptography and
// packet decoding, composed step by step as the handshake and the pairing run them.

#include "fake_trezor_device.h"

#include "hardware/trezor_host/crypto/curve25519.h"
#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "hardware/trezor_host/messages/thp_messages.h"
#include "hardware/trezor_host/operations/thp_state.h"
#include "hardware/trezor_host/operations/trezor_thp_ack_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_create_channel_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_encrypted_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_handshake_completion_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_handshake_init_operation.h"
#include "hardware/trezor_host/wire/trezor_decoder.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace hostside {

using qvcommon::Bytes;

// Answer packets as the Bluetooth gateway takes them: ACK packets and repeats of a packet already
// taken are skipped, the rest merged until the frame is whole, then the CRC check.
Bytes collectAnswer(const std::vector<Bytes>& packets);

struct Host {
    explicit Host(qvfaketrezor::FakeTrezorThpDevice& device, std::shared_ptr<qvtrezor::ThpState> state = nullptr);

    qvfaketrezor::FakeTrezorThpDevice& device;
    std::shared_ptr<qvtrezor::ThpState> state;

    template <class Operation> auto send(Operation& operation)
    {
        qvtrezor::ByteWriter writer;
        const Bytes frame = operation.write(writer);
        const Bytes checked = collectAnswer(device.feed(frame));
        qvtrezor::ByteReader reader(checked);
        return operation.read(reader);
    }
    void ack();
    void createChannel();
    // Allocation, initiation, key schedule and completion; the device's pairing-state byte.
    int handshake();
    // One encrypted request, acknowledged: the answer's type number and bytes.
    qvtrezor::TrezorThpEncryptedResponse call(qvtrezor::TrezorMessageType type, const Bytes& message);
    // Pairing request, method selection, commitment, challenge, CPace with `code(shown code)`, reveal,
    // the commitment and code checks, a credential (appended to the state) and the end of pairing.
    void pairWithCode(const std::function<std::string(const std::string&)>& code = {});
    qvtrezor::ThpCredentials requestCredentials(bool autoconnect, const std::optional<Bytes>& credential);
};

// The CPace host keys for a code and the handshake hash, on the host's arithmetic.
qvtrezor::KeyPair cpaceHostKeys(const std::string& code, const Bytes& handshakeHash);

} // namespace hostside
