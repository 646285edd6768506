#pragma once
// The process-wide Ledger relay of the Monero library. The library hands every device command to one
// native entry point, from its own thread, and waits for the reply without a time-out; the entry point
// queues the command to the UI thread's event loop, which carries it over the Ledger connection and hands
// the reply back. One relay is registered at a time, and every command is answered: a failed exchange
// with an error status word, so the library's wait always ends.

#include "ledger_transport/ledger_transport.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qv::monero::ledger {

// The status word the library gets when the device could not be asked or did not answer (ISO 7816 "no
// precise diagnosis"): the library reads it as the device's failure of that command.
inline constexpr std::uint8_t kExchangeFailedStatus[2] = {0x6F, 0x00};

// The name of an instruction byte of the Ledger Monero application; none for an unlisted code.
std::optional<QString> instructionName(std::uint8_t code);

// Registers the relay for `connection`, replacing the one registered before. UI thread.
void enableLedgerExchange(std::shared_ptr<LedgerConnection> connection);
// Closes the relay and disconnects the device connection; commands the library still sends are answered
// with the error status word. Without a relay or a connection it only clears the state.
void disableLedgerExchange();
bool relayRegistered();
std::shared_ptr<LedgerConnection> deviceConnection();
// The name of the instruction of the last command relayed; the send flow shows which step the device is
// at. Cleared by disableLedgerExchange.
std::optional<QString> lastLedgerInstruction();

// One command carried to the device; its reply unchanged. A failure of the device or its link raises.
QCoro::Task<qvcommon::Bytes> exchange(std::shared_ptr<LedgerConnection> connection, qvcommon::Bytes command);

// The library exports the relay calls, replaceable in tests; an empty member takes the library's own.
struct RelayExports {
    std::function<void(void (*)(unsigned char* command, unsigned int length))> setLedgerCallback;
    std::function<void(unsigned char* data, std::size_t length)> setDeviceReceivedData;
};
// Installs `exports` and returns the previous set.
RelayExports setRelayExports(RelayExports exports);

} // namespace qv::monero::ledger
