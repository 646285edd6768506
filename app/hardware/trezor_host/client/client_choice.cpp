#include "hardware/trezor_host/client/client_choice.h"

namespace qvtrezor {

std::shared_ptr<TrezorClient> getClientForConnection(std::shared_ptr<TrezorConnection> connection,
                                                     std::shared_ptr<ThpState> state, std::string hostName,
                                                     TrezorCodeEntryCallback codeEntry) {
    if (usesThp(connection->device().deviceType))
        return std::make_shared<TrezorClientV2>(std::move(connection), std::move(state), std::move(hostName),
                                                std::move(codeEntry));
    return std::make_shared<TrezorClientV1>(std::move(connection));
}

} // namespace qvtrezor
