// Tree states from a server and witnesses from the engine database: only the readers' own errors may come
// out; a frontier that reads gives an edge of the same size, and a witness that decodes encodes back to the
// bytes it was read from. The first input byte picks the reader.

#include "zcash_trees/legacy.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/witnesses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zcash_trees::ruze;
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    if (data[0] & 1) {
        const auto w = Witness::decode(input);
        if (!w)
            return 0;
        const auto bytes = w->encode();
        if (bytes.size() > input.size() || !std::equal(bytes.begin(), bytes.end(), input.begin()))
            std::abort();
    } else {
        const auto f = legacy::CommitmentTreeFrontier::read(input);
        if (!f)
            return 0;
        static const OrchardHasher hasher;
        if (f->to_edge(hasher).size() != f->size())
            std::abort();
    }
    return 0;
}
