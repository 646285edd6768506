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
