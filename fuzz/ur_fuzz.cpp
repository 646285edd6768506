// URDecoder.receivePart on scanned texts. The first byte picks the form: raw texts (one per line),
// or CBOR part records that are wrapped in valid bytewords here, so the fuzzer reaches the fountain
// decoder without having to forge CRC-32s.
#include "qvur/bytewords.h"
#include "qvur/cbor.h"
#include "qvur/ur.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace qvcommon;
using namespace qvcommon::ur;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    URDecoder decoder;
    const ByteView rest(data + 1, size - 1);
    if (data[0] & 1) {
        // Records separated by their own lengths: a length byte, then that many bytes.
        std::size_t pos = 0;
        while (pos < rest.size()) {
            const std::size_t length = std::min<std::size_t>(rest[pos], rest.size() - pos - 1);
            const ByteView record = rest.subspan(pos + 1, length);
            pos += 1 + length;
            std::string seq = "1-1";
            try {
                const FountainEncoderPart part = FountainEncoderPart::fromCbor(record);
                seq = std::to_string(part.seqNum) + "-" + std::to_string(part.seqLen);
            } catch (const std::exception&) {
            }
            decoder.receivePart("ur:bytes/" + seq + "/" + bytewords::encodeMinimal(record));
            decoder.estimatedPercentComplete();
        }
    } else {
        const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            decoder.receivePart(text.substr(start, end - start));
            start = end + 1;
        }
    }
    if (decoder.isSuccess())
        (void)decoder.resultMessage().cbor().size();
    return 0;
}
