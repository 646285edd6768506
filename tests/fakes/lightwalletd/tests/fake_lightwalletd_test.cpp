// The lightwalletd fake through a real grpc++ stub: what it accepts is mined, what a node would refuse is
// refused with the node's code, and its scripted faults reach the client as a server's would.
#include "fake_lightwalletd.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zenvik::test;
namespace rpc = cash::z::wallet::sdk::rpc;

namespace {

struct Keys {
    zp::SaplingPaymentAddress sapling;
    zp::OrchardPaymentAddress orchard;
    Keys() {
        const std::vector<std::uint8_t> seed(32, 0x42);
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk().default_address().second;
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key().address(
            zp::DiversifierIndex{});
    }
};

std::unique_ptr<rpc::CompactTxStreamer::Stub> stub_for(const FakeLightwalletd& server) {
    return rpc::CompactTxStreamer::NewStub(
        grpc::CreateChannel(server.endpoint(), grpc::InsecureChannelCredentials()));
}

rpc::SendResponse send(rpc::CompactTxStreamer::Stub& stub, const std::vector<std::uint8_t>& raw) {
    grpc::ClientContext context;
    rpc::RawTransaction request;
    request.set_data(std::string(raw.begin(), raw.end()));
    rpc::SendResponse response;
    const auto status = stub.SendTransaction(&context, request, &response);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return response;
}

std::vector<std::uint8_t> encoded(const zp::Transaction& tx) {
    return zp::write_transaction(tx);
}
std::string encoded_text(const zp::Transaction& tx) {
    const auto raw = encoded(tx);
    return std::string(raw.begin(), raw.end());
}

} // namespace

TEST(FakeLightwalletd, AcceptsASignedTransactionAndMinesIt) {
    FakeLightwalletd server;
    auto stub = stub_for(server);
    const Keys keys;
    PayOptions unsent;
    unsent.submit = false;
    FaucetPayment payment;
    server.with_chain([&](ZcashChain& c) {
        payment = c.pay({SaplingRecipient{keys.sapling, 1000, {}}, OrchardRecipient{keys.orchard, 2000, {}}},
                        unsent);
    });
    ASSERT_EQ(server.tip_height(), 1u);

    const auto response = send(*stub, encoded(payment.tx));
    EXPECT_EQ(response.error_code(), 0) << response.error_message();
    EXPECT_EQ(response.error_message(), "\"" + ZcashChain::display_hex(payment.txid) + "\"");
    EXPECT_EQ(server.tip_height(), 2u);

    grpc::ClientContext context;
    rpc::TxFilter filter;
    filter.set_hash(std::string(payment.txid.begin(), payment.txid.end()));
    rpc::RawTransaction raw;
    ASSERT_TRUE(stub->GetTransaction(&context, filter, &raw).ok());
    EXPECT_EQ(raw.height(), 2u);
    EXPECT_EQ(raw.data(), encoded_text(payment.tx));

    // The same bytes again are a transaction the chain already has.
    const auto again = send(*stub, encoded(payment.tx));
    EXPECT_EQ(again.error_code(), -27);
    EXPECT_EQ(server.tip_height(), 2u);
}

