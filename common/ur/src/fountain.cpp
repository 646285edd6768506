#include "qvur/fountain.h"

#include "qvur/cbor.h"
#include "qvur/crc32.h"

#include "qvcommon/hash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qvcommon::ur {

const char* toString(URErrorKind kind) {
    switch (kind) {
    case URErrorKind::InvalidScheme:
        return "InvalidScheme";
    case URErrorKind::InvalidType:
        return "InvalidType";
    case URErrorKind::InvalidPathLength:
        return "InvalidPathLength";
    case URErrorKind::InvalidSequenceComponent:
        return "InvalidSequenceComponent";
    case URErrorKind::InvalidHeader:
        return "InvalidHeader";
    case URErrorKind::InvalidChecksum:
        return "InvalidChecksum";
    }
    return "URError";
}

Xoshiro256 Xoshiro256::fromBytes(ByteView seed) {
    const Hash256 digest = sha256(seed);
    std::array<std::uint64_t, 4> s{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t n = 0; n < 8; ++n)
            s[i] = (s[i] << 8) | digest[8 * i + n];
    return Xoshiro256(s);
}

std::uint64_t Xoshiro256::next() {
    auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    const std::uint64_t result = rotl(m_s[1] * 5, 7) * 9;
    const std::uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 45);
    return result;
}

double Xoshiro256::nextDouble() {
    return static_cast<double>(next()) / 18446744073709551616.0;
}

namespace {

// dst ^= src over n bytes, eight at a time: reductions run this for every known fragment of a part.
void xorInto(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, dst + i, 8);
        std::memcpy(&b, src + i, 8);
        a ^= b;
        std::memcpy(dst + i, &a, 8);
    }
    for (; i < n; ++i)
        dst[i] ^= src[i];
}

// floor(n * fraction), kept below n: a generator output that rounds to 2^64 gives exactly 1.0.
std::size_t scaledIndex(double fraction, std::size_t n) {
    const auto i = static_cast<std::size_t>(std::floor(static_cast<double>(n) * fraction));
    return std::min(i, n - 1);
}

// The first `count` entries of the shuffle of 0..n-1: each step removes the entry at a random position
// of what remains. A Fenwick tree finds that position in log time, so a part announcing millions of
// fragments costs no quadratic work.
std::vector<std::uint32_t> shuffledPrefix(std::size_t n, std::size_t count, Xoshiro256& rng) {
    if (n <= 256) {
        // Small counts (every honest animated QR): plain removal from an array on the stack.
        std::array<std::uint32_t, 256> remaining{};
        for (std::size_t i = 0; i < n; ++i)
            remaining[i] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> out;
        out.reserve(count);
        for (std::size_t left = n; out.size() < count && left > 0; --left) {
            const std::size_t k = scaledIndex(rng.nextDouble(), left);
            out.push_back(remaining[k]);
            std::copy(remaining.begin() + static_cast<std::ptrdiff_t>(k + 1),
                      remaining.begin() + static_cast<std::ptrdiff_t>(left),
                      remaining.begin() + static_cast<std::ptrdiff_t>(k));
        }
        return out;
    }
    std::vector<std::uint32_t> tree(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += 1;
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            tree[parent] += tree[i];
    }
    std::size_t topBit = 1;
    while (topBit * 2 <= n)
        topBit *= 2;
    std::vector<std::uint32_t> out;
    out.reserve(count);
    std::size_t remaining = n;
    for (std::size_t step = 0; step < count && remaining > 0; ++step) {
        std::size_t k = scaledIndex(rng.nextDouble(), remaining); // 0-based rank among what remains
        std::size_t pos = 0;
        for (std::size_t bit = topBit; bit != 0; bit >>= 1) {
            const std::size_t next = pos + bit;
            if (next <= n && tree[next] <= k) {
                pos = next;
                k -= tree[next];
            }
        }
        out.push_back(static_cast<std::uint32_t>(pos)); // entry pos + 1 in the tree, value pos
        for (std::size_t i = pos + 1; i <= n; i += i & (~i + 1))
            tree[i] -= 1;
        --remaining;
    }
    return out;
}

