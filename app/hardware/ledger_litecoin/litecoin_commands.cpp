#include "hardware/ledger_litecoin/litecoin_commands.h"

#include "core/qova_exception.h"
#include "psbt/buffer.h"

#include <algorithm>
#include <stdexcept>

namespace qv::ledger_litecoin {

namespace {

constexpr std::size_t kMaxCommandData = 255;
constexpr std::size_t kOutputBlockSize = 50;

void append(Bytes& out, ByteView b) {
    out.insert(out.end(), b.begin(), b.end());
}

bool contains(const std::vector<std::string>& list, const char* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

std::vector<LitecoinGetTrustedInputOperation> trustedInputCommands(std::uint32_t outputIndex,
                                                                   const Transaction& previous) {
    // Outputs go whole, one command each: refuse one the app could not take before sending anything.
    for (std::size_t i = 0; i < previous.outputs.size(); ++i) {
        const TransactionOutput& o = previous.outputs[i];
        const std::size_t size =
            o.amount.size() + qvcommon::toVarint(o.script.size()).size() + o.script.size();
        if (size > kMaxCommandData)
            throw ArgumentException(
                QStringLiteral("Output %1 of the previous transaction is too long for the "
                               "Ledger: %2 bytes in one command, at most 255")
                    .arg(i)
                    .arg(size));
    }
    std::vector<LitecoinGetTrustedInputOperation> commands;
    Bytes first = previous.version;
    append(first, qvcommon::toVarint(previous.inputs.size()));
    commands.emplace_back(outputIndex, std::move(first));
    for (const TransactionInput& in : previous.inputs) {
        Bytes head = in.prevout;
        append(head, qvcommon::toVarint(in.script.size()));
        commands.emplace_back(std::nullopt, std::move(head));
        for (Bytes& block : scriptBlocks(in.script, in.sequence))
            commands.emplace_back(std::nullopt, std::move(block));
    }
    commands.emplace_back(std::nullopt, qvcommon::toVarint(previous.outputs.size()));
    for (const TransactionOutput& o : previous.outputs) {
        Bytes data = o.amount;
        append(data, qvcommon::toVarint(o.script.size()));
        append(data, o.script);
        commands.emplace_back(std::nullopt, std::move(data));
    }
    commands.emplace_back(std::nullopt, previous.locktime.value_or(Bytes{0x00, 0x00, 0x00, 0x00}));
    return commands;
}

std::vector<LitecoinUntrustedHashTxInputStartOperation>
untrustedHashStartCommands(const std::vector<std::string>& additionals,
                           const std::vector<TrustedInput>& trustedInputs, bool bip143, bool newTransaction,
                           const Transaction& tx) {
    if (trustedInputs.size() < tx.inputs.size())
        throw std::invalid_argument("Every input needs its trusted input");
    const bool cashAddr = contains(additionals, "cashaddr");
    std::vector<LitecoinUntrustedHashTxInputStartOperation> commands;
    auto add = [&](bool first, Bytes block) {
        commands.emplace_back(first, newTransaction, cashAddr, bip143, std::move(block));
    };
    Bytes head = tx.version;
    append(head, qvcommon::toVarint(tx.inputs.size()));
    add(true, std::move(head));
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const TransactionInput& in = tx.inputs[i];
        const Bytes& value = trustedInputs[i].value;
        if (value.size() > 0xFF)
            throw ArgumentException(
                QStringLiteral("A trusted input of %1 bytes does not fit its length byte").arg(value.size()));
        Bytes data{0x01, static_cast<std::uint8_t>(value.size())};
        append(data, value);
        append(data, qvcommon::toVarint(in.script.size()));
        add(false, std::move(data));
        for (Bytes& block : scriptBlocks(in.script, in.sequence))
            add(false, std::move(block));
    }
    return commands;
}

std::vector<RawOperation> hashOutputFullCommands(ByteView serializedOutputs) {
    std::vector<RawOperation> commands;
    for (std::size_t offset = 0; offset < serializedOutputs.size(); offset += kOutputBlockSize) {
        const std::size_t n = std::min(kOutputBlockSize, serializedOutputs.size() - offset);
        const bool last = offset + n == serializedOutputs.size();
        Bytes apdu{0xE0, 0x4A, static_cast<std::uint8_t>(last ? 0x80 : 0x00), 0x00,
                   static_cast<std::uint8_t>(n)};
        append(apdu, serializedOutputs.subspan(offset, n));
        commands.emplace_back(std::move(apdu));
    }
    return commands;
}

} // namespace qv::ledger_litecoin