TEST(FakeLightwalletd, RefusesWhatANodeWould) {
    FakeLightwalletd server;
    auto stub = stub_for(server);
    const Keys keys;
    // A mined Orchard and Sapling note whose nullifiers a case reuses.
    zp::Hash32 mined_orchard_nf{};
    server.with_chain([&](ZcashChain& c) {
        PayOptions spend_sapling;
        spend_sapling.sapling_nullifiers = {zp::Hash32{7}};
        const auto p = c.pay({OrchardRecipient{keys.orchard, 5000, {}}}, spend_sapling);
        mined_orchard_nf = p.tx.orchard->actions[0].nullifier;
        c.mine();
    });

    struct Case {
        const char* name;
        PayOptions options;
        std::function<void(zp::Transaction&)> tamper;
        std::int32_t code;
        std::string message;
    };
    auto opts = [](auto f) {
        PayOptions o;
        o.submit = false;
        f(o);
        return o;
    };
    const auto none = [](PayOptions&) {};
    const zp::Hash32 nowhere = [] {
        zp::Hash32 h{};
        h[0] = 5; // a field element, but the root of no tree the chain had
        return h;
    }();
    std::vector<Case> cases = {
        {"an Orchard spend authorisation signature", opts(none),
         [](zp::Transaction& tx) { tx.orchard->actions[1].spend_auth_sig[5] ^= 1; }, -26,
         "bad-txns-orchard-spend-authorization-signature-invalid"},
        {"an Orchard binding signature", opts(none),
         [](zp::Transaction& tx) { tx.orchard->binding_sig[40] ^= 1; }, -26,
         "bad-txns-orchard-binding-signature-invalid"},
        {"a Sapling binding signature", opts(none),
         [](zp::Transaction& tx) { tx.sapling->binding_sig[3] ^= 1; }, -26,
         "bad-txns-sapling-binding-signature-invalid"},
        {"a Sapling spend signature", opts([](PayOptions& o) { o.sapling_nullifiers = {zp::Hash32{9}}; }),
         [](zp::Transaction& tx) { tx.sapling->spends[0].spend_auth_sig[0] ^= 1; }, -26,
         "bad-txns-sapling-spend-authorization-signature-invalid"},
        // The digest changes with it, so the first signature checked (Sapling's binding) fails.
        {"a value commitment changed under the signatures", opts(none),
         [](zp::Transaction& tx) { std::swap(tx.orchard->actions[0].cv, tx.orchard->actions[1].cv); }, -26,
         "bad-txns-sapling-binding-signature-invalid"},
        {"the transparent input's signature", opts(none),
         [](zp::Transaction& tx) { tx.vin[0].script_sig[10] ^= 1; }, -26,
         "mandatory-script-verify-flag-failed (signature does not verify)"},
        {"a spent Orchard nullifier", opts([&](PayOptions& o) { o.orchard_nullifiers = {mined_orchard_nf}; }),
         nullptr, -26, "bad-txns-orchard-duplicate-nullifier"},
        {"a spent Sapling nullifier", opts([](PayOptions& o) { o.sapling_nullifiers = {zp::Hash32{7}}; }),
         nullptr, -26, "bad-txns-sapling-duplicate-nullifier"},
        {"one nullifier twice", opts([](PayOptions& o) {
             o.orchard_nullifiers = {zp::Hash32{3}, zp::Hash32{3}};
         }),
         nullptr, -26, "bad-txns-orchard-duplicate-nullifier"},
        {"an unknown Orchard anchor", opts([&](PayOptions& o) { o.orchard_anchor = nowhere; }), nullptr, -26,
         "bad-txns-orchard-anchor-unknown"},
        {"an unknown Sapling anchor", opts([&](PayOptions& o) {
             o.sapling_nullifiers = {zp::Hash32{11}};
             o.sapling_anchor = nowhere;
         }),
         nullptr, -26, "bad-txns-sapling-spend-anchor-unknown"},
        {"more out than in", opts(none), [](zp::Transaction& tx) { tx.vout.back().value += 20000; }, -26,
         "bad-txns-in-belowout"},
        {"another consensus branch", opts(none), [](zp::Transaction& tx) { tx.consensus_branch_id ^= 1; },
         -26, "bad-tx-consensus-branch-id"},
        {"an expired transaction", opts(none), [](zp::Transaction& tx) { tx.expiry_height = 2; }, -26,
         "tx-expired"},
        {"a coin that does not exist", opts(none), [](zp::Transaction& tx) { tx.vin[0].prevout.index = 77; },
         -25, "bad-txns-inputs-missingorspent"},
    };
    const std::uint32_t tip = server.tip_height();
    for (const auto& c : cases) {
        FaucetPayment p;
        server.with_chain([&](ZcashChain& chain) {
            p = chain.pay({SaplingRecipient{keys.sapling, 100, {}}, OrchardRecipient{keys.orchard, 200, {}}},
                          c.options);
        });
        if (c.tamper)
            c.tamper(p.tx);
        const auto response = send(*stub, encoded(p.tx));
        EXPECT_EQ(response.error_code(), c.code) << c.name;
        EXPECT_EQ(response.error_message(), c.message) << c.name;
        EXPECT_EQ(server.tip_height(), tip) << c.name;
    }
    // Bytes that are no transaction.
    auto cut = encoded(server.read_chain([](const ZcashChain& c) { return c.block(1).txs[0].tx; }));
    cut.pop_back();
    const auto response = send(*stub, cut);
    EXPECT_EQ(response.error_code(), -22);
    EXPECT_EQ(response.error_message().rfind("TX decode failed: ", 0), 0u) << response.error_message();
    EXPECT_EQ(server.tip_height(), tip);
    // Every refusal was the fake's own verdict.
    for (const auto& b : server.broadcasts())
        EXPECT_TRUE(b.rejection.has_value());
}

