// Transactions as an Electrum server sends them (raw bytes, or the hex text they arrive in): the
// codec must read them or refuse them, never crash or allocate what the bytes do not hold. What it
// reads writes back to the bytes it was given (or to a shorter form of the same sizes) and reads
// again to the same transaction; ids, sizes, OP_RETURN payloads and output addresses agree.

#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;

void check(bool holds) {
    if (!holds)
        __builtin_trap();
}

bool sameTransaction(const qv::btc::Transaction& a, const qv::btc::Transaction& b) {
    if (a.version != b.version || a.locktime != b.locktime || a.inputs.size() != b.inputs.size() ||
        a.outputs.size() != b.outputs.size())
        return false;
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        const auto& x = a.inputs[i];
        const auto& y = b.inputs[i];
        if (x.prevTxid != y.prevTxid || x.prevIndex != y.prevIndex || x.scriptSig != y.scriptSig ||
            x.sequence != y.sequence || x.witness != y.witness)
            return false;
    }
    for (std::size_t i = 0; i < a.outputs.size(); ++i) {
        if (a.outputs[i].value != b.outputs[i].value || a.outputs[i].script != b.outputs[i].script)
            return false;
    }
    return true;
}

void readTransaction(ByteView raw) {
    qv::btc::Transaction tx;
    try {
        tx = qv::btc::Transaction::parse(raw);
    } catch (const std::exception&) {
        return;
    }
    // Sizes written longer than needed are read, and written back in their shortest form: the
    // same transaction, the same id, never more bytes.
    const Bytes full = tx.serialize();
    check(full.size() <= raw.size());
    check(full.size() < raw.size() || full == Bytes(raw.begin(), raw.end()));
    check(tx.serialize() == full);
    check(sameTransaction(qv::btc::Transaction::parse(full), tx));

    const Bytes legacy = tx.serialize(false);
    const auto txid = tx.txid();
    check(txid == qvcommon::doubleSha256(legacy));
    check(tx.hasWitness() || tx.wtxid() == txid);
    check(qv::btc::txidFromHex(tx.txidHex()) == Bytes(txid.begin(), txid.end()));
    check(tx.weight() == legacy.size() * 3 + full.size());
    check(tx.vsize() <= full.size() && tx.vsize() * 4 >= tx.weight());

    for (const auto& out : tx.outputs) {
        const auto payload = qv::btc::opReturnPayload(out.script);
        check(!payload || (qv::btc::containsOpReturn(out.script) && payload->size() < out.script.size()));
        try {
            const auto destination = qv::btc::destinationOfScript(out.script);
            check(qv::btc::scriptOf(destination) == out.script);
            for (const auto* network : qv::btc::allNetworks()) {
                try {
                    qv::btc::encodeAddress(destination, *network);
                } catch (const qvcommon::CryptoError&) {
                }
            }
        } catch (const std::invalid_argument&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readTransaction({data, size});
    // The same bytes as the hex text of a "blockchain.transaction.get" answer.
    try {
        readTransaction(qvcommon::fromHex(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const std::exception&) {
    }
    return 0;
}
