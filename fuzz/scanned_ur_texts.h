#pragma once
// Scanned UR texts from fuzzer bytes. The first byte picks the form: raw texts (one per line), or
// CBOR part records (a length byte, then the record) wrapped in valid bytewords under the given type,
// so the fuzzer reaches the fountain decoder without having to forge CRC-32s.

#include "qvur/bytewords.h"
#include "qvur/fountain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> scannedUrTexts(const std::uint8_t* data, std::size_t size,
                                               std::string_view type) {
    using namespace qvcommon;
    std::vector<std::string> texts;
    if (size == 0)
        return texts;
    const ByteView rest(data + 1, size - 1);
    if (data[0] & 1) {
        std::size_t pos = 0;
        while (pos < rest.size()) {
            const std::size_t length = std::min<std::size_t>(rest[pos], rest.size() - pos - 1);
            const ByteView record = rest.subspan(pos + 1, length);
            pos += 1 + length;
            std::string seq = "1-1";
            try {
                const ur::FountainEncoderPart part = ur::FountainEncoderPart::fromCbor(record);
                seq = std::to_string(part.seqNum) + "-" + std::to_string(part.seqLen);
            } catch (const std::exception&) {
            }
            texts.push_back("ur:" + std::string(type) + "/" + seq + "/" +
                            ur::bytewords::encodeMinimal(record));
        }
    } else {
        const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            texts.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return texts;
}
