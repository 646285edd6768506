#include "hardware/ledger_bitcoin/client_command_interpreter.h"

#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace qv::ledger_bitcoin {

ClientCommandCode fromInt(std::uint8_t value) {
    switch (value) {
    case 0x10:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0xA0:
        return static_cast<ClientCommandCode>(value);
    default: {
        const std::uint8_t b[1] = {value};
        throw LedgerBitcoinError("Unknown ClientCommandCode value 0x" + qvcommon::toHex(b));
    }
    }
}

std::string toString(ClientCommandCode code) {
    switch (code) {
    case ClientCommandCode::yield:
        return "ClientCommandCode.yield";
    case ClientCommandCode::getPreimage:
        return "ClientCommandCode.getPreimage";
    case ClientCommandCode::getMerkleLeafProof:
        return "ClientCommandCode.getMerkleLeafProof";
    case ClientCommandCode::getMerkleLeafIndex:
        return "ClientCommandCode.getMerkleLeafIndex";
    case ClientCommandCode::getMoreElements:
        return "ClientCommandCode.getMoreElements";
    }
    return "ClientCommandCode.unknown";
}

Digest digestKey(ByteView bytes32) {
    Digest d{};
    if (bytes32.size() != d.size())
        throw LedgerBitcoinError("A digest is 32 bytes");
    std::memcpy(d.data(), bytes32.data(), d.size());
    return d;
}

namespace {

constexpr const char* kTrailing = "Invalid request, unexpected trailing data";

// The tree size and leaf index after the 32-byte root; nullopt when the bytes run out first.
std::optional<std::pair<std::uint64_t, std::uint64_t>> readSizeAndIndex(ByteView afterRoot) {
    try {
        qvcommon::BufferReader reader(afterRoot);
        const std::uint64_t size = reader.readVarInt();
        return std::pair{size, reader.readVarInt()};
    } catch (const qvcommon::PsbtError&) {
        return std::nullopt;
    }
}

class YieldCommand final : public ClientCommand {
public:
    explicit YieldCommand(ClientCommandInterpreter& i) : m_i(i) {}
    Bytes execute(ByteView request) override {
        m_i.yielded.emplace_back(request.begin() + 1, request.end());
        if (m_i.yieldCallback)
            m_i.yieldCallback();
        return {};
    }

private:
    ClientCommandInterpreter& m_i;
};

class GetPreimageCommand final : public ClientCommand {
public:
    explicit GetPreimageCommand(ClientCommandInterpreter& i) : m_i(i) {}
    Bytes execute(ByteView request) override {
        const ByteView req = request.subspan(1);
        if (req.size() != 33)
            throw LedgerBitcoinError(kTrailing);
        if (req[0] != 0)
            throw LedgerBitcoinError("Unsupported request, the first byte should be 0");
        const auto it = m_i.knownPreimages.find(digestKey(req.subspan(1)));
        if (it == m_i.knownPreimages.end())
            throw LedgerBitcoinError("Requested unknown preimage for: " + qvcommon::toHex(req.subspan(1)));
        const Bytes& preimage = it->second;
        Bytes out = qvcommon::toVarint(preimage.size());
        // The length prefix, the count byte and the first part must fit 255 bytes.
        const std::size_t n = std::min<std::size_t>(preimage.size(), 254 - out.size());
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), preimage.begin(), preimage.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t k = n; k < preimage.size(); ++k)
            m_i.queue.push_back(Bytes{preimage[k]});
        return out;
    }

private:
    ClientCommandInterpreter& m_i;
};

class GetMerkleLeafProofCommand final : public ClientCommand {
public:
    explicit GetMerkleLeafProofCommand(ClientCommandInterpreter& i) : m_i(i) {}
    Bytes execute(ByteView request) override {
        if (!m_i.queue.empty())
            throw LedgerBitcoinError("This command should not execute when the queue is not empty.");
        const ByteView req = request.subspan(1);
        if (req.size() < 34)
            throw LedgerBitcoinError("Invalid request, expected at least 34 bytes");
        const auto sizeAndIndex = readSizeAndIndex(req.subspan(32));
        if (!sizeAndIndex)
            throw LedgerBitcoinError("Invalid request, couldn't parse tree_size or leaf_index");
        const auto [treeSize, leafIndex] = *sizeAndIndex;
        const auto it = m_i.knownTrees.find(digestKey(req.first(32)));
        if (it == m_i.knownTrees.end())
            throw LedgerBitcoinError("Requested Merkle leaf proof for unknown tree: " +
                                     qvcommon::toHex(req.first(32)));
        const Merkle& tree = *it->second;
        if (leafIndex >= treeSize || tree.size() != treeSize)
            throw LedgerBitcoinError("Invalid index or tree size.");
        const std::vector<Bytes> proof = tree.getProof(static_cast<std::size_t>(leafIndex));
        const std::size_t n = std::min<std::size_t>(proof.size(), 6);
        const Digest& leaf = tree.getLeafHash(static_cast<std::size_t>(leafIndex));
        Bytes out(leaf.begin(), leaf.end());
        out.push_back(static_cast<std::uint8_t>(proof.size()));
        out.push_back(static_cast<std::uint8_t>(n));
        for (std::size_t k = 0; k < n; ++k)
            out.insert(out.end(), proof[k].begin(), proof[k].end());
        for (std::size_t k = n; k < proof.size(); ++k)
            m_i.queue.push_back(proof[k]);
        return out;
    }

private:
    ClientCommandInterpreter& m_i;
};

