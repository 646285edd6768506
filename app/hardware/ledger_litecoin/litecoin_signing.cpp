#include "hardware/ledger_litecoin/litecoin_signing.h"

#include "hardware/ledger_litecoin/byte_utils.h"
#include "hardware/ledger_litecoin/litecoin_commands.h"
#include "hardware/ledger_litecoin/litecoin_transformer.h"

#include "core/qova_exception.h"
#include "psbt/bip_path.h"

#include <algorithm>
#include <stdexcept>

namespace qv::ledger_litecoin {

namespace {

// Packed path, validation byte, lock time and sighash type must fit one command.
constexpr std::size_t kMaxPathElements = (255 - 1 - 6) / 4;

void append(Bytes& out, ByteView b) {
    out.insert(out.end(), b.begin(), b.end());
}

bool contains(const std::vector<std::string>& list, const char* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::uint32_t> pathElements(const std::string& path) {
    std::vector<std::uint32_t> elements = qvcommon::BIPPath::fromString(path).path();
    if (elements.size() > kMaxPathElements)
        throw ArgumentException(
            QStringLiteral("The path %1 is too long for the Ledger").arg(QString::fromStdString(path)));
    return elements;
}

ArgumentException noOutputs() {
    return ArgumentException(QStringLiteral("A transaction to sign on the Ledger needs at least one output"));
}

ArgumentException noInputs() {
    return ArgumentException(QStringLiteral("A transaction to sign on the Ledger needs at least one input"));
}

std::out_of_range missingOutput(std::size_t input, std::uint32_t index, std::size_t count) {
    return std::out_of_range("Input " + std::to_string(input) + " spends output " + std::to_string(index) +
                             " of a previous transaction with " + std::to_string(count) + " outputs");
}

ArgumentException badPublicKey(std::size_t input) {
    return ArgumentException(
        QStringLiteral("The key of input %1 is not a 33-byte compressed key").arg(input));
}

LitecoinLedgerException shortTrustedInput(std::size_t size) {
    return LitecoinLedgerException(
        QStringLiteral("The Ledger's trusted input has %1 bytes, fewer than its outpoint needs").arg(size));
}

// What a run needs of one coin, checked before anything is sent.
struct PreparedInput {
    std::vector<LitecoinGetTrustedInputOperation> trustedInputCommands;
    std::string path;
    std::vector<std::uint32_t> elements;
    Bytes publicKey;
};

std::vector<PreparedInput> prepare(const std::vector<LedgerTransaction>& inputs) {
    std::vector<PreparedInput> out;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const LedgerTransaction& in = inputs[i];
        const Transaction previous = Transaction::fromRaw(in.rawTx);
        if (in.outputIndex >= previous.outputs.size())
            throw missingOutput(i, in.outputIndex, previous.outputs.size());
        if (in.ownerPublicKey.size() != 33)
            throw badPublicKey(i);
        out.push_back({trustedInputCommands(in.outputIndex, previous), in.ownerDerivationPath,
                       pathElements(in.ownerDerivationPath), in.ownerPublicKey});
    }
    return out;
}

Bytes p2pkhScriptCode(const Bytes& publicKey) {
    Bytes script{0x76, 0xA9, 0x14};
    append(script, hash160(publicKey));
    script.push_back(0x88);
    script.push_back(0xAC);
    return script;
}

Bytes p2shP2wpkhScriptSig(const Bytes& publicKey) {
    Bytes script{0x16, 0x00, 0x14};
    append(script, hash160(publicKey));
    return script;
}

QCoro::Task<Bytes> sendBytes(LedgerConnection& connection, LedgerOperation<Bytes>& operation) {
    auto sent = connection.sendOperation(operation, &litecoinTransformer());
    co_return co_await std::move(sent);
}

QCoro::Task<Bytes> streamTrustedInput(LedgerConnection& connection,
                                      std::vector<LitecoinGetTrustedInputOperation> commands) {
    Bytes last;
    for (LitecoinGetTrustedInputOperation& command : commands) {
        auto sent = sendBytes(connection, command);
        last = co_await std::move(sent);
    }
    co_return withoutSuccessStatus(last);
}

QCoro::Task<void> sendStart(LedgerConnection& connection,
                            std::vector<LitecoinUntrustedHashTxInputStartOperation> commands) {
    for (LitecoinUntrustedHashTxInputStartOperation& command : commands) {
        auto sent = sendBytes(connection, command);
        co_await std::move(sent);
    }
}

QCoro::Task<void> sendChangePath(LedgerConnection& connection, std::vector<std::uint32_t> elements) {
    LitecoinUntrustedHashTxInputFinalizeOperation command(std::move(elements));
    auto sent = sendBytes(connection, command);
    co_await std::move(sent);
}

QCoro::Task<Bytes> sendOutputs(LedgerConnection& connection, std::vector<RawOperation> commands) {
    if (commands.empty())
        throw noOutputs();
    Bytes last;
    for (RawOperation& command : commands) {
        auto sent = sendBytes(connection, command);
        last = co_await std::move(sent);
    }
    co_return last;
}

QCoro::Task<Bytes> sendSign(LedgerConnection& connection, std::string path,
                            std::vector<std::uint32_t> elements) {
    LitecoinUntrustedHashSignOperation command(std::move(path), std::move(elements));
    auto sent = connection.sendOperation(command, &litecoinTransformer());
    co_return co_await std::move(sent);
}

// Version 1, one input per coin with an empty outpoint and script and a final sequence, no outputs.
Transaction newTarget(std::size_t inputCount) {
    Transaction target;
    target.version = {0x01, 0x00, 0x00, 0x00};
    for (std::size_t i = 0; i < inputCount; ++i)
        target.inputs.push_back({{}, {}, {0xFF, 0xFF, 0xFF, 0xFF}});
    return target;
}

// The target with input i alone, carrying the P2PKH script code BIP-143 hashes for P2WPKH.
Transaction signingClone(const Transaction& target, std::size_t i, const Bytes& publicKey) {
    Transaction single = target.clone();
    TransactionInput input = single.inputs[i];
    input.script = p2pkhScriptCode(publicKey);
    single.inputs = {input};
    return single;
}

std::vector<TrustedInput> only(const TrustedInput& trustedInput) {
    return {trustedInput};
}

// Version, marker and flag, the inputs with their outpoints (and P2SH scripts unless native), the
// outputs, each input's signature and key as its witness, and the lock time.
std::string assemble(Transaction target, bool segwit, const std::vector<PreparedInput>& prepared,
                     const std::vector<TrustedInput>& trustedInputs, const std::vector<Bytes>& signatures,
                     const Bytes& outputScript) {
    const Bytes lockTime{0x00, 0x00, 0x00, 0x00};
    target.witness = std::vector<Bytes>{};
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        if (!segwit)
            target.inputs[i].script = p2shP2wpkhScriptSig(prepared[i].publicKey);
        const Bytes& value = trustedInputs[i].value;
        target.inputs[i].prevout = Bytes(value.begin() + 4, value.begin() + 40);
    }
    target.locktime = lockTime;

