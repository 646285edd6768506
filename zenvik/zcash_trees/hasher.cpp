#include "hasher.h"

#include <stdexcept>

namespace zcash_trees::ruze {

void check_level(std::uint8_t level) {
    if (level >= kTreeDepth)
        throw std::invalid_argument("a tree level is 0 to 31");
}

void check_layer_arguments(std::uint8_t level, std::size_t layer_size, std::size_t pairs) {
    check_level(level);
    if (pairs > layer_size / 2)
        throw std::invalid_argument("a layer holds fewer nodes than twice the pairs asked for");
}

} // namespace zcash_trees::ruze
