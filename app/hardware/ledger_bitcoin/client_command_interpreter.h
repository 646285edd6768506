#pragma once
// Answers the client commands a Ledger Bitcoin app sends while a request is interrupted, from the
// preimages and Merkle trees registered before the request. Device requests are outside input: every
// length and index is checked before anything is read.

#include "hardware/ledger_bitcoin/merkle_map.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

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

    std::map<std::string, std::shared_ptr<const Merkle>> knownTrees;
    std::map<std::string, Bytes> knownPreimages;
    std::map<ClientCommandCode, std::unique_ptr<ClientCommand>> commands;
    std::vector<Bytes> yielded;
    std::deque<Bytes> queue;
    std::function<void()> yieldCallback;
};

} // namespace qv::ledger_bitcoin
