// The two C exports against every published receiving case, compared as JSON objects, and the
// results of bad input: "{}" for a transaction to skip, null for a call that cannot be answered.
#include "spekra.h"
#include "vectors/bip352_receiving_cases.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace qvcommon;

// The records of one call, built from hex the way a caller lays them out.
struct Call {
    Bytes scan, spend, tweak;
    std::vector<Bytes> keys;
    std::vector<OutputData> outputs;
    std::vector<OutputData*> outputPointers;
    std::vector<std::uint32_t> labels;
    ReceiverData receiver{};
    ParamData params{};

    explicit Call(const Bip352ReceivingCase& c)
        : scan(fromHex(c.scanKey)), spend(secp256k1::publicKeyFromPrivate(fromHex(c.spendKey))),
          // Inputs summing to infinity have no tweak; the bytes that stand in for it are no point.
          tweak(std::string_view(c.tweak).empty() ? Bytes(33, 0) : fromHex(c.tweak)), labels(c.labels) {
        for (const char* h : c.outputs)
            keys.push_back(fromHex(h));
        for (auto& k : keys)
            outputs.push_back(OutputData{k.data(), 0});
        for (auto& o : outputs)
            outputPointers.push_back(&o);
        receiver = ReceiverData{scan.data(), spend.data(), 0, labels.data(), labels.size()};
        params = ParamData{outputPointers.data(), outputPointers.size(), tweak.data(), &receiver};
    }

    // The result text parsed, or nothing for a null result; released either way.
    std::optional<nlohmann::json> run() const {
        std::unique_ptr<char, decltype(&free_pointer)> text(api_scan_outputs(&params), &free_pointer);
        if (!text)
            return std::nullopt;
        return nlohmann::json::parse(text.get());
    }
};

std::size_t countFound(const nlohmann::json& result) {
    std::size_t n = 0;
    for (const auto& group : result)
        n += group.size();
    return n;
}

TEST(SpekraExport, EveryPublishedReceivingCase) {
    for (const auto& c : bip352ReceivingCases()) {
        SCOPED_TRACE(c.comment);
        const auto result = Call(c).run();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->is_object());
        EXPECT_EQ(countFound(*result), c.expectedCount);
        if (c.expectedJson != nullptr) {
            EXPECT_EQ(*result, nlohmann::json::parse(c.expectedJson));
        }
    }
}

const Bip352ReceivingCase& labelledCase() {
    for (const auto& c : bip352ReceivingCases())
        if (c.labels.size() == 2 && c.expectedCount == 4)
            return c;
    throw std::logic_error("no case with two labels and four outputs");
}

TEST(SpekraExport, NoOutputsAndBadCandidates) {
    Call none(labelledCase());
    none.params.outputs = nullptr;
    none.params.n_outputs = 0;
    EXPECT_EQ(none.run(), nlohmann::json::object());

    // A missing record, a missing key and an x coordinate off the curve are skipped; the real
    // outputs are still found.
    Call call(labelledCase());
    const Bytes offCurve(32, 0xff);
    OutputData bad{offCurve.data(), 0}, missing{nullptr, 0};
    call.outputPointers.insert(call.outputPointers.begin(), {nullptr, &bad, &missing});
    call.params.outputs = call.outputPointers.data();
    call.params.n_outputs = call.outputPointers.size();
    EXPECT_EQ(call.run(), nlohmann::json::parse(labelledCase().expectedJson));
}

TEST(SpekraExport, ATweakThatIsNoPointSkipsTheTransaction) {
    Call call(labelledCase());
    call.tweak[0] = 0x04; // not a compressed prefix
    EXPECT_EQ(call.run(), nlohmann::json::object());
    call.tweak.assign(33, 0xff);
    EXPECT_EQ(call.run(), nlohmann::json::object());
}

TEST(SpekraExport, MissingOrInvalidReceiverGivesNull) {
    EXPECT_EQ(api_scan_outputs(nullptr), nullptr);
    const auto nullWhen = [](auto mutate) {
        Call call(labelledCase());
        mutate(call);
        return !call.run().has_value();
    };
    EXPECT_TRUE(nullWhen([](Call& c) { c.params.receiver = nullptr; }));
    EXPECT_TRUE(nullWhen([](Call& c) { c.params.tweak = nullptr; }));
    EXPECT_TRUE(nullWhen([](Call& c) { c.params.outputs = nullptr; }));
    EXPECT_TRUE(nullWhen([](Call& c) { c.receiver.b_scan = nullptr; }));
    EXPECT_TRUE(nullWhen([](Call& c) { c.receiver.b_spend = nullptr; }));
    EXPECT_TRUE(nullWhen([](Call& c) { c.receiver.labels = nullptr; }));
    EXPECT_TRUE(nullWhen([](Call& c) { c.scan.assign(32, 0); }));    // zero is no secret key
    EXPECT_TRUE(nullWhen([](Call& c) { c.scan.assign(32, 0xff); })); // above the group order
    EXPECT_TRUE(nullWhen([](Call& c) { c.spend[0] = 0x04; }));
    free_pointer(nullptr);
}

TEST(SpekraExport, ConcurrentCallsAgree) {
    const auto& c = labelledCase();
    const auto expected = nlohmann::json::parse(c.expectedJson);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            const Call call(c);
            for (int i = 0; i < 20; ++i)
                if (call.run() != expected)
                    ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

namespace {

// Successive calls on one thread with the same keys but other labels must not see the earlier ones.
TEST(SpekraExport, ALaterCallSeesOnlyItsOwnLabels) {
    const auto& c = labelledCase();
    const auto expected = nlohmann::json::parse(c.expectedJson);
    Call call(c);
    EXPECT_EQ(call.run(), expected);
    call.receiver.labels_len = 0;
    const auto withoutLabels = call.run();
    ASSERT_TRUE(withoutLabels.has_value());
    for (const auto& [group, outputs] : withoutLabels->items())
        EXPECT_EQ(group, "None");
    call.receiver.labels_len = c.labels.size();
    EXPECT_EQ(call.run(), expected);
}

} // namespace
