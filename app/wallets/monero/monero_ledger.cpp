#include "wallets/monero/monero_ledger.h"

#include "hardware/ledger_bitcoin/exchange_operation.h"

#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

namespace qv::monero::ledger {

namespace {

struct Instruction {
    std::uint8_t code;
    const char* name;
};

constexpr Instruction kInstructions[] = {
    {0x00, "INS_NONE"},
    {0x02, "INS_RESET"},
    {0x20, "INS_GET_KEY"},
    {0x21, "INS_DISPLAY_ADDRESS"},
    {0x22, "INS_PUT_KEY"},
    {0x24, "INS_GET_CHACHA8_PREKEY"},
    {0x26, "INS_VERIFY_KEY"},
    {0x28, "INS_MANAGE_SEEDWORDS"},
    {0x30, "INS_SECRET_KEY_TO_PUBLIC_KEY"},
    {0x32, "INS_GEN_KEY_DERIVATION"},
    {0x34, "INS_DERIVATION_TO_SCALAR"},
    {0x36, "INS_DERIVE_PUBLIC_KEY"},
    {0x38, "INS_DERIVE_SECRET_KEY"},
    {0x3A, "INS_GEN_KEY_IMAGE"},
    {0x3B, "INS_DERIVE_VIEW_TAG"},
    {0x3C, "INS_SECRET_KEY_ADD"},
    {0x3E, "INS_SECRET_KEY_SUB"},
    {0x40, "INS_GENERATE_KEYPAIR"},
    {0x42, "INS_SECRET_SCAL_MUL_KEY"},
    {0x44, "INS_SECRET_SCAL_MUL_BASE"},
    {0x46, "INS_DERIVE_SUBADDRESS_PUBLIC_KEY"},
    {0x48, "INS_GET_SUBADDRESS"},
    {0x4A, "INS_GET_SUBADDRESS_SPEND_PUBLIC_KEY"},
    {0x4C, "INS_GET_SUBADDRESS_SECRET_KEY"},
    {0x70, "INS_OPEN_TX"},
    {0x72, "INS_SET_SIGNATURE_MODE"},
    {0x74, "INS_GET_ADDITIONAL_KEY"},
    {0x76, "INS_STEALTH"},
    {0x77, "INS_GEN_COMMITMENT_MASK"},
    {0x78, "INS_BLIND"},
    {0x7A, "INS_UNBLIND"},
    {0x7B, "INS_GEN_TXOUT_KEYS"},
    {0x7C, "INS_VALIDATE"},
    {0x7D, "INS_PREFIX_HASH"},
    {0x7E, "INS_MLSAG"},
    {0x7F, "INS_CLSAG"},
    {0x80, "INS_CLOSE_TX"},
    {0xA0, "INS_GET_TX_PROOF"},
    {0xC0, "INS_GET_RESPONSE"},
};

// UI thread only, apart from `generation`, which the library's thread reads to tag its command with the
// relay that was registered when it came.
struct State {
    std::shared_ptr<LedgerConnection> connection;
    std::optional<QString> lastInstruction;
    bool registered = false;
    std::atomic<std::uint64_t> generation{0};
};

State& state() {
    static State s;
    return s;
}

std::mutex& exportsMutex() {
    static std::mutex m;
    return m;
}
RelayExports& installedExports() {
    static RelayExports e;
    return e;
}
RelayExports currentExports() {
    std::lock_guard lock(exportsMutex());
    return installedExports();
}

void registerEntry(void (*entry)(unsigned char*, unsigned int)) {
    const RelayExports exports = currentExports();
    if (exports.setLedgerCallback)
        exports.setLedgerCallback(entry);
    else
        DRAZMEL(MONERO_Wallet_setLedgerCallback)(entry);
}

// The library keeps its own copy of the reply: the buffer is ours to free once the call returns.
void answerLibrary(const qvcommon::Bytes& reply) {
    auto* buffer = static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(reply.size(), 1)));
    if (buffer == nullptr) {
        printV(QStringLiteral("Ledger relay: no memory for the device's reply"));
        std::abort();
    }
    if (!reply.empty())
        std::memcpy(buffer, reply.data(), reply.size());
    const RelayExports exports = currentExports();
    if (exports.setDeviceReceivedData)
        exports.setDeviceReceivedData(buffer, reply.size());
    else
        DRAZMEL(MONERO_Wallet_setDeviceReceivedData)(buffer, reply.size());
    std::free(buffer);
}