// The same entries as shuffledPrefix, sorted. For small counts the k-th entry still remaining is k
// plus the taken entries at or below it, found by walking the sorted taken ones: no array of what
// remains to shift and no sort afterwards.
IndexSet sortedShuffledPrefix(std::size_t n, std::size_t count, Xoshiro256& rng) {
    if (n > 256) {
        IndexSet out = shuffledPrefix(n, count, rng);
        std::sort(out.begin(), out.end());
        return out;
    }
    IndexSet taken;
    taken.reserve(count);
    for (std::size_t left = n; taken.size() < count && left > 0; --left) {
        auto value = static_cast<std::uint32_t>(scaledIndex(rng.nextDouble(), left));
        auto at = taken.begin();
        for (; at != taken.end() && *at <= value; ++at)
            ++value;
        taken.insert(at, value);
    }
    return taken;
}

} // namespace

RandomSampler::RandomSampler(const std::vector<double>& weights) {
    const std::size_t n = weights.size();
    if (n == 0)
        throw std::invalid_argument("RandomSampler needs at least one weight");
    double total = 0;
    for (const double w : weights)
        total += w;
    std::vector<double> p(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = (weights[i] * static_cast<double>(n)) / total;
    m_probs.assign(n, 0.0);
    m_aliases.assign(n, 0);
    std::vector<std::size_t> small;
    std::vector<std::size_t> large;
    for (std::size_t i = n; i-- > 0;)
        (p[i] < 1 ? small : large).push_back(i);
    while (!small.empty() && !large.empty()) {
        const std::size_t a = small.back();
        small.pop_back();
        const std::size_t g = large.back();
        large.pop_back();
        m_probs[a] = p[a];
        m_aliases[a] = g;
        p[g] = p[g] + (p[a] - 1);
        (p[g] < 1 ? small : large).push_back(g);
    }
    for (const std::size_t i : large)
        m_probs[i] = 1;
    for (const std::size_t i : small)
        m_probs[i] = 1;
}

std::size_t RandomSampler::next(const std::function<double()>& random) const {
    const double r1 = random();
    const double r2 = random();
    const std::size_t i = scaledIndex(r1, m_probs.size());
    return r2 < m_probs[i] ? i : m_aliases[i];
}

std::array<std::uint8_t, 4> intToBytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

namespace {

RandomSampler degreeSampler(std::size_t seqLen) {
    std::vector<double> weights(seqLen);
    for (std::size_t i = 0; i < seqLen; ++i)
        weights[i] = 1.0 / static_cast<double>(i + 1);
    return RandomSampler(weights);
}

} // namespace

std::size_t chooseDegree(std::size_t seqLen, Xoshiro256& rng) {
    return degreeSampler(seqLen).next([&rng] { return rng.nextDouble(); }) + 1;
}

std::vector<std::uint32_t> shuffled(const std::vector<std::uint32_t>& items, Xoshiro256& rng) {
    std::vector<std::uint32_t> out;
    out.reserve(items.size());
    for (const std::uint32_t i : shuffledPrefix(items.size(), items.size(), rng))
        out.push_back(items[i]);
    return out;
}

IndexSet chooseFragments(std::uint32_t seqNum, std::uint32_t seqLen, std::uint32_t checksum) {
    return FragmentChooser(seqLen).choose(seqNum, checksum);
}

FragmentChooser::FragmentChooser(std::uint32_t seqLen) : m_seqLen(seqLen) {}

IndexSet FragmentChooser::choose(std::uint32_t seqNum, std::uint32_t checksum) const {
    // Parts 1..n are the plain fragments. Part 0 (only after the counter wraps) is mixed like any
    // later part rather than naming a fragment before the first.
    if (seqNum >= 1 && seqNum <= m_seqLen)
        return {seqNum - 1};
    std::array<std::uint8_t, 8> seed{};
    const auto a = intToBytes(seqNum);
    const auto b = intToBytes(checksum);
    std::copy(a.begin(), a.end(), seed.begin());
    std::copy(b.begin(), b.end(), seed.begin() + 4);
    Xoshiro256 rng = Xoshiro256::fromBytes(seed);
    if (!m_degrees)
        m_degrees = degreeSampler(m_seqLen);
    const std::size_t degree = m_degrees->next([&rng] { return rng.nextDouble(); }) + 1;
    return sortedShuffledPrefix(m_seqLen, degree, rng);
}

bool isStrictSubset(const IndexSet& a, const IndexSet& b) {
    return a.size() < b.size() && std::includes(b.begin(), b.end(), a.begin(), a.end());
}

Bytes xorWith(ByteView a, ByteView b) {
    if (b.size() < a.size())
        throw std::invalid_argument("xorWith: second operand is shorter");
    Bytes out(a.begin(), a.end());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] ^= b[i];
    return out;
}

