// URDecoder.receivePart on scanned texts (raw, or part records wrapped in valid bytewords).
#include "scanned_ur_texts.h"

#include "qvur/ur.h"

using namespace qvcommon::ur;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    URDecoder decoder;
    for (const auto& text : scannedUrTexts(data, size, "bytes")) {
        decoder.receivePart(text);
        decoder.estimatedPercentComplete();
    }
    if (decoder.isSuccess())
        (void)decoder.resultMessage().cbor().size();
    return 0;
}
