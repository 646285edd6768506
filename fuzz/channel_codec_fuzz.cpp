// Channel messages as they arrive from the other side: only CodecError may come out.

#include "channels/codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        qv::channels::decodeValue(bytes);
    } catch (const qv::channels::CodecError&) {
    }
    try {
        qv::channels::decodeMethodCall(bytes);
    } catch (const qv::channels::CodecError&) {
    }
    try {
        qv::channels::decodeEnvelope(bytes);
    } catch (const qv::channels::CodecError&) {
    }
    return 0;
}
