#include "payjoin_test_support.h"

#include "payjoin/receiver.h"
#include "payjoin/sender.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace payjoin_test;

const Network kRegtest = *networkByName("regtest");
constexpr std::uint64_t kNow = 1'800'000'000;
constexpr const char* kRelay = "https://relay.example";

ErrorKind kindOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const PayjoinError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no payjoin error";
    return ErrorKind::Input;
}

TEST(PayjoinUri, PublishedExampleDecodesItsSessionParameters) {
    const PjUri uri = parsePjUri(
        "bitcoin:tb1q6q6de88mj8qkg0q5lupmpfexwnqjsr4d2gvx2p?amount=0.00666666&pjos=0&pj=HTTPS://PAYJO.IN/"
        "TXJCGKTKXLUUZ%23EX1WKV8CEC-OH1QYPM59NK2LXXS4890SUAXXYT25Z2VAPHP0X7YEYCJXGWAG6UG9ZU6NQ-"
        "RK1Q0DJS3VVDXWQQTLQ8022"
        "QGXSX7ML9PHZ6EDSF6AKEWQG758JPS2EV");
    EXPECT_EQ(uri.address, "tb1q6q6de88mj8qkg0q5lupmpfexwnqjsr4d2gvx2p");
    EXPECT_EQ(uri.amountSats, 666666u);
    EXPECT_FALSE(uri.outputSubstitution);
    ASSERT_TRUE(uri.hasV2());
    EXPECT_EQ(uri.expiry, 0x75987C67u);
    EXPECT_EQ(qvcommon::toHex(*uri.receiverKey),
              "03db28458c699c002fe03bd4a020d037b7f286e2d65b04ebb6cb808f50f20c1596");
    // The mailbox's path is the short id of the receiver key.
    EXPECT_EQ(uri.mailboxUrl(), "HTTPS://PAYJO.IN/TXJCGKTKXLUUZ");
    EXPECT_EQ(shortId(*uri.receiverKey), "TXJCGKTKXLUUZ");
    EXPECT_EQ(expandOhttpKeys(*uri.ohttpKeys).keyId, 1);
    // The older "+" separator is still read.
    const PjUri plus =
        parsePjUri("bitcoin:tb1q6q6de88mj8qkg0q5lupmpfexwnqjsr4d2gvx2p?pj=HTTPS://PAYJO.IN/"
                   "TXJCGKTKXLUUZ%23EX1WKV8CEC+RK1Q0DJS3VVDXWQQTLQ8022QGXSX7ML9PHZ6EDSF6AKEWQG758JPS2EV");
    EXPECT_EQ(plus.expiry, 0x75987C67u);
    EXPECT_FALSE(plus.hasV2());
}

TEST(PayjoinUri, RefusesWhatCannotBePaidSafely) {
    const std::vector<std::string> bad = {
        "bitcoin:bcrt1qxyz",                                        // no pj
        "bitcoin:addr?pj=http://directory.example/ABC",             // plain http to a public host
        "bitcoin:addr?pj=https://d.example/ABC%23RK1QQQQ",          // RK of the wrong size
        "bitcoin:addr?pj=https://d.example/ABC%23EX1QQ",            // EX of the wrong size
        "bitcoin:addr?amount=1.123456789&pj=https://d.example/ABC", // nine decimals
        "ethereum:addr?pj=https://d.example/ABC",                   // not a bitcoin URI
        "bitcoin:addr?req-future=1&pj=https://d.example/ABC",       // an unknown required parameter
    };
    for (const auto& u : bad)
        EXPECT_EQ(kindOf([&] { parsePjUri(u); }), ErrorKind::Input) << u;
    // Loopback and onion endpoints may use http: the first never leaves the host, Tor encrypts the second.
    EXPECT_NO_THROW(parsePjUri("bitcoin:addr?pj=http://127.0.0.1:8080/ABC"));
    EXPECT_NO_THROW(parsePjUri("bitcoin:addr?pj=http://abcdef.onion/ABC"));
    EXPECT_FALSE(networkByName("dogecoin").has_value());
    EXPECT_EQ(kindOf([] { addressScript(kRegtest, regtestAddress(1).replace(0, 4, "tltc")); }),
              ErrorKind::Input);
}

struct Flow {
    MemoryDirectory directory;
    Receiver receiver =
        Receiver::create(regtestAddress(9), directory.url(), directory.keys(), kRegtest, kNow);
    Bytes ourCoinScript = p2wpkhScript(9);

    std::string uri() const { return receiver.pjUri(); }

    // Polls the receiver's mailbox once through the directory.
    std::optional<Proposal> poll() {
        auto [request, context] = receiver.pollRequest(kRelay);
        return receiver.processPollResponse(directory.handle(request), context);
    }

