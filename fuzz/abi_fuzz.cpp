// Contract answers are hostile: decoding them by common result types raises only AbiError, and what
// decodes encodes back to a prefix-compatible form that decodes to the same values.

#include "qvcommon/abi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvcommon::abi;
    static const std::vector<std::vector<Type>> shapes = {
        Type::parseList("(uint256)"),
        Type::parseList("(string)"),
        Type::parseList("(bytes,bool,int24)"),
        Type::parseList("(address,uint256[],bytes32)"),
        Type::parseList("((address,uint256,bytes)[],string[])"),
        Type::parseList("(uint256[][2],(string,uint8)[])"),
        // The omnichain token calls: send's and quoteSend's arguments, and the fee pair answered.
        Type::parseList("((uint32,bytes32,uint256,uint256,bytes,bytes,bytes),(uint256,uint256),address)"),
        Type::parseList("((uint32,bytes32,uint256,uint256,bytes,bytes,bytes),bool)"),
        Type::parseList("((uint256,uint256))"),
        // The savings contracts: an account's savings, interest and rate answered, the gateway's calls.
        Type::parseList("(uint192,uint64)"),
        Type::parseList("(uint192)"),
        Type::parseList("(uint24)"),
        Type::parseList("(address,uint192,bytes32)"),
    };
    qvcommon::ByteView input(data, size);
    for (const auto& types : shapes) {
        try {
            auto values = decode(types, input);
            auto again = decode(types, encode(types, values));
            if (encode(types, again) != encode(types, values))
                std::abort();
        } catch (const AbiError&) {
        }
    }
    return 0;
}
