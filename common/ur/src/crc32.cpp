#include "qvur/crc32.h"

namespace qvcommon::ur {

namespace {

const std::array<std::uint32_t, 256>& table() {
    static const std::array<std::uint32_t, 256> t = [] {
        std::array<std::uint32_t, 256> out{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            out[i] = c;
        }
        return out;
    }();
    return t;
}

} // namespace

std::uint32_t crc32(ByteView data) {
    const auto& t = table();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : data)
        crc = (crc >> 8) ^ t[(crc ^ b) & 0xFF];
    return ~crc;
}

std::array<std::uint8_t, 4> crc32n(ByteView data) {
    const std::uint32_t c = crc32(data);
    return {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
            static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

} // namespace qvcommon::ur
