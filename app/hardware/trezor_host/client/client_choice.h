#pragma once
// Which client serves an open connection, by the connected device's model alone.

#include "hardware/trezor_host/client/trezor_client_v1.h"
#include "hardware/trezor_host/client/trezor_client_v2.h"

#include <memory>
#include <string>

namespace qvtrezor {

// A model that speaks THP gets a version-2 client holding the state, the host name and the callback;
// every other model a version-1 client. Nothing is sent.
std::shared_ptr<TrezorClient> getClientForConnection(std::shared_ptr<TrezorConnection> connection,
                                                     std::shared_ptr<ThpState> state, std::string hostName,
                                                     TrezorCodeEntryCallback codeEntry);

} // namespace qvtrezor
