#pragma once
// Hashing one tree layer: pairs in parallel on the data-parallel pool up to a projective point, then every
// point normalised together with one shared inversion.

#include "hasher.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <optional>
#include <vector>

namespace zcash_trees::ruze::detail {

// point(k) gives the projective parent of pair k, or nullopt to leave it absent; encode turns the present
// points into hashes, in order.
template <class Point, class PointOf, class Encode>
std::vector<std::optional<Hash>> hash_layer(std::size_t pairs, const PointOf& point, const Encode& encode) {
    std::vector<std::optional<Point>> points(pairs);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pairs),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t k = r.begin(); k != r.end(); ++k)
                              points[k] = point(k);
                      });
    std::vector<Point> present;
    present.reserve(pairs);
    for (const auto& p : points)
        if (p)
            present.push_back(*p);
    const std::vector<Hash> hashes = encode(present);
    std::vector<std::optional<Hash>> out(pairs);
    std::size_t next = 0;
    for (std::size_t k = 0; k < pairs; ++k)
        if (points[k])
            out[k] = hashes[next++];
    return out;
}

inline std::vector<Hash> unwrap(std::vector<std::optional<Hash>>&& layer) {
    std::vector<Hash> out;
    out.reserve(layer.size());
    for (auto& h : layer)
        out.push_back(*h);
    return out;
}

} // namespace zcash_trees::ruze::detail
