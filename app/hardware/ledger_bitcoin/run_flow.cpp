#include "hardware/ledger_bitcoin/run_flow.h"

#include "hardware/ledger_bitcoin/bitcoin_operations.h"
#include "hardware/ledger_bitcoin/bitcoin_transformer.h"
#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

namespace qv::ledger_bitcoin {

namespace {

bool endsWith(const Bytes& reply, std::uint8_t high, std::uint8_t low) {
    return reply.size() >= 2 && reply[reply.size() - 2] == high && reply.back() == low;
}

// The continuation carrying the interpreter's answer, built outside the coroutine.
QCoro::Task<Bytes> sendContinuation(LedgerConnection& connection, Bytes response) {
    ContinueInterruptedOperation operation(std::move(response));
    co_return co_await connection.sendOperation(operation);
}

} // namespace

QCoro::Task<Bytes> runFlow(LedgerConnection& connection, LedgerOperation<Bytes>& operation,
                           ClientCommandInterpreter& interpreter) {
    auto first = connection.sendOperation(operation);
    Bytes reply = co_await std::move(first);
    while (endsWith(reply, 0xE0, 0x00)) {
        const ByteView command(reply.data(), reply.size() - 2);
        Bytes response = interpreter.execute(command);
        auto next = sendContinuation(connection, std::move(response));
        reply = co_await std::move(next);
    }
    if (reply.size() < 2)
        throw LedgerBitcoinError("No response data from Ledger.");
    if (reply == Bytes{0x6A, 0x80})
        throw LedgerBitcoinError("SW_INCORRECT_DATA");
    if (reply == Bytes{0x6A, 0x82})
        throw LedgerBitcoinError("SW_NOT_SUPPORTED");
    if (!endsWith(reply, 0x90, 0x00))
        throw LedgerBitcoinError(statusText(reply[reply.size() - 2], reply.back()));
    reply.resize(reply.size() - 2);
    co_return reply;
}

} // namespace qv::ledger_bitcoin
