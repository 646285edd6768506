#pragma once
// One request to the Ledger Bitcoin app with its interruptions: while the device answers E0 00 it is
// asking a client command, which the interpreter answers in a continuation APDU.

#include "hardware/ledger_bitcoin/client_command_interpreter.h"

#include "ledger_transport/ledger_transport.h"

#include <QCoroTask>

namespace qv::ledger_bitcoin {

// The final reply's data. A final status other than 90 00 fails with its four hex digits (6A 80 and
// 6A 82 alone as "SW_INCORRECT_DATA" and "SW_NOT_SUPPORTED"), so nothing yielded before a refusal is
// taken as a result.
QCoro::Task<Bytes> runFlow(LedgerConnection& connection, LedgerOperation<Bytes>& operation,
                           ClientCommandInterpreter& interpreter);

} // namespace qv::ledger_bitcoin