// Commands carry the keys the device exports and replies its secrets: only the instruction and the
// lengths are logged, never a byte of either.
void logLedgerCommand(const qvcommon::Bytes& bytes, bool reply) {
    if (reply) {
        printV(QStringLiteral("< %1 bytes").arg(bytes.size()));
        return;
    }
    QString instruction = QStringLiteral("(no instruction)");
    if (bytes.size() >= 2) {
        const std::optional<QString> name = instructionName(bytes[1]);
        if (name)
            instruction = *name;
        else
            instruction =
                QStringLiteral("instruction %1").arg(static_cast<uint>(bytes[1]), 2, 16, QLatin1Char('0'));
    }
    printV(QStringLiteral("> %1, %2 bytes").arg(instruction).arg(bytes.size()));
}

QCoro::Task<void> relayStep(qvcommon::Bytes command, std::uint64_t generation) {
    std::optional<QString> name;
    if (command.size() >= 2)
        name = instructionName(command[1]);
    logLedgerCommand(command, false);
    State& s = state();
    std::shared_ptr<LedgerConnection> connection;
    if (s.registered && s.generation.load() == generation)
        connection = s.connection;
    qvcommon::Bytes reply;
    bool answered = false;
    if (connection && !connection->isDisconnected()) {
        try {
            reply = co_await exchange(connection, command);
            answered = true;
        } catch (const std::exception& e) {
            printV(QStringLiteral("Ledger exchange failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            printV(QStringLiteral("Ledger exchange failed"));
        }
    } else {
        printV(QStringLiteral("Ledger exchange without a connected device"));
    }
    if (!answered)
        reply.assign(std::begin(kExchangeFailedStatus), std::end(kExchangeFailedStatus));
    logLedgerCommand(reply, true);
    if (s.registered && s.generation.load() == generation)
        s.lastInstruction = name;
    answerLibrary(reply);
}

// Runs on the library's thread while the library holds its relay lock: it must only hand the command on.
// The bytes are copied here, while the library's buffer is certainly alive.
void relayEntry(unsigned char* command, unsigned int length) {
    qvcommon::Bytes bytes;
    if (command != nullptr && length > 0)
        bytes.assign(command, command + length);
    const std::uint64_t generation = state().generation.load();
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr) {
        printV(QStringLiteral("Ledger relay: no event loop to carry the command"));
        return;
    }
    QMetaObject::invokeMethod(
        app, [bytes = std::move(bytes), generation]() mutable { relayStep(std::move(bytes), generation); },
        Qt::QueuedConnection);
}

} // namespace

std::optional<QString> instructionName(std::uint8_t code) {
    for (const Instruction& instruction : kInstructions)
        if (instruction.code == code)
            return QString::fromLatin1(instruction.name);
    return std::nullopt;
}

void enableLedgerExchange(std::shared_ptr<LedgerConnection> connection) {
    State& s = state();
    // A command still queued for the relay that goes is answered with the error status.
    s.generation.fetch_add(1);
    s.connection = std::move(connection);
    s.registered = true;
    registerEntry(&relayEntry);
}

void disableLedgerExchange() {
    State& s = state();
    if (s.registered) {
        s.generation.fetch_add(1);
        s.registered = false;
    }
    // The entry stays with the library: unregistered, a command would wait for a reply nobody sends.
    if (s.connection)
        s.connection->disconnect();
    s.connection.reset();
    s.lastInstruction.reset();
}

bool relayRegistered() {
    return state().registered;
}

std::shared_ptr<LedgerConnection> deviceConnection() {
    return state().connection;
}

std::optional<QString> lastLedgerInstruction() {
    return state().lastInstruction;
}

QCoro::Task<qvcommon::Bytes> exchange(std::shared_ptr<LedgerConnection> connection, qvcommon::Bytes command) {
    ExchangeOperation operation(std::move(command));
    auto sent = connection->sendOperation(operation);
    qvcommon::Bytes reply = co_await std::move(sent);
    co_return reply;
}

RelayExports setRelayExports(RelayExports exports) {
    std::lock_guard lock(exportsMutex());
    return std::exchange(installedExports(), std::move(exports));
}

} // namespace qv::monero::ledger
