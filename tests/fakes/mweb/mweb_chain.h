#pragma once
// Chain mode of the scripted MWEB daemon: Status, Utxos, Spent and Broadcast answered from a litecoind
// on 127.0.0.1 through its JSON-RPC, so that the node's own MWEB outputs and ids are the oracle. Outputs
// are found with the scan secret by the receiver rule of MWEB stealth outputs; only mined blocks count.
// It cannot build MWEB transactions: a non-dry Create is answered by an emulated peg-in instead.

#include "mwebd.pb.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::test {

struct MwebChainNode {
    int rpcPort = 0;
    std::string rpcUser;
    std::string rpcPassword;
    // The output script (a P2WPKH one the test owns) that an emulated peg-in pays; empty: Create is
    // answered as scripted.
    std::string emulatedPegInPayee;
    // With a payee: a dry-run Create is priced as a daemon prices a peg-in, each MWEB output paid to the
    // payee with this fee added (the MWEB part's fee); unset, dry runs are answered as scripted.
    std::optional<std::uint64_t> pegInDryRunFee;
};

// The answer of a non-dry Create in chain mode, which cannot build MWEB parts: the transaction with each
// output to a 66-byte MWEB script paid instead, with the same value, to `payeeScript`; no MWEB part;
// inputs, witnesses, version and lock time unchanged; one made-up output id per such output. With an
// MWEB fee each such output is worth that much more (a dry run's pricing). Throws std::invalid_argument
// for bytes that are not one transaction.
CreateResponse emulatedPegIn(const std::string& rawTx, const std::string& payeeScript,
                             std::uint64_t mwebFee = 0);

// The value, the nonce and the address (bech32 of A_i || B_i with hrp) of an MWEB output that the scan
// secret owns, from its "message" and receiver key; nothing when it is not ours or does not parse.
struct OwnedMwebOutput {
    std::uint64_t value = 0;
    std::string address;
};
std::optional<OwnedMwebOutput> ownedMwebOutput(const std::string& scanSecret, const std::string& messageHex,
                                               const std::string& receiverKeyHex, const std::string& hrp);

class MwebChain {
public:
    explicit MwebChain(MwebChainNode node) : m_node(std::move(node)) {}

    // Throws std::runtime_error when the node cannot be reached or answers an error.
    StatusResponse status() const;
    int tipHeight() const;
    // The owned outputs of the mined blocks from..to (inclusive).
    std::vector<Utxo> ownedOutputs(int from, int to, const std::string& scanSecret,
                                   const std::string& hrp) const;
    // Those of the ids that an input of a mined block spends.
    std::vector<std::string> spent(const std::vector<std::string>& ids);
    // The node's txid; throws NodeRefusal with the node's words when it refuses the transaction.
    std::string broadcast(const std::string& rawTx) const;

    struct NodeRefusal : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

private:
    MwebChainNode m_node;
    std::mutex m_mutex;
    std::set<std::string> m_spent; // inputs of blocks up to m_inputsHeight
    int m_inputsHeight = -1;
};

} // namespace qv::test
