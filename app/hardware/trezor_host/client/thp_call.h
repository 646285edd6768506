#pragma once
// One encrypted request and its final answer on a THP channel.

#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/operations/thp_state.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <memory>

namespace qvtrezor {

struct ThpCallResponse {
    TrezorMessageType messageType = TrezorMessageType::success;
    qvcommon::Bytes payload;
    bool operator==(const ThpCallResponse&) const = default;
};

// Sends the message encrypted under the state's session id and acknowledges the answer before
// looking at it; a `buttonRequest` is answered with an empty `ButtonAck` and the next answer awaited,
// a `Failure` fails as `TrezorFailureException`. A passphrase request is returned like any answer: the
// passphrase travels with the session.
QCoro::Task<ThpCallResponse> thpCall(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                     qvcommon::Bytes message, TrezorMessageType type);

} // namespace qvtrezor
