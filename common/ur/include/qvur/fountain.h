#pragma once
// The rateless fountain code under multi-part URs. The fragment choice (seeding, xoshiro256**, the
// alias sampler, the shuffle) must match other implementations bit for bit.

#include "qvur/errors.h"

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace qvcommon::ur {

class Xoshiro256 {
public:
    explicit Xoshiro256(const std::array<std::uint64_t, 4>& state) : m_s(state) {}
    // State from the SHA-256 of the seed, read as four big-endian words.
    static Xoshiro256 fromBytes(ByteView seed);
    std::uint64_t next();
    double nextDouble();

private:
    std::array<std::uint64_t, 4> m_s;
};

// Vose's alias method; the order of the floating-point operations is part of the contract.
class RandomSampler {
public:
    explicit RandomSampler(const std::vector<double>& weights);
    std::size_t next(const std::function<double()>& random) const;

private:
    std::vector<double> m_probs;
    std::vector<std::size_t> m_aliases;
};

// A set of fragment indexes, kept sorted so that equal sets compare equal.
using IndexSet = std::vector<std::uint32_t>;

std::array<std::uint8_t, 4> intToBytes(std::uint32_t value);
std::size_t chooseDegree(std::size_t seqLen, Xoshiro256& rng);
std::vector<std::uint32_t> shuffled(const std::vector<std::uint32_t>& items, Xoshiro256& rng);
IndexSet chooseFragments(std::uint32_t seqNum, std::uint32_t seqLen, std::uint32_t checksum);

// The same choice with the degree sampler of one fragment count built once: it depends on the count
// alone, and a decoder or encoder asks for many parts of the same count.
class FragmentChooser {
public:
    explicit FragmentChooser(std::uint32_t seqLen);
    IndexSet choose(std::uint32_t seqNum, std::uint32_t checksum) const;

private:
    std::uint32_t m_seqLen;
    mutable std::optional<RandomSampler> m_degrees; // built at the first mixed part
};
bool isStrictSubset(const IndexSet& a, const IndexSet& b);
Bytes xorWith(ByteView a, ByteView b);

struct FountainEncoderPart {
    std::uint32_t seqNum = 0;
    std::uint32_t seqLen = 0;
    std::uint32_t messageLen = 0;
    std::uint32_t checksum = 0;
    Bytes data;

    Bytes cbor() const;
    // Throws URError(InvalidHeader) for another array length or a number out of its range, and
    // CborError for malformed records.
    static FountainEncoderPart fromCbor(ByteView bytes);
    static FountainEncoderPart fromCbor(Bytes&& bytes); // takes over the record's buffer for the data
    bool operator==(const FountainEncoderPart&) const = default;
};

class FountainEncoder {
public:
    static constexpr std::size_t kMaxFragmentLength = 120;
    static constexpr std::size_t kMinFragmentLength = 10;

    // The message must not be empty. `maxFragmentLength` is fixed for the product; tests vary it.
    explicit FountainEncoder(ByteView message, std::size_t maxFragmentLength = kMaxFragmentLength,
                             std::uint32_t firstSeqNum = 0);

    static std::size_t fragmentLength(std::size_t messageLength, std::size_t maxFragmentLength,
                                      std::size_t minFragmentLength = kMinFragmentLength);
    static std::vector<Bytes> partitionMessage(ByteView message, std::size_t fragmentLength);

    FountainEncoderPart nextPart();
    bool isComplete() const { return m_seqNum >= m_fragments.size(); }
    bool isSinglePart() const { return m_fragments.size() == 1; }
    std::uint32_t seqNum() const { return m_seqNum; }
    std::size_t seqLen() const { return m_fragments.size(); }
    std::size_t fragmentLength() const { return m_fragments.front().size(); }

private:
    Bytes mix(const IndexSet& indexes) const;

    std::uint32_t m_messageLength;
    std::uint32_t m_checksum;
    std::vector<Bytes> m_fragments;
    std::uint32_t m_seqNum;
    FragmentChooser m_chooser;
};

class FountainDecoder {
public:
    // Longest message a part may announce; a longer one is refused before anything is allocated.
    static constexpr std::uint64_t kMaxMessageLength = 10'000'000;

    struct Part {
        IndexSet indexes;
        Bytes data;
        bool isSimple() const { return indexes.size() == 1; }
        std::uint32_t index() const { return indexes.front(); }
    };
    using Result = std::variant<std::monostate, Bytes, URErrorKind>;

    bool receivePart(FountainEncoderPart part);

    std::optional<std::size_t> expectedPartCount() const { return m_expectedCount; }
    double estimatedPercentComplete() const;
    const Result& result() const { return m_result; }
    bool hasResult() const { return !std::holds_alternative<std::monostate>(m_result); }
    const std::vector<std::uint32_t>& receivedPartIndexes() const { return m_received; }
    const std::optional<IndexSet>& lastPartIndexes() const { return m_lastPartIndexes; }
    std::size_t processedPartsCount() const { return m_processedPartsCount; }
    std::size_t mixedPartCount() const { return m_mixed.size(); }

private:
    bool validatePart(const FountainEncoderPart& part);
    void processSimplePart(Part part);
    void processMixedPart(Part part);
    void reduceBy(const Part& part);
    static Part reducePartByPart(const Part& a, const Part& b);
    std::uint8_t* fragment(std::uint32_t index) {
        return m_fragments.data() + index * m_expectedFragmentLength;
    }

    std::vector<std::uint32_t> m_received; // sorted
    std::optional<IndexSet> m_lastPartIndexes;
    std::size_t m_processedPartsCount = 0;
    Result m_result;
    std::optional<std::size_t> m_expectedCount;
    std::size_t m_expectedFragmentLength = 0;
    std::uint32_t m_expectedMessageLength = 0;
    std::uint32_t m_expectedChecksum = 0;
    std::optional<FragmentChooser> m_chooser;
    Bytes m_fragments;         // every fragment at its place in the message, sized at the first known
    std::vector<bool> m_known; // by fragment index
    std::vector<Part> m_mixed; // by index set, in insertion order
    std::vector<Part> m_queue; // first in, first out
};

} // namespace qvcommon::ur