Bytes FountainEncoderPart::cbor() const {
    CBOREncoder e;
    e.encodeArraySize(5);
    e.encodeUnsigned(seqNum);
    e.encodeUnsigned(seqLen);
    e.encodeUnsigned(messageLen);
    e.encodeUnsigned(checksum);
    e.encodeBytes(data);
    return e.getBytes();
}

namespace {

// The five fields of a part; its data is left as a view into the record.
ByteView readPart(ByteView bytes, FountainEncoderPart& part) {
    CBORDecoder d(bytes);
    if (d.decodeArraySize() != 5)
        throw URError(URErrorKind::InvalidHeader);
    auto u32 = [&d] {
        const std::uint64_t v = d.decodeUnsigned();
        if (v > 0xFFFFFFFFull)
            throw URError(URErrorKind::InvalidHeader);
        return static_cast<std::uint32_t>(v);
    };
    part.seqNum = u32();
    part.seqLen = u32();
    part.messageLen = u32();
    part.checksum = u32();
    return d.decodeBytes();
}

} // namespace

FountainEncoderPart FountainEncoderPart::fromCbor(ByteView bytes) {
    FountainEncoderPart part;
    const ByteView data = readPart(bytes, part);
    part.data.assign(data.begin(), data.end());
    return part;
}

FountainEncoderPart FountainEncoderPart::fromCbor(Bytes&& bytes) {
    FountainEncoderPart part;
    const ByteView data = readPart(bytes, part);
    const auto offset = static_cast<std::size_t>(data.data() - bytes.data());
    if (offset + data.size() != bytes.size()) {
        part.data.assign(data.begin(), data.end());
        return part;
    }
    // The data closes the record (as it always does): its buffer is kept, without the header.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    part.data = std::move(bytes);
    return part;
}

std::size_t FountainEncoder::fragmentLength(std::size_t messageLength, std::size_t maxFragmentLength,
                                            std::size_t minFragmentLength) {
    const std::size_t maxFragmentCount = messageLength / minFragmentLength;
    std::size_t length = messageLength;
    for (std::size_t count = 1; count <= maxFragmentCount; ++count) {
        length = (messageLength + count - 1) / count;
        if (length <= maxFragmentLength)
            break;
    }
    return length;
}

std::vector<Bytes> FountainEncoder::partitionMessage(ByteView message, std::size_t fragmentLength) {
    std::vector<Bytes> fragments;
    for (std::size_t off = 0; off < message.size(); off += fragmentLength) {
        Bytes f(fragmentLength, 0);
        const std::size_t n = std::min(fragmentLength, message.size() - off);
        std::copy_n(message.begin() + static_cast<std::ptrdiff_t>(off), n, f.begin());
        fragments.push_back(std::move(f));
    }
    return fragments;
}