    // The interactive receiver's steps, contributing one coin of 30 000.
    void answer(Proposal& p) {
        p.assumeInteractiveReceiver();
        p.checkInputsNotOwned([&](const Bytes& s) { return s == ourCoinScript; });
        p.checkNoInputsSeenBefore([](const TxIn&) { return false; });
        p.identifyReceiverOutputs([&](const Bytes& s) { return s == ourCoinScript; });
        p.commitOutputs();
        InputPair coin{input(0xBB, 1), {30000, ourCoinScript}};
        p.contributeInputs({coin});
        p.commitInputs();
        p.finalizeProposal([&](const std::string& b64) { return standInSigner(b64, ourCoinScript); },
                           std::nullopt, 10000 * 250);
        auto [request, context] = p.postRequest(kRelay);
        p.processPostResponse(directory.handle(request), context);
    }
};

TEST(PayjoinV2, SenderAndReceiverMeetThroughTheDirectory) {
    Flow f;
    EXPECT_FALSE(f.poll().has_value()); // nothing posted yet: 202

    const Psbt original = payjoin_test::original();
    const std::uint64_t rate = 2 * 250; // 2 sat/vB in sat/kwu
    const Sender sender = Sender::create(original.toBase64(), f.uri(), rate, kRegtest);
    // The state survives a restart.
    const Sender resumed = Sender::fromJson(sender.toJson());
    EXPECT_EQ(resumed.endpoint(), sender.endpoint());

    auto [post, postContext] = resumed.v2PostRequest(kRelay, kNow);
    EXPECT_EQ(post.contentType, "message/ohttp-req");
    EXPECT_EQ(post.body.size(), kOhttpMessageSize);
    EXPECT_EQ(post.url, "https://relay.example/https://directory.example/.well-known/ohttp-gateway");
    const SenderPollContext polling = resumed.processV2PostResponse(f.directory.handle(post), postContext);
    {
        auto [poll, pollContext] = polling.pollRequest(kRelay);
        EXPECT_FALSE(polling.processPollResponse(f.directory.handle(poll), pollContext).has_value());
    }

    const Receiver restored = Receiver::fromJson(f.receiver.toJson());
    EXPECT_EQ(restored.id(), f.receiver.id());
    auto proposal = f.poll();
    ASSERT_TRUE(proposal.has_value());
    EXPECT_FALSE(proposal->isVersion1());
    EXPECT_EQ(proposal->originalTx(), original.extractTx().serialize());
    f.answer(*proposal);

    auto [poll, pollContext] = polling.pollRequest(kRelay);
    const auto checked = polling.processPollResponse(f.directory.handle(poll), pollContext);
    ASSERT_TRUE(checked.has_value());
    const Psbt result = Psbt::fromBase64(*checked);
    ASSERT_EQ(result.tx.inputs.size(), 2u);
    // The sender's input has its spent output back and is not finalised; the receiver's is.
    std::size_t senderAt = result.tx.inputs[0].prevTxid == Bytes(32, 0xAA) ? 0 : 1;
    EXPECT_EQ(result.spentOutput(senderAt)->value, 100000u);
    EXPECT_FALSE(result.isFinalized(senderAt));
    EXPECT_TRUE(result.isFinalized(1 - senderAt));
    // The payment grew by the receiver's coin; the fee was kept at the sender's rate.
    EXPECT_EQ(result.tx.outputs[0].value + result.tx.outputs[1].value + result.fee(), 130000u);
    EXPECT_GE(result.fee(), original.fee());
    EXPECT_GE(static_cast<double>(result.fee()) / static_cast<double>(result.extractTx().vsize()), 1.9);
}

TEST(PayjoinV2, RequestCreationFailsWithoutVersion2ParametersAndVersion1IsUsed) {
    const std::string uri = "bitcoin:" + regtestAddress(9) + "?pj=https://receiver.example/pj";
    const Sender sender = Sender::create(payjoin_test::original().toBase64(), uri, 250, kRegtest);
    EXPECT_EQ(kindOf([&] { sender.v2PostRequest(kRelay, kNow); }), ErrorKind::RequestCreation);
    const Request v1 = sender.v1Request();
    EXPECT_EQ(v1.contentType, "text/plain");
    EXPECT_EQ(
        v1.url.rfind(
            "https://receiver.example/pj?v=1&additionalfeeoutputindex=1&maxadditionalfeecontribution=", 0),
        0u);
    EXPECT_EQ(Psbt::fromBase64(std::string(v1.body.begin(), v1.body.end())).tx.serialize(),
              payjoin_test::original().tx.serialize());
    // An expired version-2 session makes no request at all.
    Flow f;
    const Sender late = Sender::create(payjoin_test::original().toBase64(), f.uri(), 250, kRegtest);
    EXPECT_EQ(kindOf([&] { late.v2PostRequest(kRelay, kNow + 2 * 24 * 3600); }), ErrorKind::Input);
}

