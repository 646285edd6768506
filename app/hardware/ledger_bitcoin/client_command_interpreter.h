#pragma once
// Answers the client commands a Ledger Bitcoin app sends while a request is interrupted, from the
// preimages and Merkle trees registered before the request. Device requests are outside input: every
// length and index is checked before anything is read.

#include "hardware/ledger_bitcoin/merkle_map.h"

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace qv::ledger_bitcoin {

enum class ClientCommandCode : std::uint8_t {
    yield = 0x10,
    getPreimage = 0x40,
    getMerkleLeafProof = 0x41,
    getMerkleLeafIndex = 0x42,
    getMoreElements = 0xA0,
};

// Unknown: "Unknown ClientCommandCode value 0x" and the byte in lowercase hex.
ClientCommandCode fromInt(std::uint8_t value);
// "ClientCommandCode.yield" and so on.
std::string toString(ClientCommandCode code);

class ClientCommandInterpreter;

// The registries are keyed by the 32-byte digest itself (a request names it in those bytes).
struct DigestHash {
    std::size_t operator()(const Digest& d) const noexcept {
        std::size_t h;
        std::memcpy(&h, d.data(), sizeof h);
        return h;
    }
};
Digest digestKey(ByteView bytes32);

class ClientCommand {
public:
    virtual ~ClientCommand() = default;
    // The whole request, code byte included.
    virtual Bytes execute(ByteView request) = 0;
};

class ClientCommandInterpreter {
public:
    explicit ClientCommandInterpreter(std::function<void()> yieldCallback = {});
    ClientCommandInterpreter(const ClientCommandInterpreter&) = delete;
    ClientCommandInterpreter& operator=(const ClientCommandInterpreter&) = delete;

    Bytes execute(ByteView command);

    void addKnownPreimage(ByteView preimage);
    void addKnownList(const std::vector<Bytes>& elements);
    void addKnownMapping(const MerkleMap& map);
    // The elements' leaf preimages under the leaf hashes of `tree`, which is built over them.
    void addKnownTree(const std::vector<Bytes>& elements, std::shared_ptr<const Merkle> tree);

    std::unordered_map<Digest, std::shared_ptr<const Merkle>, DigestHash> knownTrees;
    std::unordered_map<Digest, Bytes, DigestHash> knownPreimages;
    std::map<ClientCommandCode, std::unique_ptr<ClientCommand>> commands;
    std::vector<Bytes> yielded;
    std::deque<Bytes> queue;
    std::function<void()> yieldCallback;
};

} // namespace qv::ledger_bitcoin
