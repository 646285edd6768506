#include "qvur/bytewords.h"

#include "qvur/crc32.h"

#include <array>
#include <optional>

namespace qvcommon::ur {
// Generated at build time from the committed, digest-checked standard list.
extern const std::array<std::string_view, 256> bytewordsList;
} // namespace qvcommon::ur

namespace qvcommon::ur::bytewords {

namespace {

// (first letter, last letter) of a minimal word -> byte.
const std::array<std::optional<std::uint8_t>, 26 * 26>& decodingTable() {
    static const auto table = [] {
        std::array<std::optional<std::uint8_t>, 26 * 26> t{};
        for (std::size_t i = 0; i < bytewordsList.size(); ++i) {
            const std::string_view w = bytewordsList[i];
            t[static_cast<std::size_t>((w.front() - 'a') * 26 + (w.back() - 'a'))] =
                static_cast<std::uint8_t>(i);
        }
        return t;
    }();
    return table;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view word(std::uint8_t byte) {
    return bytewordsList[byte];
}

std::string getMinimalWord(std::uint8_t byte) {
    const std::string_view w = word(byte);
    return {w.front(), w.back()};
}

Bytes addCrc(ByteView bytes) {
    Bytes out(bytes.begin(), bytes.end());
    const auto crc = crc32n(bytes);
    out.insert(out.end(), crc.begin(), crc.end());
    return out;
}

std::string encodeMinimal(ByteView bytes) {
    const Bytes withCrc = addCrc(bytes);
    std::string out;
    out.reserve(withCrc.size() * 2);
    for (const std::uint8_t b : withCrc)
        out += getMinimalWord(b);
    return out;
}

std::uint8_t decodeWord(std::string_view minimalWord) {
    if (minimalWord.size() != 2)
        throw BytewordsError();
    const char a = lower(minimalWord[0]);
    const char b = lower(minimalWord[1]);
    if (a < 'a' || a > 'z' || b < 'a' || b > 'z')
        throw BytewordsError();
    const auto& cell = decodingTable()[static_cast<std::size_t>((a - 'a') * 26 + (b - 'a'))];
    if (!cell)
        throw BytewordsError();
    return *cell;
}

Bytes decode(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() / 2 + 1);
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(decodeWord(text.substr(i, 2)));
    if (bytes.size() < 5)
        throw BytewordsError();
    const std::size_t bodyLength = bytes.size() - 4;
    const auto crc = crc32n(ByteView(bytes).first(bodyLength));
    if (!std::equal(crc.begin(), crc.end(), bytes.begin() + static_cast<std::ptrdiff_t>(bodyLength)))
        throw BytewordsError();
    bytes.resize(bodyLength);
    return bytes;
}

} // namespace qvcommon::ur::bytewords