TEST(FakeLightwalletd, ScriptedFaultsReachTheClient) {
    FakeLightwalletd server;
    auto stub = stub_for(server);
    server.with_chain([](ZcashChain& c) { c.mine_to(10); });

    // A block stream cut after three blocks.
    server.cut_block_stream_after(3);
    {
        grpc::ClientContext context;
        rpc::BlockRange range;
        range.mutable_start()->set_height(2);
        range.mutable_end()->set_height(9);
        auto reader = stub->GetBlockRange(&context, range);
        rpc::CompactBlock block;
        std::vector<std::uint64_t> heights;
        while (reader->Read(&block))
            heights.push_back(block.height());
        EXPECT_EQ(heights, (std::vector<std::uint64_t>{2, 3, 4}));
        EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::UNAVAILABLE);
    }
    server.clear_faults();

    // An error status for one method only.
    server.fail("GetTreeState", grpc::StatusCode::RESOURCE_EXHAUSTED, "slow down");
    {
        grpc::ClientContext context;
        rpc::BlockId id;
        id.set_height(3);
        rpc::TreeState state;
        const auto status = stub->GetTreeState(&context, id, &state);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
        EXPECT_EQ(status.error_message(), "slow down");
        grpc::ClientContext other;
        rpc::CompactBlock block;
        EXPECT_TRUE(stub->GetBlock(&other, id, &block).ok());
    }
    server.clear_faults();

    // A stalled call answers nothing until its deadline; after release the next call is answered.
    server.stall("GetLatestBlock");
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(300));
        rpc::BlockId tip;
        EXPECT_EQ(stub->GetLatestBlock(&context, rpc::ChainSpec(), &tip).error_code(),
                  grpc::StatusCode::DEADLINE_EXCEEDED);
    }
    server.release();
    {
        grpc::ClientContext context;
        rpc::BlockId tip;
        ASSERT_TRUE(stub->GetLatestBlock(&context, rpc::ChainSpec(), &tip).ok());
        EXPECT_EQ(tip.height(), 10u);
    }

    // A broadcast answered with a non-zero code and the server's text, untouched.
    server.answer_send_with(-1, "\"quoted\" failure");
    const auto answer = send(*stub, {0x05});
    EXPECT_EQ(answer.error_code(), -1);
    EXPECT_EQ(answer.error_message(), "\"quoted\" failure");

    // A reorganisation of the last two blocks: other hashes at 9 and 10, the same below.
    auto hash_at = [&](std::uint64_t h) {
        grpc::ClientContext context;
        rpc::BlockId id;
        id.set_height(h);
        rpc::CompactBlock block;
        EXPECT_TRUE(stub->GetBlock(&context, id, &block).ok());
        return block.hash();
    };
    const auto h8 = hash_at(8), h9 = hash_at(9), h10 = hash_at(10);
    server.reorganize(2);
    EXPECT_EQ(hash_at(8), h8);
    EXPECT_NE(hash_at(9), h9);
    EXPECT_NE(hash_at(10), h10);
    EXPECT_EQ(server.calls("GetBlock"), 7);
}

TEST(FakeLightwalletd, HeldBroadcastsStreamFromTheMempoolUntilTheNextBlock) {
    FakeLightwalletd server;
    auto stub = stub_for(server);
    const Keys keys;
    server.hold_in_mempool(true);
    PayOptions unsent;
    unsent.submit = false;
    FaucetPayment p;
    server.with_chain([&](ZcashChain& c) { p = c.pay({OrchardRecipient{keys.orchard, 3000, {}}}, unsent); });
    ASSERT_EQ(send(*stub, encoded(p.tx)).error_code(), 0);
    EXPECT_EQ(server.tip_height(), 1u);

    grpc::ClientContext context;
    auto reader = stub->GetMempoolStream(&context, rpc::Empty());
    rpc::RawTransaction raw;
    ASSERT_TRUE(reader->Read(&raw));
    EXPECT_EQ(raw.data(), encoded_text(p.tx));
    server.mine();
    EXPECT_FALSE(reader->Read(&raw));
    EXPECT_TRUE(reader->Finish().ok());
    EXPECT_EQ(server.read_chain([&](const ZcashChain& c) { return c.find_transaction(p.txid)->height; }), 2u);
}

TEST(FakeLightwalletd, ServesOverTlsToAClientThatTrustsItsCertificate) {
    FakeLightwalletd server(ZcashChain(), FakeLightwalletd::Transport::tls);
    EXPECT_EQ(server.url().rfind("https://127.0.0.1:", 0), 0u);
    grpc::SslCredentialsOptions trusted;
    trusted.pem_root_certs = server.certificate_pem();
    auto stub = rpc::CompactTxStreamer::NewStub(
        grpc::CreateChannel(server.endpoint(), grpc::SslCredentials(trusted)));
    grpc::ClientContext context;
    rpc::BlockId tip;
    ASSERT_TRUE(stub->GetLatestBlock(&context, rpc::ChainSpec(), &tip).ok());
    EXPECT_EQ(tip.height(), 1u);

    // A plain client gets no answer from a TLS port.
    auto plain = stub_for(server);
    grpc::ClientContext other;
    other.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    EXPECT_FALSE(plain->GetLatestBlock(&other, rpc::ChainSpec(), &tip).ok());
}