// A version-1 receiver's answers, good and hostile, built from the original with one added coin.
struct Hostile {
    const char* name;
    std::function<void(Psbt&)> mutate;
    const char* refusal; // nullptr when the proposal is accepted
};

Psbt goodProposal() {
    Psbt p = withReceiverCoin(payjoin_test::original());
    // The sender allowed 136 sat (68 vB at 2 sat/vB) from its change for the added input.
    p.tx.outputs[1].value -= 136;
    return p;
}

TEST(PayjoinV1, SenderChecksRefuseHostileProposalsWithTheirReason) {
    const std::string uri = "bitcoin:" + regtestAddress(9) + "?pj=https://receiver.example/pj&pjos=0";
    const Sender sender = Sender::create(payjoin_test::original().toBase64(), uri, 2 * 250, kRegtest);
    const std::vector<Hostile> table = {
        {"good", [](Psbt&) {}, nullptr},
        {"no input added",
         [](Psbt& p) {
             p.tx.inputs.pop_back();
             p.inputs.pop_back();
             p.tx.outputs[0].value -= 30000;
             p.tx.outputs[1].value += 136;
         },
         nullptr},
        {"extra sender input",
         [](Psbt& p) {
             p.tx.inputs.push_back(p.tx.inputs[0]);
             p.inputs.push_back(p.inputs[1]);
         },
         "moved or repeated the sender's input"},
        {"reduced sender output", [](Psbt& p) { p.tx.outputs[1].value -= 5000; },
         "takes more fee from the sender than allowed"},
        {"fee above the allowance",
         [](Psbt& p) {
             p.tx.outputs[1].value -= 64; // 200 taken, 136 allowed
         },
         "takes more fee from the sender than allowed"},
        {"changed script type of the sender's output",
         [](Psbt& p) {
             Bytes p2sh(23, 0x11);
             p2sh[0] = 0xA9;
             p2sh[1] = 0x14;
             p2sh[22] = 0x87;
             p.tx.outputs[1].script = p2sh;
         },
         "dropped an output of the sender"},
        {"payment output substituted against pjos=0",
         [](Psbt& p) { p.tx.outputs[0].script = p2wpkhScript(7); }, "dropped an output of the sender"},
        {"payment output reduced against pjos=0", [](Psbt& p) { p.tx.outputs[0].value -= 40000; },
         "reduced the payment output"},
        {"lower absolute fee", [](Psbt& p) { p.tx.outputs[1].value += 1136; }, "lowers the absolute fee"},
        {"sender input finalised",
         [](Psbt& p) { p.inputs[0].set(qvcommon::keyText(0x08), standInWitness()); },
         "finalised the sender's input"},
        {"receiver input not finalised", [](Psbt& p) { p.inputs[1].erase(qvcommon::keyText(0x08)); },
         "receiver's input is not finalised"},
        {"changed lock time", [](Psbt& p) { p.tx.locktime = 5; }, "changed the lock time"},
        {"changed sequence",
         [](Psbt& p) {
             for (auto& in : p.tx.inputs)
                 in.sequence = 0xFFFFFFFE;
         },
         "changed the sequence"},
        {"sender input dropped",
         [](Psbt& p) {
             p.tx.inputs.erase(p.tx.inputs.begin());
             p.inputs.erase(p.inputs.begin());
         },
         "dropped an input of the sender"},
    };
    for (const auto& h : table) {
        SCOPED_TRACE(h.name);
        Psbt p = goodProposal();
        h.mutate(p);
        const std::string body = p.toBase64();
        const auto run = [&] { return sender.processV1Response(qvcommon::view(body)); };
        if (h.refusal == nullptr) {
            const Psbt checked = Psbt::fromBase64(run());
            EXPECT_EQ(checked.spentOutput(0)->value, 100000u);
        } else {
            try {
                run();
                ADD_FAILURE() << "accepted";
            } catch (const PayjoinError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Refusal);
                EXPECT_NE(std::string(e.what()).find(h.refusal), std::string::npos) << e.what();
            }
        }
    }
    // A well-known error document is the receiver refusing, not a proposal.
    EXPECT_EQ(kindOf([&] { sender.processV1Response(qvcommon::view(R"({"errorCode":"unavailable"})")); }),
              ErrorKind::Protocol);
    EXPECT_EQ(kindOf([&] { sender.processV1Response(qvcommon::view("not base64!")); }),
              ErrorKind::Deserialization);
}

