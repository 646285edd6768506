#include "zebra_fake.h"

#include <algorithm>
#include <stdexcept>

namespace zenvik::test {
namespace {

using nlohmann::json;

// A JSON-RPC failure with the node's code.
struct RpcError {
    int code;
    std::string message;
};

std::string hex(const ChainBytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

ChainBytes unhex(const std::string& text) {
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        throw RpcError{-22, "TX decode failed: odd length hex"};
    ChainBytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw RpcError{-22, "TX decode failed: invalid hex"};
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

// A height given as a decimal text (as the client sends it) or a number.
std::uint32_t height_param(const json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint32_t>();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (!text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), ::isdigit)) {
            const unsigned long long h = std::stoull(text);
            if (h <= 0xffffffffull)
                return static_cast<std::uint32_t>(h);
        }
    }
    throw RpcError{-8, "Invalid height"};
}

zp::Hash32 txid_param(const json& value) {
    if (!value.is_string())
        throw RpcError{-8, "txid must be a hexadecimal string"};
    const ChainBytes bytes = unhex(value.get<std::string>());
    if (bytes.size() != 32)
        throw RpcError{-8, "txid must be 32 bytes"};
    zp::Hash32 id;
    std::reverse_copy(bytes.begin(), bytes.end(), id.begin());
    return id;
}

json pool_state(const std::string& final_state) { return {{"commitments", {{"finalState", final_state}}}}; }

} // namespace

FakeZebra::FakeZebra(ZcashChain& chain) : m_chain(chain) {
    m_server.handle("/", [this](const ReceivedRequest& request) {
        ScriptedAnswer out;
        out.headers.emplace_back("Content-Type", "application/json");
        json call;
        try {
            call = json::parse(request.body);
        } catch (const json::exception&) {
            out.status = 400;
            out.body = json{{"result", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}, {"id", nullptr}}
                           .dump();
            return out;
        }
        out.body = answer(call).dump();
        return out;
    });
}

std::string FakeZebra::url() const { return m_server.url("/"); }

void FakeZebra::with_chain(const std::function<void(ZcashChain&)>& change) {
    std::lock_guard lock(m_mutex);
    change(m_chain);
}

void FakeZebra::fail_method(const std::string& method, std::optional<std::pair<int, std::string>> error) {
    std::lock_guard lock(m_mutex);
    if (error)
        m_method_errors[method] = *error;
    else
        m_method_errors.erase(method);
}

void FakeZebra::fail_blocks(std::set<std::uint32_t> heights) {
    std::lock_guard lock(m_mutex);
    m_failing_blocks = std::move(heights);
}

void FakeZebra::mine_on_send(bool mine) {
    std::lock_guard lock(m_mutex);
    m_mine_on_send = mine;
}

std::vector<json> FakeZebra::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeZebra::calls(const std::string& method) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [&](const json& c) {
        return c.contains("method") && c["method"] == method;
    }));
}

json FakeZebra::answer(const json& call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
    const json id = call.is_object() && call.contains("id") ? call["id"] : json();
    try {
        if (!call.is_object() || !call.contains("method") || !call["method"].is_string())
            throw RpcError{-32600, "Invalid request"};
        const std::string method = call["method"].get<std::string>();
        const json params = call.contains("params") ? call["params"] : json::array();
        if (!params.is_array())
            throw RpcError{-32602, "Invalid params"};
        const auto scripted = m_method_errors.find(method);
        if (scripted != m_method_errors.end())
            throw RpcError{scripted->second.first, scripted->second.second};
        return {{"result", dispatch(method, params)}, {"error", nullptr}, {"id", id}};
    } catch (const RpcError& e) {
        return {{"result", nullptr}, {"error", {{"code", e.code}, {"message", e.message}}}, {"id", id}};
    } catch (const std::exception& e) {
        return {{"result", nullptr}, {"error", {{"code", -32603}, {"message", e.what()}}}, {"id", id}};
    }
}

