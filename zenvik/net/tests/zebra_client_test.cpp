// The Zebra node client against a scripted JSON-RPC node on loopback: every operation of the server
// interface, its texts for bad answers, the streams, block parsing, and the hand-written route that Tor
// exchanges take once their stream is open.

#include "net/zebra_client.h"

#include "engine_https_server.h"
#include "net/text.h"
#include "proxy_fakes.h"
#include "short_deadlines.h"

#include "zcash_protocol/block_header.h"

#include <lwd/service.pb.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <set>
#include <mutex>

namespace zenvik::net::zebra {
namespace {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;
using zcash_protocol::Bytes;
using zcash_protocol::Transaction;

template <class T> T run(std::function<asio::awaitable<T>()> body) {
    asio::io_context io;
    auto result = asio::co_spawn(io, body(), asio::use_future);
    io.run();
    return result.get();
}

template <class F> std::string error_of(F&& f) {
    try {
        f();
    } catch (const bridge::EngineError& e) {
        return e.what();
    }
    return "(no error)";
}

zcash_protocol::Hash32 filled(std::uint8_t seed) {
    zcash_protocol::Hash32 h;
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<std::uint8_t>(seed + i);
    return h;
}

// A v5 (or v6) transaction with the bundles asked for and a transparent output, so each is distinct.
Transaction make_tx(std::uint8_t seed, bool sapling, bool orchard, int version = 5) {
    Transaction tx;
    tx.version = static_cast<std::uint32_t>(version);
    tx.overwintered = true;
    tx.version_group_id = version == 5 ? zcash_protocol::kV5VersionGroupId : zcash_protocol::kV6VersionGroupId;
    tx.consensus_branch_id = 0xc2d6d0b4;
    tx.expiry_height = seed;
    tx.vout.push_back({1000 + seed, Bytes{0x51}});
    if (sapling) {
        zcash_protocol::SaplingBundle b;
        zcash_protocol::SaplingSpend spend;
        spend.nullifier = filled(seed);
        b.spends.push_back(spend);
        zcash_protocol::SaplingOutput out;
        out.cmu = filled(seed + 1);
        out.ephemeral_key = filled(seed + 2);
        for (std::size_t i = 0; i < out.enc_ciphertext.size(); ++i)
            out.enc_ciphertext[i] = static_cast<std::uint8_t>(i);
        b.outputs.push_back(out);
        tx.sapling = b;
    }
    if (orchard) {
        zcash_protocol::OrchardBundle b;
        zcash_protocol::OrchardAction a;
        a.nullifier = filled(seed + 3);
        a.cmx = filled(seed + 4);
        a.ephemeral_key = filled(seed + 5);
        for (std::size_t i = 0; i < a.enc_ciphertext.size(); ++i)
            a.enc_ciphertext[i] = static_cast<std::uint8_t>(255 - i);
        b.actions.push_back(a);
        b.proof = Bytes(10, 7);
        tx.orchard = b;
    }
    return tx;
}

std::string text(const zcash_protocol::Hash32& h) { return {reinterpret_cast<const char*>(h.data()), h.size()}; }

zcash_protocol::BlockHeader make_header(std::uint32_t time, std::uint8_t seed) {
    zcash_protocol::BlockHeader header;
    header.version = 4;
    header.prev_block = filled(seed);
    header.time = time;
    header.solution = Bytes(32, seed);
    return header;
}

// A block: header, count (as given, or the shortest form), transactions, and whatever trails them.
Bytes make_block(const zcash_protocol::BlockHeader& header, const std::vector<Transaction>& txs,
                 Bytes count = {}) {
    Bytes out = zcash_protocol::write_block_header(header);
    if (count.empty())
        count = {static_cast<std::uint8_t>(txs.size())};
    out.insert(out.end(), count.begin(), count.end());
    for (const auto& tx : txs) {
        const Bytes raw = zcash_protocol::write_transaction(tx);
        out.insert(out.end(), raw.begin(), raw.end());
    }
    return out;
}

// A node answering JSON-RPC by method from handlers a test sets; every request is kept.
class ScriptedNode {
public:
    using Method = std::function<json(const json& params)>;
    explicit ScriptedNode(test::EngineHttpsServer::Mode mode = test::EngineHttpsServer::Mode::http)
        : m_server(mode) {
        m_server.handle("/", [this](const test::ReceivedRequest& request) {
            test::ScriptedAnswer answer;
            const json call = json::parse(request.body);
            Method method;
            {
                std::lock_guard lock(m_mutex);
                m_calls.push_back(call);
                const auto found = m_methods.find(call["method"].get<std::string>());
                if (found != m_methods.end())
                    method = found->second;
            }
            answer.headers.emplace_back("Content-Type", "application/json");
            answer.body = method ? method(call["params"]).dump()
                                 : json{{"result", nullptr}, {"error", {{"code", -32601}, {"message", "Method not found"}}}}.dump();
            return answer;
        });
    }
    void on(const std::string& name, Method method) {
        std::lock_guard lock(m_mutex);
        m_methods[name] = std::move(method);
    }
    // A method whose result is fixed.
    void result(const std::string& name, json value) {
        on(name, [value](const json&) { return json{{"result", value}, {"error", nullptr}, {"id", "1"}}; });
    }
    std::vector<json> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::string url() const { return m_server.url("/"); }
    test::EngineHttpsServer& server() { return m_server; }

private:
    test::EngineHttpsServer m_server;
    mutable std::mutex m_mutex;
    std::map<std::string, Method> m_methods;
    std::vector<json> m_calls;
};

json ok(json value) { return {{"result", std::move(value)}, {"error", nullptr}}; }

const Network kRegtest = Network::regtest(false);

TEST(ZebraClient, SpeaksJsonRpcOnePointZeroAndReadsTheTip) {
    ScriptedNode node;
    node.result("getblockcount", 5);
    ZebraClient client(node.url(), "");
    EXPECT_EQ(run<std::uint32_t>([&] { return client.latest_height(); }), 5u);
    const auto calls = node.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["jsonrpc"], "1.0");
    EXPECT_EQ(calls[0]["method"], "getblockcount");
    EXPECT_EQ(calls[0]["params"], json::array());
    EXPECT_TRUE(calls[0]["id"].is_string());
    const auto received = node.server().received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/");
    bool json_type = false;
    for (const auto& [name, value] : received[0].headers)
        json_type |= name == "Content-Type" && value == "application/json";
    EXPECT_TRUE(json_type);
}

TEST(ZebraClient, FailsWithTheNodesErrorsAndTheHttpStatus) {
    ScriptedNode node;
    node.on("getblockcount", [](const json&) { return json{{"error", {{"code", -1}}}}; });
    ZebraClient client(node.url(), "");
    EXPECT_EQ(error_of([&] { run<std::uint32_t>([&] { return client.latest_height(); }); }),
              "JSON RPC error: unknown error");
    node.on("getblockcount", [](const json&) { return json{{"id", "1"}}; });
    EXPECT_EQ(error_of([&] { run<std::uint32_t>([&] { return client.latest_height(); }); }),
              R"(Missing result field in JSON-RPC response: {"id":"1"})");
    node.result("getblockcount", -3);
    EXPECT_EQ(error_of([&] { run<std::uint32_t>([&] { return client.latest_height(); }); }),
              "invalid value: integer `-3`, expected u32");
    node.result("sendrawtransaction", 12);
    EXPECT_EQ(error_of([&] { run<std::string>([&] { return client.post_transaction(0, {1}); }); }),
              "invalid type: integer, expected a string");

    test::EngineHttpsServer plain(test::EngineHttpsServer::Mode::http);
    test::ScriptedAnswer busy;
    busy.status = 503;
    busy.body = R"({"result":1})";
    plain.answer("/rpc", busy);
    // A key in the URL's query goes to the node, never into the error text.
    ZebraClient rejected(plain.url("/rpc") + "?key=s3cret", "");
    EXPECT_EQ(error_of([&] { run<std::uint32_t>([&] { return rejected.latest_height(); }); }),
              "HTTP status server error (503 Service Unavailable) for url (" + plain.url("/rpc") + ")");
    ASSERT_FALSE(plain.received().empty());
    EXPECT_EQ(plain.received().back().target, "/rpc?key=s3cret");

    // Nothing listens on a port just closed.
    std::uint16_t closed = 0;
    {
        asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        closed = acceptor.local_endpoint().port();
    }
    ZebraClient unreachable("http://127.0.0.1:" + std::to_string(closed) + "/?key=s3cret", "");
    const std::string refused = error_of([&] { run<std::uint32_t>([&] { return unreachable.latest_height(); }); });
    EXPECT_EQ(refused.rfind("error sending request for url (http://127.0.0.1:" + std::to_string(closed) + "/)", 0), 0u)
        << refused;
    EXPECT_EQ(refused.find("s3cret"), std::string::npos) << refused;
}

TEST(ZebraClient, ConstructionRefusesBadUrlsAndProxies) {
    const std::pair<const char*, const char*> urls[] = {
        {"ftp://node.example", "Unsupported URL scheme"},
        {"mailto:a@b.example", "No host in URL"},
        {"foo://node.example", "No known port"},
    };
    for (const auto& [url, text] : urls)
        EXPECT_EQ(error_of([&] { ZebraClient(url, ""); }), text) << url;
    EXPECT_EQ(error_of([] { ZebraClient("http://node.example", "socks4://127.0.0.1:1080"); }),
              "Invalid proxy URL: unsupported proxy scheme: socks4");
    EXPECT_EQ(error_of([] { ZebraClient("http://node.example", "127.0.0.1:1080"); }),
              "Invalid proxy URL: relative URL without a base");
    EXPECT_EQ(error_of([] { ZebraClient("http://node.example", "socks5h://"); }),
              "Invalid proxy URL: proxy has no host");
    const ZebraClient upper("HTTPS://NODE.EXAMPLE", "SOCKS5H://127.0.0.1:9050");
    EXPECT_EQ(upper.url(), "https://node.example/");
    EXPECT_EQ(upper.port(), 443);
    EXPECT_TRUE(upper.use_tls());
}

TEST(ZebraClient, HttpsVerifiesTheNodeAgainstTrustedRoots) {
    ScriptedNode node(test::EngineHttpsServer::Mode::https);
    node.result("getblockcount", 77);
    ZebraOptions trusting;
    trusting.extra_roots_pem = node.server().certificate_pem();
    ZebraClient client(node.url(), "", trusting);
    EXPECT_EQ(run<std::uint32_t>([&] { return client.latest_height(); }), 77u);
    ZebraClient stranger(node.url(), "");
    const std::string text = error_of([&] { run<std::uint32_t>([&] { return stranger.latest_height(); }); });
    EXPECT_NE(text.find("certificate verify failed"), std::string::npos) << text;
}

TEST(ZebraClient, TreeStatesFollowTheNodesTextsWithIronwoodOptional) {
    ScriptedNode node;
    json answer;
    node.on("z_gettreestate", [&](const json& params) {
        EXPECT_EQ(params, json::array({"42"}));
        return ok(answer);
    });
    ZebraClient client(node.url(), "");
    auto states = [&] { return run<TreeStates>([&] { return client.tree_state(42); }); };
    auto pool = [](const char* hex) { return json{{"commitments", {{"finalState", hex}}}}; };

    answer = {{"sapling", pool("01AB")}, {"orchard", pool("02cd")}, {"ironwood", pool("03ef")}};
    TreeStates all = states();
    EXPECT_EQ(all.sapling, (std::vector<std::uint8_t>{0x01, 0xab}));
    EXPECT_EQ(all.orchard, (std::vector<std::uint8_t>{0x02, 0xcd}));
    EXPECT_EQ(all.ironwood, (std::vector<std::uint8_t>{0x03, 0xef}));

    answer = {{"sapling", pool("")}, {"orchard", pool("")}};
    EXPECT_TRUE(states().ironwood.empty());
    answer = {{"sapling", pool("00")}, {"orchard", pool("00")}, {"ironwood", pool("")}};
    EXPECT_TRUE(states().ironwood.empty());
    answer = {{"sapling", pool("00")}, {"orchard", pool("00")}, {"ironwood", {{"commitments", {{"finalState", 5}}}}}};
    EXPECT_TRUE(states().ironwood.empty());

    const std::pair<json, std::string> failing[] = {
        {json{{"sapling", pool("abc")}, {"orchard", pool("00")}}, "Odd number of digits"},
        {json{{"sapling", pool("00")}, {"orchard", pool("0g")}}, "Invalid character 'g' at position 1"},
        {json{{"orchard", pool("00")}}, "Invalid response from node: No sapling commitments final state field"},
        {json{{"sapling", {{"commitments", {{"finalState", 1}}}}}, {"orchard", pool("00")}},
         "Invalid response from node: No sapling commitments final state field"},
        {json{{"sapling", pool("00")}}, "Invalid response from node: No orchard commitments final state field"},
        {json("text"), "Invalid response from node: No sapling commitments final state field"},
        // A broken Ironwood text is a broken answer, not an empty tree.
        {json{{"sapling", pool("00")}, {"orchard", pool("00")}, {"ironwood", pool("abc")}},
         "Failed to decode ironwood tree hex: Odd number of digits"},
        {json{{"sapling", pool("00")}, {"orchard", pool("00")}, {"ironwood", pool("zz")}},
         "Failed to decode ironwood tree hex: Invalid character 'z' at position 0"},
    };
    for (const auto& [value, expected] : failing) {
        answer = value;
        EXPECT_EQ(error_of(states), expected) << value.dump();
    }
}

TEST(ZebraClient, TransactionsAreAskedInDisplayOrderAndReadUnderTheirHeight) {
    ScriptedNode node;
    const Transaction tx = make_tx(9, true, true);
    const auto id = zcash_protocol::txid(tx);
    std::vector<std::uint8_t> internal(id.begin(), id.end());
    std::string display = to_hex(std::vector<std::uint8_t>(id.rbegin(), id.rend()));
    json answer = {{"hex", to_hex(zcash_protocol::write_transaction(tx))}, {"height", 120}};
    node.on("getrawtransaction", [&](const json& params) {
        EXPECT_EQ(params, json::array({display, 1}));
        return ok(answer);
    });
    ZebraClient client(node.url(), "");
    using Found = std::pair<std::uint32_t, Transaction>;
    auto fetch = [&] { return run<Found>([&] { return client.transaction(kRegtest, internal); }); };
    const Found found = fetch();
    EXPECT_EQ(found.first, 120u);
    EXPECT_EQ(zcash_protocol::txid(found.second), id);

    const std::pair<json, std::string> failing[] = {
        {json{{"height", 120}}, "Invalid response from node: No hex field"},
        {json{{"hex", 5}, {"height", 120}}, "Invalid response from node: No hex field"},
        {json{{"hex", "00"}}, "Invalid response from node: No height field"},
        {json{{"hex", "00"}, {"height", -1}}, "Invalid response from node: No height field"},
        {json{{"hex", "00"}, {"height", "120"}}, "Invalid response from node: No height field"},
        {json{{"hex", "0"}, {"height", 1}}, "Odd number of digits"},
        {json{{"hex", "05000080"}, {"height", 1}}, "truncated version group id"},
        {json("plain"), "Invalid response from node: No hex field"},
    };
    for (const auto& [value, expected] : failing) {
        answer = value;
        EXPECT_EQ(error_of(fetch), expected) << value.dump();
    }
}

TEST(ZebraClient, PostsTheRawTransactionAsLowerCaseHex) {
    ScriptedNode node;
    node.on("sendrawtransaction", [](const json& params) {
        EXPECT_EQ(params, json::array({"00abff"}));
        return ok("beef");
    });
    ZebraClient client(node.url(), "");
    EXPECT_EQ(run<std::string>([&] { return client.post_transaction(7, {0x00, 0xab, 0xff}); }), "beef");
    node.on("sendrawtransaction", [](const json&) {
        return json{{"result", nullptr}, {"error", {{"code", -26}, {"message", "transaction rejected"}}}};
    });
    EXPECT_EQ(error_of([&] { run<std::string>([&] { return client.post_transaction(7, {1}); }); }),
              "JSON RPC error: transaction rejected");
}

TEST(ZebraParseBlock, BuildsCompactRecordsOfTheShieldedTransactionsOnly) {
    const auto header = make_header(1700000123, 3);
    // Only the third carries Orchard; the fourth issues an asset and nothing else.
    Transaction issuing = make_tx(40, false, false, 6);
    zcash_protocol::IssuanceBundle issuance;
    issuance.issuer = Bytes(33, 0x02);
    zcash_protocol::IssueAction action;
    action.asset_desc_hash = filled(50);
    action.finalize = true;
    action.notes.push_back({{}, std::numeric_limits<std::uint64_t>::max(), filled(60), filled(70)});
    action.notes.push_back({{}, 2, filled(61), filled(71)});
    action.notes[0].recipient.fill(0x11);
    issuance.actions.push_back(action);
    issuance.sighash_info = Bytes{0};
    issuance.signature = Bytes(65, 1);
    issuing.issuance = issuance;
    const std::vector<Transaction> txs = {make_tx(1, false, false), make_tx(2, false, false), make_tx(3, false, true),
                                          issuing, make_tx(5, true, false)};
    const Bytes bytes = make_block(header, txs);
    const CompactBlock block = parse_block(0xc2d6d0b4, 250, bytes);

    EXPECT_EQ(block.height(), 250u);
    EXPECT_EQ(block.proto_version(), 0u);
    EXPECT_EQ(block.time(), 1700000123u);
    EXPECT_EQ(block.hash(), text(zcash_protocol::block_hash(header)));
    EXPECT_EQ(block.prev_hash(), text(header.prev_block));
    EXPECT_TRUE(block.header().empty());
    ASSERT_EQ(block.vtx_size(), 3);

    const auto& orchard = block.vtx(0);
    EXPECT_EQ(orchard.index(), 2u);
    EXPECT_EQ(orchard.hash(), text(zcash_protocol::txid(txs[2])));
    EXPECT_EQ(orchard.fee(), 0u);
    ASSERT_EQ(orchard.actions_size(), 1);
    EXPECT_EQ(orchard.actions(0).nullifier(), text(txs[2].orchard->actions[0].nullifier));
    EXPECT_EQ(orchard.actions(0).cmx(), text(txs[2].orchard->actions[0].cmx));
    EXPECT_EQ(orchard.actions(0).ephemeral_key(), text(txs[2].orchard->actions[0].ephemeral_key));
    EXPECT_EQ(orchard.actions(0).ciphertext(),
              std::string(reinterpret_cast<const char*>(txs[2].orchard->actions[0].enc_ciphertext.data()), 52));
    EXPECT_EQ(orchard.spends_size() + orchard.outputs_size() + orchard.ironwood_actions_size() +
                  orchard.issuances_size(),
              0);

    const auto& issued = block.vtx(1);
    EXPECT_EQ(issued.index(), 3u);
    ASSERT_EQ(issued.issuances_size(), 1);
    EXPECT_EQ(issued.issuances(0).asset_desc_hash(), text(action.asset_desc_hash));
    EXPECT_TRUE(issued.issuances(0).finalize());
    EXPECT_EQ(issued.issuances(0).ik(), std::string(33, '\x02'));
    EXPECT_EQ(issued.issuances(0).issued_amount(), 1u) << "the sum wraps at 64 bits";
    ASSERT_EQ(issued.issuances(0).notes_size(), 2);
    EXPECT_EQ(issued.issuances(0).notes(0).recipient(), std::string(43, '\x11'));
    EXPECT_EQ(issued.issuances(0).notes(0).rho(), text(filled(60)));
    EXPECT_EQ(issued.issuances(0).notes(1).rseed(), text(filled(71)));
    EXPECT_EQ(issued.issuances(0).notes(1).value(), 2u);

    const auto& sapling = block.vtx(2);
    EXPECT_EQ(sapling.index(), 4u);
    ASSERT_EQ(sapling.spends_size(), 1);
    EXPECT_EQ(sapling.spends(0).nf(), text(txs[4].sapling->spends[0].nullifier));
    ASSERT_EQ(sapling.outputs_size(), 1);
    EXPECT_EQ(sapling.outputs(0).cmu(), text(txs[4].sapling->outputs[0].cmu));
    EXPECT_EQ(sapling.outputs(0).epk(), text(txs[4].sapling->outputs[0].ephemeral_key));
    EXPECT_EQ(sapling.outputs(0).ciphertext().size(), 52u);
}

TEST(ZebraParseBlock, ReadsAnyCountFormAndFailsWithTheRightText) {
    const auto header = make_header(1, 1);
    const std::vector<Transaction> two = {make_tx(1, true, false), make_tx(2, false, true)};
    // A count need not be in its shortest form, and bytes after the last transaction are left alone.
    Bytes wide = make_block(header, two, {253, 2, 0});
    wide.push_back(0x99);
    EXPECT_EQ(parse_block(0, 5, wide).vtx_size(), 2);
    EXPECT_EQ(parse_block(0, 5, make_block(header, two, {254, 2, 0, 0, 0})).vtx_size(), 2);

    const Bytes head_only = zcash_protocol::write_block_header(header);
    Bytes bad_count = head_only;
    bad_count.insert(bad_count.end(), {255, 2, 0, 0, 0, 0, 0, 0, 0});
    Bytes short_count = head_only;
    short_count.insert(short_count.end(), {253, 2});
    Bytes missing_tx = make_block(header, two);
    missing_tx.resize(missing_tx.size() - 10);
    const std::pair<Bytes, std::string> failing[] = {
        {head_only, "Failed to read compact u32 type: failed to fill whole buffer"},
        {bad_count, "Invalid compact u32 type: 255"},
        {short_count, "Failed to read compact u16: failed to fill whole buffer"},
        {Bytes(100, 0), "Failed to parse block header: truncated block time"},
        {Bytes{}, "Failed to parse block header: truncated block version"},
        {missing_tx, "truncated Orchard binding signature"},
    };
    for (const auto& [bytes, expected] : failing)
        EXPECT_EQ(error_of([&] { parse_block(0, 5, bytes); }), expected);
}

// A node serving blocks by height, failing at the heights it is told to.
struct BlockNode {
    ScriptedNode node;
    std::map<std::uint32_t, Bytes> blocks;
    std::set<std::uint32_t> failing;
    std::mutex mutex;
    BlockNode() {
        node.on("getblock", [this](const json& params) {
            EXPECT_EQ(params[1], 0);
            const auto height = static_cast<std::uint32_t>(std::stoul(params[0].get<std::string>()));
            std::lock_guard lock(mutex);
            if (failing.count(height) || !blocks.count(height))
                return json{{"result", nullptr}, {"error", {{"code", -8}, {"message", "Block not found"}}}};
            return ok(to_hex(blocks[height]));
        });
    }
    void fail_at(std::set<std::uint32_t> heights) {
        std::lock_guard lock(mutex);
        failing = std::move(heights);
    }
    void add(std::uint32_t height) {
        std::lock_guard lock(mutex);
        blocks[height] = make_block(make_header(1000 + height, static_cast<std::uint8_t>(height)),
                                    {make_tx(static_cast<std::uint8_t>(height), true, false)});
    }
};

std::vector<std::uint64_t> heights_of(ZebraClient& client, std::uint32_t start, std::uint32_t end) {
    return run<std::vector<std::uint64_t>>([&]() -> asio::awaitable<std::vector<std::uint64_t>> {
        auto open = client.block_range(kRegtest, start, end);
        CompactBlockStream stream = co_await std::move(open);
        std::vector<std::uint64_t> out;
        while (auto block = co_await stream.next())
            out.push_back(block->height());
        co_return out;
    });
}

TEST(ZebraClient, BlockRangesComeInOrderAndEndQuietlyAtTheFirstFailure) {
    BlockNode chain;
    for (std::uint32_t h = 100; h <= 130; ++h)
        chain.add(h);
    ZebraClient client(chain.node.url(), "");
    EXPECT_EQ(heights_of(client, 100, 102), (std::vector<std::uint64_t>{100, 101, 102}));
    // More than the stream holds at once: the task waits for the reader.
    EXPECT_EQ(heights_of(client, 100, 130).size(), 31u);
    EXPECT_TRUE(heights_of(client, 102, 100).empty());
    chain.fail_at({101});
    EXPECT_EQ(heights_of(client, 100, 102), (std::vector<std::uint64_t>{100}));
    chain.fail_at({103});
    EXPECT_EQ(heights_of(client, 100, 105), (std::vector<std::uint64_t>{100, 101, 102}));

    const CompactBlock one = run<CompactBlock>([&] { return client.block(kRegtest, 120); });
    EXPECT_EQ(one.height(), 120u);
    EXPECT_EQ(one.time(), 1120u);
    chain.node.result("getblock", "0g");
    EXPECT_EQ(error_of([&] { run<CompactBlock>([&] { return client.block(kRegtest, 1); }); }),
              "Failed to decode block hex: Invalid character 'g' at position 1");
}

TEST(ZebraClient, ADroppedRangeStopsAskingTheNode) {
    BlockNode chain;
    for (std::uint32_t h = 1; h <= 200; ++h)
        chain.add(h);
    ZebraClient client(chain.node.url(), "");
    asio::io_context io;
    auto body = [&]() -> asio::awaitable<void> {
        auto open = client.block_range(kRegtest, 1, 200);
        CompactBlockStream stream = co_await std::move(open);
        EXPECT_TRUE(co_await stream.next());
    };
    auto done = asio::co_spawn(io, body(), asio::use_future);
    io.run();
    done.get();
    // The task ends at its next hand-over: at most the queue's room and one block in flight after the read.
    EXPECT_LE(chain.node.calls().size(), kStreamCapacity + 3);
}

TEST(ZebraClient, TransparentHistoryStreamsEachTransactionWithSizeZero) {
    ScriptedNode node;
    const Transaction a = make_tx(20, false, false), b = make_tx(21, true, false);
    std::map<std::string, std::pair<Transaction, int>> known;
    auto display = [](const Transaction& tx) {
        const auto id = zcash_protocol::txid(tx);
        return to_hex(std::vector<std::uint8_t>(id.rbegin(), id.rend()));
    };
    known[display(a)] = {a, 300};
    known[display(b)] = {b, 310};
    json ids = json::array({display(a), display(b)});
    node.on("getaddresstxids", [&](const json& params) {
        EXPECT_EQ(params, json::parse(R"([{"addresses":["tmAddr"],"end":400,"start":250}])"));
        return ok(ids);
    });
    node.on("getrawtransaction", [&](const json& params) {
        const auto& [tx, height] = known.at(params[0].get<std::string>());
        return ok(json{{"hex", to_hex(zcash_protocol::write_transaction(tx))}, {"height", height}});
    });
    ZebraClient client(node.url(), "");
    using Items = std::vector<std::pair<std::uint32_t, std::size_t>>;
    auto history = [&] {
        return run<Items>([&]() -> asio::awaitable<Items> {
            auto open = client.taddress_txs(kRegtest, "tmAddr", 250, 400);
            TransactionStream stream = co_await std::move(open);
            Items out;
            while (auto item = co_await stream.next())
                out.emplace_back(item->height, item->size);
            co_return out;
        });
    };
    EXPECT_EQ(history(), (Items{{300, 0}, {310, 0}}));
    ids = json::array();
    EXPECT_TRUE(history().empty());
    // A bad id ends the stream where it stands.
    ids = json::array({display(a), "xyz", display(b)});
    EXPECT_EQ(history(), (Items{{300, 0}}));

    ids = json{{"txids", json::array()}};
    EXPECT_EQ(error_of(history), "Invalid response from node: No result field");
    ids = json::array({display(a), 5});
    EXPECT_EQ(error_of(history), "Invalid txid in response");
}

TEST(ZebraClient, TheMempoolStreamEndsAtOnceWithoutAskingTheNode) {
    ScriptedNode node;
    ZebraClient client(node.url(), "");
    const bool ended = run<bool>([&]() -> asio::awaitable<bool> {
        auto open = client.mempool_stream(kRegtest);
        TransactionStream stream = co_await std::move(open);
        co_return !(co_await stream.next());
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(node.calls().empty());
}

// The Tor route past its stream: the stream here is a plain loopback connection.
json over_stream(const ZebraClient& client, std::uint16_t port, const json& request) {
    return run<json>([&]() -> asio::awaitable<json> {
        tcp::socket socket(co_await asio::this_coro::executor);
        co_await socket.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), asio::use_awaitable);
        auto exchange = client.exchange_over(std::move(socket), request);
        co_return co_await std::move(exchange);
    });
}

TEST(ZebraTorRoute, RunsTlsInsideTheStreamAndNamesAHandshakeThatFails) {
    ScriptedNode node(test::EngineHttpsServer::Mode::https);
    node.result("getblockcount", 9);
    const json request = make_request("getblockcount", json::array());
    ZebraOptions trusting;
    trusting.extra_roots_pem = node.server().certificate_pem();
    const ZebraClient trusted(node.url(), "", trusting);
    EXPECT_EQ(take_result(over_stream(trusted, node.server().port(), request)), 9);
    const auto received = node.server().received();
    ASSERT_EQ(received.size(), 1u);
    bool host = false, close = false;
    for (const auto& [name, value] : received[0].headers) {
        host |= name == "Host" && value == "127.0.0.1";
        close |= name == "Connection" && value == "close";
    }
    EXPECT_TRUE(host && close);

    const ZebraClient stranger(node.url(), "");
    const std::string text = error_of([&] { over_stream(stranger, node.server().port(), request); });
    EXPECT_EQ(text.rfind("TLS handshake failed over Tor stream", 0), 0u) << text;
    EXPECT_NE(text.find("certificate verify failed"), std::string::npos) << text;

    ScriptedNode plain;
    plain.result("getblockcount", 10);
    const ZebraClient over_http(plain.url(), "");
    EXPECT_EQ(take_result(over_stream(over_http, plain.server().port(), request)), 10);
}

TEST(ZebraTorRoute, KeepsTheQueryOfTheNodeUrl) {
    ScriptedNode node;
    node.result("getblockcount", 11);
    const ZebraClient client(node.url() + "?key=abc%20d", "");
    const json request = make_request("getblockcount", json::array());
    EXPECT_EQ(take_result(over_stream(client, node.server().port(), request)), 11);
    const auto received = node.server().received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/?key=abc%20d");
}

// Every route to a node that accepts the connection and then says nothing ends at the exchange's limit,
// each with the step it was waiting in.
TEST(ZebraClient, ANodeThatAcceptsAndStaysSilentFailsWithinTheExchangeLimit) {
    const zenvik::test::ShortDeadlines limits;
    zenvik::test::SilentServer silent;
    const std::string port = std::to_string(silent.port());
    const json request = make_request("getblockcount", json::array());
    const std::pair<std::string, std::string> direct[] = {
        {"http://127.0.0.1:" + port, "waiting for the answer of 127.0.0.1 took longer than 300 ms"},
        {"https://127.0.0.1:" + port, "the TLS handshake with 127.0.0.1 took longer than 300 ms"},
    };
    for (const auto& [url, expected] : direct) {
        SCOPED_TRACE(url);
        ZebraClient client(url, "");
        const std::string text = error_of([&] { run<std::uint32_t>([&] { return client.latest_height(); }); });
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        // The Tor route once its stream is open.
        const std::string over = error_of([&] { over_stream(client, silent.port(), request); });
        EXPECT_NE(over.find(expected), std::string::npos) << over;
    }
    // A silent proxy on the way to the node.
    ZebraClient proxied("http://node.example:8232", "socks5h://127.0.0.1:" + port);
    const std::string text = error_of([&] { run<std::uint32_t>([&] { return proxied.latest_height(); }); });
    EXPECT_NE(text.find("opening node.example:8232 through the proxy took longer than 300 ms"), std::string::npos)
        << text;
    EXPECT_EQ(silent.connections(), 5);
}

// Past the TLS handshake too: a node that takes the request and never answers it. The same limit covers the
// handshake, which must succeed first: it is long enough for that on a busy machine.
TEST(ZebraClient, ANodeThatNeverAnswersOverTlsFailsWithinTheExchangeLimit) {
    net::NetDeadlines exchange_only;
    exchange_only.node_exchange = std::chrono::seconds(2);
    const zenvik::test::ShortDeadlines limits(exchange_only);
    for (const bool tor_route : {false, true}) {
        SCOPED_TRACE(tor_route);
        std::mutex mutex;
        std::condition_variable released_cv;
        bool released = false;
        ScriptedNode node(test::EngineHttpsServer::Mode::https);
        node.on("getblockcount", [&](const json&) {
            std::unique_lock lock(mutex);
            released_cv.wait(lock, [&] { return released; });
            return ok(1);
        });
        ZebraOptions trusting;
        trusting.extra_roots_pem = node.server().certificate_pem();
        ZebraClient client(node.url(), "", trusting);
        const std::string text =
            tor_route ? error_of([&] {
                over_stream(client, node.server().port(), make_request("getblockcount", json::array()));
            })
                      : error_of([&] { run<std::uint32_t>([&] { return client.latest_height(); }); });
        EXPECT_NE(text.find("waiting for the answer of 127.0.0.1 took longer than 2 s"), std::string::npos)
            << text;
        std::lock_guard lock(mutex);
        released = true;
        released_cv.notify_all();
    }
}

} // namespace
} // namespace zenvik::net::zebra