TEST(PayjoinReceiver, AnswersAVersion1SenderAtItsOwnMailbox) {
    Flow f;
    const std::string plain = payjoin_test::original().toBase64() + "\nv=1&disableoutputsubstitution=true";
    // The directory keeps a version-1 POST with its query after a line break.
    f.directory.put(f.receiver.id(), qvcommon::toBytes(plain));
    auto proposal = f.poll();
    ASSERT_TRUE(proposal.has_value());
    EXPECT_TRUE(proposal->isVersion1());
    f.answer(*proposal);
    EXPECT_EQ(f.directory.lastPath, "/" + f.receiver.id());
    // What waits in the mailbox is the plain proposal that a version-1 sender checks.
    auto [request, context] = f.receiver.pollRequest(kRelay);
    const auto stored = context.openMailboxResponse(f.directory.handle(request));
    ASSERT_TRUE(stored.has_value());
    const Psbt answered = Psbt::fromBase64(std::string(stored->begin(), stored->end()));
    EXPECT_EQ(answered.tx.inputs.size(), 2u);
}

TEST(PayjoinReceiver, RefusesOriginalsItMustNotSignAndStepsOutOfOrder) {
    Flow f;
    const Sender sender = Sender::create(payjoin_test::original().toBase64(), f.uri(), 250, kRegtest);
    auto [post, ctx] = sender.v2PostRequest(kRelay, kNow);
    sender.processV2PostResponse(f.directory.handle(post), ctx);

    auto owned = f.poll();
    ASSERT_TRUE(owned);
    owned->assumeInteractiveReceiver();
    EXPECT_EQ(kindOf([&] { owned->checkInputsNotOwned([](const Bytes&) { return true; }); }),
              ErrorKind::Refusal);

    auto seen = f.poll();
    seen->assumeInteractiveReceiver();
    seen->checkInputsNotOwned([](const Bytes&) { return false; });
    EXPECT_EQ(kindOf([&] { seen->checkNoInputsSeenBefore([](const TxIn&) { return true; }); }),
              ErrorKind::Refusal);

    auto early = f.poll();
    EXPECT_EQ(kindOf([&] { early->commitOutputs(); }), ErrorKind::Input);

    // Privacy-preserving choice among three coins: only the one that keeps the smallest input above
    // the smallest output is taken; with none such the selection fails.
    auto choose = f.poll();
    choose->assumeInteractiveReceiver();
    choose->checkInputsNotOwned([](const Bytes&) { return false; });
    choose->checkNoInputsSeenBefore([](const TxIn&) { return false; });
    choose->identifyReceiverOutputs([](const Bytes&) { return false; });
    choose->commitOutputs();
    const InputPair small{input(0x01, 0), {1000, f.ourCoinScript}};
    const InputPair big{input(0x02, 0), {60000, f.ourCoinScript}};
    EXPECT_EQ(choose->tryPreservingPrivacy({small, big, small}).spent.value, 60000u);
    EXPECT_EQ(kindOf([&] { choose->tryPreservingPrivacy({small}); }), ErrorKind::Refusal);
}

TEST(PayjoinErrors, BadStateAndBadAnswersAreToldApart) {
    EXPECT_EQ(kindOf([] { Receiver::fromJson("{not json"); }), ErrorKind::Deserialization);
    EXPECT_EQ(kindOf([] { Receiver::fromJson(R"({"version":0,"kind":"receiver"})"); }),
              ErrorKind::Deserialization);
    EXPECT_EQ(kindOf([] { Sender::fromJson(R"({"version":1,"kind":"receiver"})"); }),
              ErrorKind::Deserialization);

    Flow f;
    auto [request, context] = f.receiver.pollRequest(kRelay);
    // Garbage instead of an encapsulated answer (a relay's error page): the exchange failed.
    EXPECT_EQ(kindOf([&] { f.receiver.processPollResponse(qvcommon::view("502 Bad Gateway"), context); }),
              ErrorKind::Transport);
    // A sealed message that does not open is the counterparty's fault.
    f.directory.put(f.receiver.id(), Bytes(kMailboxMessageSize, 0x42));
    auto [again, againContext] = f.receiver.pollRequest(kRelay);
    EXPECT_EQ(kindOf([&] { f.receiver.processPollResponse(f.directory.handle(again), againContext); }),
              ErrorKind::Protocol);
}

TEST(PayjoinPsbt, RoundTripsAndRefusesMalformedBytes) {
    const Psbt p = payjoin_test::original();
    const Psbt back = Psbt::parse(p.serialize());
    EXPECT_EQ(back.serialize(), p.serialize());
    EXPECT_EQ(back.fee(), 1000u);
    EXPECT_EQ(base64Decode(base64Encode(qvcommon::view("ab"))), qvcommon::toBytes("ab"));
    Bytes truncated = p.serialize();
    truncated.pop_back();
    EXPECT_EQ(kindOf([&] { Psbt::parse(truncated); }), ErrorKind::Deserialization);
    EXPECT_EQ(kindOf([] { Psbt::fromBase64("cHNidP8="); }), ErrorKind::Deserialization);
}

} // namespace