FountainEncoder::FountainEncoder(ByteView message, std::size_t maxFragmentLength, std::uint32_t firstSeqNum)
    : m_messageLength(static_cast<std::uint32_t>(message.size())), m_checksum(crc32(message)),
      m_seqNum(firstSeqNum), m_chooser(0) {
    if (message.empty())
        throw std::invalid_argument("FountainEncoder: the message is empty");
    if (message.size() > 0xFFFFFFFFull)
        throw std::invalid_argument("FountainEncoder: the message is too long");
    m_fragments = partitionMessage(message, fragmentLength(message.size(), maxFragmentLength));
    m_chooser = FragmentChooser(static_cast<std::uint32_t>(m_fragments.size()));
}

Bytes FountainEncoder::mix(const IndexSet& indexes) const {
    Bytes out(m_fragments.front().size(), 0);
    for (const std::uint32_t i : indexes)
        xorInto(out.data(), m_fragments[i].data(), out.size());
    return out;
}

FountainEncoderPart FountainEncoder::nextPart() {
    m_seqNum = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_seqNum) + 1) % 0xFFFFFFFFull);
    const auto n = static_cast<std::uint32_t>(m_fragments.size());
    return {m_seqNum, n, m_messageLength, m_checksum, mix(m_chooser.choose(m_seqNum, m_checksum))};
}

double FountainDecoder::estimatedPercentComplete() const {
    if (hasResult())
        return 1;
    if (!m_expectedCount)
        return 0;
    const double estimated =
        static_cast<double>(m_processedPartsCount) / (static_cast<double>(*m_expectedCount) * 1.75);
    return std::clamp(estimated, 0.0, 0.99);
}

bool FountainDecoder::validatePart(const FountainEncoderPart& part) {
    if (!m_expectedCount) {
        // The announced shape sizes everything below (index sets, degree weights), so it must be the
        // one the data can have: a forged "1-4000000000" part is refused before anything is allocated.
        const std::size_t fragmentLength = part.data.size();
        if (fragmentLength == 0 || part.messageLen == 0 || part.messageLen > kMaxMessageLength)
            return false;
        const std::uint64_t fragments =
            (std::uint64_t{part.messageLen} + fragmentLength - 1) / fragmentLength;
        if (part.seqLen != fragments)
            return false;
        m_expectedCount = part.seqLen;
        m_expectedMessageLength = part.messageLen;
        m_expectedChecksum = part.checksum;
        m_expectedFragmentLength = fragmentLength;
        m_chooser.emplace(part.seqLen);
        return true;
    }
    return part.seqLen == *m_expectedCount && part.messageLen == m_expectedMessageLength &&
           part.checksum == m_expectedChecksum && part.data.size() == m_expectedFragmentLength;
}

bool FountainDecoder::receivePart(FountainEncoderPart encoderPart) {
    if (hasResult() || !validatePart(encoderPart))
        return false;
    Part part{m_chooser->choose(encoderPart.seqNum, encoderPart.checksum), std::move(encoderPart.data)};
    m_lastPartIndexes = part.indexes;
    m_queue.push_back(std::move(part));
    while (!hasResult() && !m_queue.empty()) {
        Part next = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        if (next.isSimple())
            processSimplePart(std::move(next));
        else
            processMixedPart(std::move(next));
    }
    ++m_processedPartsCount;
    return true;
}

void FountainDecoder::processSimplePart(Part part) {
    const std::uint32_t index = part.index();
    if (!m_known.empty() && m_known[index])
        return;
    const auto at = std::lower_bound(m_received.begin(), m_received.end(), index);
    m_received.insert(at, index);
    if (m_fragments.empty()) {
        // Sized by the checked shape: at most the message and one fragment of padding.
        m_fragments.assign(*m_expectedCount * m_expectedFragmentLength, 0);
        m_known.assign(*m_expectedCount, false);
    }
    std::copy(part.data.begin(), part.data.end(), fragment(index));
    m_known[index] = true;
    if (m_received.size() == *m_expectedCount) {
        Bytes message(m_fragments.begin(), m_fragments.begin() + m_expectedMessageLength);
        if (crc32(message) == m_expectedChecksum)
            m_result = std::move(message);
        else
            m_result = URErrorKind::InvalidChecksum;
        return;
    }
    reduceBy(part);
}