json FakeZebra::dispatch(const std::string& method, const json& params) {
    auto param = [&](std::size_t i) -> const json& {
        if (params.size() <= i)
            throw RpcError{-32602, "Invalid params: missing parameter " + std::to_string(i)};
        return params[i];
    };
    auto known_height = [&](std::uint32_t height) {
        if (height > m_chain.tip_height())
            throw RpcError{-8, "Block not found"};
        return height;
    };

    if (method == "getblockcount")
        return m_chain.tip_height();

    if (method == "getblock") {
        const std::uint32_t height = known_height(height_param(param(0)));
        const int verbosity = params.size() > 1 ? params[1].get<int>() : 1;
        if (m_failing_blocks.count(height))
            throw RpcError{-8, "Block not found"};
        if (verbosity != 0)
            throw RpcError{-32602, "Only verbosity 0 is served"};
        return hex(m_chain.block(height).raw());
    }

    if (method == "z_gettreestate") {
        const std::uint32_t height = known_height(height_param(param(0)));
        const auto state = m_chain.tree_state(height);
        json out = {{"hash", ZcashChain::display_hex(m_chain.block(height).hash)},
                    {"height", height},
                    {"time", m_chain.block(height).header.time},
                    {"sapling", pool_state(state.sapling_tree())},
                    {"orchard", pool_state(state.orchard_tree())}};
        // A node whose chain has no Ironwood pool yet says nothing of it.
        if (!state.ironwood_tree().empty())
            out["ironwood"] = pool_state(state.ironwood_tree());
        return out;
    }

    if (method == "getrawtransaction") {
        const zp::Hash32 id = txid_param(param(0));
        const bool verbose = params.size() > 1 && params[1].is_number_integer() && params[1].get<int>() != 0;
        const auto found = m_chain.find_transaction(id);
        if (!found)
            throw RpcError{-5, "No such mempool or main chain transaction"};
        const std::string raw = hex(found->tx->raw);
        if (!verbose)
            return raw;
        return {{"hex", raw},
                {"height", found->height},
                {"confirmations", m_chain.tip_height() - found->height + 1},
                {"blockhash", ZcashChain::display_hex(m_chain.block(found->height).hash)}};
    }

    if (method == "getaddresstxids") {
        const json& filter = param(0);
        if (!filter.is_object() || !filter.contains("addresses") || !filter["addresses"].is_array())
            throw RpcError{-32602, "Invalid params: expected addresses"};
        const std::uint32_t start = filter.value("start", 1u);
        const std::uint32_t end = filter.value("end", m_chain.tip_height());
        std::vector<ZcashChain::Found> found;
        for (const json& text : filter["addresses"]) {
            zp::TransparentAddress address;
            try {
                address = zp::decode_transparent_address(text.get<std::string>(), m_chain.network().network_type());
            } catch (const std::exception&) {
                throw RpcError{-5, "Invalid address"};
            }
            for (const auto& f : m_chain.transparent_transactions(address, start, end))
                found.push_back(f);
        }
        // One list in chain order, each transaction once.
        std::sort(found.begin(), found.end(), [](const ZcashChain::Found& a, const ZcashChain::Found& b) {
            return a.height != b.height ? a.height < b.height : a.tx->index < b.tx->index;
        });
        json out = json::array();
        const zp::Hash32* last = nullptr;
        for (const auto& f : found) {
            if (last && *last == f.tx->txid)
                continue;
            out.push_back(ZcashChain::display_hex(f.tx->txid));
            last = &f.tx->txid;
        }
        return out;
    }

    if (method == "sendrawtransaction") {
        const json& text = param(0);
        if (!text.is_string())
            throw RpcError{-32602, "Invalid params: expected a hexadecimal string"};
        const ChainBytes raw = unhex(text.get<std::string>());
        const std::uint32_t height = m_chain.tip_height() + 1;
        zp::Transaction tx;
        try {
            tx = zp::read_transaction(raw, m_chain.branch_id(height));
        } catch (const std::exception& e) {
            throw RpcError{-22, std::string("TX decode failed: ") + e.what()};
        }
        const zp::Hash32 id = zp::txid(tx);
        if (m_chain.find_transaction(id))
            throw RpcError{-27, "transaction already in block chain"};
        for (const auto& pending : m_chain.pending())
            if (pending.txid == id)
                throw RpcError{-26, "transaction already in mempool"};
        for (const auto& in : tx.vin)
            if (!m_chain.unspent(in.prevout))
                throw RpcError{-25, "input not found or already spent"};
        auto check_pool = [&](ShieldedPool pool, const std::vector<zp::Hash32>& nullifiers,
                              const std::vector<zp::Hash32>& anchors) {
            for (const auto& nf : nullifiers)
                if (m_chain.nullifier_spent(pool, nf))
                    throw RpcError{-26, "duplicate nullifier"};
            for (const auto& anchor : anchors)
                if (!m_chain.anchor_known(pool, anchor))
                    throw RpcError{-26, "unknown anchor"};
        };
        if (tx.sapling) {
            std::vector<zp::Hash32> nfs, anchors;
            for (const auto& s : tx.sapling->spends) {
                nfs.push_back(s.nullifier);
                anchors.push_back(s.anchor);
            }
            check_pool(ShieldedPool::Sapling, nfs, anchors);
        }
        const std::pair<ShieldedPool, const std::optional<zp::OrchardBundle>*> bundles[] = {
            {ShieldedPool::Orchard, &tx.orchard}, {ShieldedPool::Ironwood, &tx.ironwood}};
        for (const auto& [pool, bundle] : bundles) {
            if (!*bundle)
                continue;
            std::vector<zp::Hash32> nfs;
            for (const auto& a : (*bundle)->actions)
                nfs.push_back(a.nullifier);
            check_pool(pool, nfs, {(*bundle)->anchor});
        }
        const auto fee = m_chain.fee_of(tx);
        if (!fee || *fee < 0)
            throw RpcError{-26, "transaction spends more than it has"};
        m_chain.add_pending(tx);
        if (m_mine_on_send)
            m_chain.mine();
        return ZcashChain::display_hex(id);
    }

    throw RpcError{-32601, "Method not found"};
}

} // namespace zenvik::test
