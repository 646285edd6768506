#pragma once
// A Zebra node for the engine's tests: JSON-RPC 1.0 over plain HTTP on 127.0.0.1, answering from a
// regression-test chain of tests/fakes/zcash_chain ("getblockcount", "getblock", "z_gettreestate",
// "getrawtransaction", "getaddresstxids", "sendrawtransaction"). A sent transaction must parse, carry no
// unknown or spent transparent input, reveal no nullifier already revealed and name only anchors the
// chain has had; its signatures and proofs are not checked here. Scripted faults: a method's error, a
// block height that fails.

#include "engine_https_server.h"
#include "zcash_chain.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zenvik::test {

class FakeZebra {
public:
    // The chain must outlive the fake; while the fake serves, change it only through `with_chain`.
    explicit FakeZebra(ZcashChain& chain);

    // "http://127.0.0.1:<port>/".
    std::string url() const;
    std::uint16_t port() const { return m_server.port(); }

    // Runs `change` on the chain while no request is answered.
    void with_chain(const std::function<void(ZcashChain&)>& change);

    // Every later call of `method` fails with this JSON-RPC error; `std::nullopt` clears it.
    void fail_method(const std::string& method, std::optional<std::pair<int, std::string>> error);
    // "getblock" of these heights fails as for a block the node does not have.
    void fail_blocks(std::set<std::uint32_t> heights);
    // Whether an accepted transaction is mined into a block at once (the default) or waits.
    void mine_on_send(bool mine);

    // The JSON-RPC requests answered so far, in order.
    std::vector<nlohmann::json> calls() const;
    int calls(const std::string& method) const;

private:
    nlohmann::json answer(const nlohmann::json& call);
    nlohmann::json dispatch(const std::string& method, const nlohmann::json& params);

    ZcashChain& m_chain;
    mutable std::mutex m_mutex;
    std::map<std::string, std::pair<int, std::string>> m_method_errors;
    std::set<std::uint32_t> m_failing_blocks;
    bool m_mine_on_send = true;
    std::vector<nlohmann::json> m_calls;
    EngineHttpsServer m_server{EngineHttpsServer::Mode::http};
};

} // namespace zenvik::test