namespace {

// a := a reduced by b, without copying when b does not divide it.
void reduceInPlace(FountainDecoder::Part& a, const FountainDecoder::Part& b) {
    if (b.indexes.size() == 1) {
        // The common case, a known fragment: a lookup instead of a set comparison.
        const auto at = std::lower_bound(a.indexes.begin(), a.indexes.end(), b.indexes.front());
        if (a.indexes.size() < 2 || at == a.indexes.end() || *at != b.indexes.front())
            return;
        a.indexes.erase(at);
        xorInto(a.data.data(), b.data.data(), a.data.size());
        return;
    }
    if (!isStrictSubset(b.indexes, a.indexes))
        return;
    IndexSet rest;
    rest.reserve(a.indexes.size() - b.indexes.size());
    std::set_difference(a.indexes.begin(), a.indexes.end(), b.indexes.begin(), b.indexes.end(),
                        std::back_inserter(rest));
    a.indexes = std::move(rest);
    xorInto(a.data.data(), b.data.data(), a.data.size());
}

// Stores under the part's index set, keeping the first position of a set already present.
void putMixed(std::vector<FountainDecoder::Part>& map, FountainDecoder::Part part) {
    for (auto& stored : map) {
        if (stored.indexes == part.indexes) {
            stored = std::move(part);
            return;
        }
    }
    map.push_back(std::move(part));
}

} // namespace

void FountainDecoder::processMixedPart(Part part) {
    for (const Part& stored : m_mixed)
        if (stored.indexes == part.indexes)
            return;
    Part reduced = std::move(part);
    // Reducing by each known fragment {i} takes i out while more than one index is left.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < reduced.indexes.size(); ++k) {
        const std::uint32_t i = reduced.indexes[k];
        const std::size_t left = reduced.indexes.size() - (k - kept);
        if (left > 1 && !m_known.empty() && m_known[i])
            xorInto(reduced.data.data(), fragment(i), reduced.data.size());
        else
            reduced.indexes[kept++] = i;
    }
    reduced.indexes.resize(kept);
    for (const Part& mixed : m_mixed)
        reduceInPlace(reduced, mixed);
    if (reduced.isSimple()) {
        m_queue.push_back(std::move(reduced));
        return;
    }
    reduceBy(reduced);
    putMixed(m_mixed, std::move(reduced));
}

void FountainDecoder::reduceBy(const Part& part) {
    // Compacted in place. Stored sets are distinct and each reduced one lost the same indexes, so a
    // reduced set can only come to equal one this part left alone: the search for an equal set is
    // needed only once something was reduced.
    std::size_t kept = 0;
    bool anyReduced = false;
    for (std::size_t k = 0; k < m_mixed.size(); ++k) {
        Part& mixed = m_mixed[k];
        const std::size_t before = mixed.indexes.size();
        reduceInPlace(mixed, part);
        if (mixed.isSimple()) {
            m_queue.push_back(std::move(mixed));
            continue;
        }
        anyReduced = anyReduced || mixed.indexes.size() != before;
        if (anyReduced) {
            const auto end = m_mixed.begin() + static_cast<std::ptrdiff_t>(kept);
            const auto same =
                std::find_if(m_mixed.begin(), end, [&](const Part& p) { return p.indexes == mixed.indexes; });
            if (same != end) {
                *same = std::move(mixed);
                continue;
            }
        }
        if (kept != k)
            m_mixed[kept] = std::move(mixed);
        ++kept;
    }
    m_mixed.erase(m_mixed.begin() + static_cast<std::ptrdiff_t>(kept), m_mixed.end());
}

FountainDecoder::Part FountainDecoder::reducePartByPart(const Part& a, const Part& b) {
    Part out = a;
    reduceInPlace(out, b);
    return out;
}

} // namespace qvcommon::ur
