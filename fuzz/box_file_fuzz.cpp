// Box files and stored values as a damaged disk may leave them. Opening a box either replays it (a
// cut-short last record dropped) or fails with a BoxError; every value read back decodes, or fails
// with the codec's own errors. The first input byte picks a plain or an encrypted box.

#include "boxstore/box.h"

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
        return Pair{fields.at(0).toText(), fields.at(1).toText()};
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool encrypted = data[0] & 1;
    const qvcommon::ByteView content(data + 1, size - 1);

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
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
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