    Bytes result = serializeTransaction(target, false, segwit);
    append(result, outputScript);
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        result.push_back(0x02);
        result.push_back(static_cast<std::uint8_t>(signatures[i].size()));
        append(result, signatures[i]);
        result.push_back(static_cast<std::uint8_t>(prepared[i].publicKey.size()));
        append(result, prepared[i].publicKey);
    }
    append(result, lockTime);
    return toPaddedHexString(result);
}

} // namespace

QCoro::Task<std::string> getTrustedInput(LedgerConnection& connection, std::uint32_t outputIndex,
                                         Transaction previous) {
    auto streamed = streamTrustedInput(connection, trustedInputCommands(outputIndex, previous));
    const Bytes value = co_await std::move(streamed);
    co_return toPaddedHexString(value);
}

QCoro::Task<void> startUntrustedHashTransactionInput(LedgerConnection& connection,
                                                     std::vector<std::string> additionals,
                                                     std::vector<TrustedInput> trustedInputs, bool bip143,
                                                     bool newTransaction, Transaction tx) {
    auto sent = sendStart(connection,
                          untrustedHashStartCommands(additionals, trustedInputs, bip143, newTransaction, tx));
    co_await std::move(sent);
}

QCoro::Task<void> provideOutputFullChangePath(LedgerConnection& connection, std::string changePath) {
    auto sent = sendChangePath(connection, pathElements(changePath));
    co_await std::move(sent);
}

QCoro::Task<Bytes> hashOutputFull(LedgerConnection& connection, Bytes serializedOutputs) {
    auto sent = sendOutputs(connection, hashOutputFullCommands(serializedOutputs));
    co_return co_await std::move(sent);
}

QCoro::Task<std::string> createTransaction(LedgerConnection& connection, std::vector<std::string> additionals,
                                           std::optional<std::string> changePath,
                                           std::vector<LedgerTransaction> inputs,
                                           std::vector<TransactionOutput> outputs) {
    const bool segwit = contains(additionals, "bech32");
    // Everything the device is not needed for is checked before the first command.
    if (outputs.empty())
        throw noOutputs();
    if (inputs.empty())
        throw noInputs();
    const Bytes outputScript = serializeTransactionOutputs(outputs);
    std::vector<RawOperation> outputCommands = hashOutputFullCommands(outputScript);
    std::vector<PreparedInput> prepared = prepare(inputs);
    std::optional<std::vector<std::uint32_t>> changeElements;
    if (changePath)
        changeElements = pathElements(*changePath);

    std::vector<TrustedInput> trustedInputs;
    for (PreparedInput& in : prepared) {
        auto streamed = streamTrustedInput(connection, std::move(in.trustedInputCommands));
        Bytes value = co_await std::move(streamed);
        if (value.size() < 40)
            throw shortTrustedInput(value.size());
        trustedInputs.push_back({true, std::move(value)});
    }

    Transaction target = newTarget(prepared.size());
    auto started =
        sendStart(connection, untrustedHashStartCommands(additionals, trustedInputs, true, true, target));
    co_await std::move(started);
    if (changeElements) {
        auto change = sendChangePath(connection, *changeElements);
        co_await std::move(change);
    }
    auto hashed = sendOutputs(connection, std::move(outputCommands));
    co_await std::move(hashed);

    std::vector<Bytes> signatures;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const Transaction single = signingClone(target, i, prepared[i].publicKey);
        auto restarted = sendStart(
            connection, untrustedHashStartCommands(additionals, only(trustedInputs[i]), true, false, single));
        co_await std::move(restarted);
        auto signedInput = sendSign(connection, prepared[i].path, prepared[i].elements);
        signatures.push_back(co_await std::move(signedInput));
    }
    co_return assemble(std::move(target), segwit, prepared, trustedInputs, signatures, outputScript);
}

} // namespace qv::ledger_litecoin