class GetMerkleLeafIndexCommand final : public ClientCommand {
public:
    explicit GetMerkleLeafIndexCommand(ClientCommandInterpreter& i) : m_i(i) {}
    Bytes execute(ByteView request) override {
        const ByteView req = request.subspan(1);
        if (req.size() != 64)
            throw LedgerBitcoinError(kTrailing);
        const auto it = m_i.knownTrees.find(digestKey(req.first(32)));
        if (it == m_i.knownTrees.end())
            throw LedgerBitcoinError("Requested Merkle leaf index for unknown root: " +
                                     qvcommon::toHex(req.first(32)));
        const ByteView hash = req.subspan(32);
        const auto& leaves = it->second->leaves();
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            if (std::equal(leaves[k].begin(), leaves[k].end(), hash.begin(), hash.end())) {
                Bytes out{0x01};
                const Bytes index = qvcommon::toVarint(k);
                out.insert(out.end(), index.begin(), index.end());
                return out;
            }
        }
        return {0x00, 0x00};
    }

private:
    ClientCommandInterpreter& m_i;
};

class GetMoreElementsCommand final : public ClientCommand {
public:
    explicit GetMoreElementsCommand(ClientCommandInterpreter& i) : m_i(i) {}
    Bytes execute(ByteView request) override {
        if (request.size() != 1)
            throw LedgerBitcoinError(kTrailing);
        if (m_i.queue.empty())
            throw LedgerBitcoinError("No elements to get");
        const std::size_t s = m_i.queue.front().size();
        for (const Bytes& e : m_i.queue)
            if (e.size() != s)
                throw LedgerBitcoinError(
                    "The queue contains elements with different byte length, which is not expected");
        // An empty element cannot be counted against the reply's room; it goes alone.
        const std::size_t room = s == 0 ? 1 : 253 / s;
        const std::size_t n = std::min(m_i.queue.size(), std::min<std::size_t>(room, 255));
        Bytes out{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(s)};
        for (std::size_t k = 0; k < n; ++k) {
            out.insert(out.end(), m_i.queue.front().begin(), m_i.queue.front().end());
            m_i.queue.pop_front();
        }
        return out;
    }

private:
    ClientCommandInterpreter& m_i;
};

} // namespace

ClientCommandInterpreter::ClientCommandInterpreter(std::function<void()> callback)
    : yieldCallback(std::move(callback)) {
    commands[ClientCommandCode::yield] = std::make_unique<YieldCommand>(*this);
    commands[ClientCommandCode::getPreimage] = std::make_unique<GetPreimageCommand>(*this);
    commands[ClientCommandCode::getMerkleLeafProof] = std::make_unique<GetMerkleLeafProofCommand>(*this);
    commands[ClientCommandCode::getMerkleLeafIndex] = std::make_unique<GetMerkleLeafIndexCommand>(*this);
    commands[ClientCommandCode::getMoreElements] = std::make_unique<GetMoreElementsCommand>(*this);
}

Bytes ClientCommandInterpreter::execute(ByteView command) {
    if (command.empty())
        throw LedgerBitcoinError("Unexpected empty command");
    const ClientCommandCode code = fromInt(command[0]);
    const auto it = commands.find(code);
    if (it == commands.end() || !it->second)
        throw LedgerBitcoinError("Unexpected command code " + toString(code));
    return it->second->execute(command);
}

void ClientCommandInterpreter::addKnownPreimage(ByteView preimage) {
    knownPreimages[digestKey(sha256Hasher(preimage))] = Bytes(preimage.begin(), preimage.end());
}

namespace {

Bytes leafPreimage(const Bytes& element) {
    Bytes p;
    p.reserve(element.size() + 1);
    p.push_back(0x00);
    p.insert(p.end(), element.begin(), element.end());
    return p;
}

} // namespace

void ClientCommandInterpreter::addKnownList(const std::vector<Bytes>& elements) {
    std::vector<Digest> hashes;
    hashes.reserve(elements.size());
    for (const Bytes& e : elements)
        hashes.push_back(leafDigest(e));
    addKnownTree(elements, std::make_shared<const Merkle>(std::move(hashes)));
}

void ClientCommandInterpreter::addKnownTree(const std::vector<Bytes>& elements,
                                            std::shared_ptr<const Merkle> tree) {
    knownPreimages.reserve(knownPreimages.size() + elements.size());
    for (std::size_t k = 0; k < elements.size(); ++k)
        knownPreimages[tree->getLeafHash(k)] = leafPreimage(elements[k]);
    const Digest root = digestKey(tree->root());
    knownTrees[root] = std::move(tree);
}

void ClientCommandInterpreter::addKnownMapping(const MerkleMap& map) {
    // The map's trees are over the leaf hashes of its keys and values already.
    addKnownTree(map.keys, map.keysTree);
    addKnownTree(map.values, map.valuesTree);
}

} // namespace qv::ledger_bitcoin
