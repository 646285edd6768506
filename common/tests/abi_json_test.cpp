// Contract interfaces in ABI JSON: signatures of nested tuples, lookup of the first function of a name,
// and hostile texts refused as AbiError.

#include "qvcommon/abi_json.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

namespace qvcommon::abi {
namespace {

TEST(AbiJson, TuplesBecomeCanonicalSignaturesAndTheFirstFunctionOfANameWins) {
    const ContractAbi contract = ContractAbi::parse(R"([
        {"type":"event","name":"f","inputs":[]},
        {"type":"function","name":"f","stateMutability":"view",
         "inputs":[{"name":"o","type":"tuple[]","components":[
             {"name":"maker","type":"address"},
             {"name":"inner","type":"tuple","components":[{"name":"a","type":"uint64"},{"name":"b","type":"bytes32"}]}]},
             {"name":"","type":"uint"}],
         "outputs":[{"name":"x","type":"bool"}]},
        {"type":"function","name":"f","inputs":[]}])");
    ASSERT_EQ(contract.entries().size(), 3u);
    const Entry* f = contract.function("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->signature(), "f((address,(uint64,bytes32))[],uint256)");
    EXPECT_EQ(f->inputs[0].components[1].components[0].name, "a");
    EXPECT_EQ(toHex(f->selector()), toHex(selector("f((address,(uint64,bytes32))[],uint256)")));
    EXPECT_EQ(contract.function("g"), nullptr);
    EXPECT_THROW(f->encodeCall({}), AbiError);
    EXPECT_TRUE(f->decodeOutputs(encode({Type::parse("bool")}, {Value::boolean(true)}))[0].asBool());
}

TEST(AbiJson, HostileTextsAreRefused) {
    std::string deep = R"([{"type":"function","name":"f","inputs":[)";
    std::string close;
    for (int i = 0; i < 40; ++i) {
        deep += R"({"type":"tuple","components":[)";
        close += "]}";
    }
    deep += R"({"type":"uint8"})" + close + "]}]";
    for (const std::string& text : std::vector<std::string>{
             "", "{}", "[1]", "[{\"type\":5}]", R"([{"type":"function","inputs":[{"type":"uint7"}]}])",
             R"([{"type":"function","inputs":{}}])",
             R"([{"type":"function","inputs":[{"type":"tuple","components":5}]}])", "[{\"type\":\"function\"",
             deep})
        EXPECT_THROW(ContractAbi::parse(text), AbiError) << text.substr(0, 60);
}

} // namespace
} // namespace qvcommon::abi
