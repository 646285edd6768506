// Box files and stored values as a damaged disk may leave them. Opening a box either replays it (a
// cut-short last record dropped) or fails with a BoxError; every value read back decodes, or fails
// with the codec's own errors. The first input byte picks the form: the rest as a whole plain or
// encrypted box file, or as the records of a plain box whose header and record checksums the harness
// makes right, so that the fuzzer reaches the replay of the records themselves.

#include "boxstore/box.h"

#include <qvcommon/hash.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A type whose values are two texts, so that object records reach an adapter.
struct Pair {
    std::string first, second;
};
class PairAdapter : public qvbox::Adapter<Pair> {
public:
    std::uint32_t typeId() const override { return 7; }
    Pair read(qvbox::BinaryReader& r) const override {
        const auto fields = qvbox::readFields(r);
        const auto first = fields.find(0), second = fields.find(1);
        if (first == fields.end() || second == fields.end())
            throw qvbox::FormatError("a pair needs both fields");
        return Pair{first->second.toText(), second->second.toText()};
    }
    void write(qvbox::BinaryWriter& w, const Pair& p) const override {
        qvbox::writeFields(w, {{0, p.first}, {1, p.second}});
    }
};

const fs::path& workDirectory() {
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "qvbox-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

void readValue(const qvbox::Value& value) {
    (void)value.kind();
}

void appendChecksum(qvcommon::Bytes& out, std::size_t from) {
    const qvcommon::Bytes sum = qvcommon::blake2b(qvcommon::ByteView(out).subspan(from), 16);
    out.insert(out.end(), sum.begin(), sum.end());
}

// A plain box header, then one record per chunk: a length byte, then that many payload bytes (the
// last chunk may be cut short, as a crash leaves it).
qvcommon::Bytes checkedBox(qvcommon::ByteView input) {
    qvcommon::Bytes out{'Q', 'V', 'B', 'X', 1, 0, 0, 0};
    appendChecksum(out, 0);
    std::size_t at = 0;
    while (at < input.size()) {
        const std::size_t length = std::min<std::size_t>(input[at++], input.size() - at);
        const std::size_t start = out.size();
        out.push_back(0xF5);
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(length >> (8 * i)));
        out.insert(out.end(), input.begin() + std::ptrdiff_t(at),
                   input.begin() + std::ptrdiff_t(at + length));
        appendChecksum(out, start);
        at += length;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int form = data[0] % 3;
    const bool encrypted = form == 1;
    const qvcommon::ByteView content(data + 1, size - 1);
    const qvcommon::Bytes file =
        form == 2 ? checkedBox(content) : qvcommon::Bytes(content.begin(), content.end());

    // The value codec alone, as record readers meet it.
    static const auto registry = [] {
        auto r = std::make_shared<qvbox::TypeRegistry>();
        r->registerAdapter(std::make_shared<PairAdapter>());
        return r;
    }();
    try {
        const qvbox::Value value = qvbox::decodeValue(content, registry.get());
        // What decodes encodes, and its encoding is stable from then on.
        const qvbox::Bytes once = qvbox::encodeValue(value, registry.get());
        if (qvbox::encodeValue(qvbox::decodeValue(once, registry.get()), registry.get()) != once)
            std::abort();
    } catch (const qvbox::BoxError&) {
    } catch (const qvbox::RangeError&) {
    }

    {
        std::ofstream out(workDirectory() / "f.box", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    qvbox::BoxStore store(workDirectory());
    store.registerAdapter(std::make_shared<PairAdapter>());
    try {
        auto box =
            store.openBox("f", encrypted ? std::optional(qvcommon::SecureBytes(32, 0x42)) : std::nullopt);
        for (const qvbox::Key& key : box->keys()) {
            try {
                if (const auto value = box->get(key))
                    readValue(*value);
            } catch (const qvbox::BoxError&) {
            } catch (const qvbox::RangeError&) {
            }
        }
        // A box that opened takes a new change and reads it back.
        box->put(std::string("fuzz"), qvbox::Value(std::int64_t(1)));
        if (!box->containsKey(std::string("fuzz")))
            std::abort();
    } catch (const qvbox::BoxError&) {
    }
    store.deleteBoxFromDisk("f");
    return 0;
}
