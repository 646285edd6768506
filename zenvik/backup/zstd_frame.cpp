#include "backup/zstd_frame.h"

#include "bridge/dispatch.h"

#include <zstd.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zenvik::io {

namespace {

[[noreturn]] void zstd_failure(const char* step, std::size_t code) {
    throw bridge::EngineError(std::string(step) + ": " + ZSTD_getErrorName(code));
}

void check(const char* step, std::size_t code) {
    if (ZSTD_isError(code))
        zstd_failure(step, code);
}

} // namespace

std::vector<std::uint8_t> compress_frame(std::string_view text, int level) {
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> ctx(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    if (!ctx)
        throw bridge::EngineError("zstd: cannot create a compression context");
    check("zstd compression level", ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, level));
    check("zstd checksum", ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1));
    std::vector<std::uint8_t> out(ZSTD_compressBound(text.size()));
    const std::size_t n = ZSTD_compress2(ctx.get(), out.data(), out.size(), text.data(), text.size());
    check("zstd compression", n);
    out.resize(n);
    return out;
}

qvcommon::SecureString decompress_stream(std::span<const std::uint8_t> data, std::size_t limit) {
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!ctx)
        throw bridge::EngineError("zstd: cannot create a decompression context");
    qvcommon::SecureString text;
    std::vector<char, qvcommon::WipingAllocator<char>> chunk(ZSTD_DStreamOutSize());
    // The size the first frame declares spares growing (and wiping) the text step by step; it is only a
    // hint, so a false one is capped by the limit.
    const unsigned long long declared = ZSTD_getFrameContentSize(data.data(), data.size());
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR)
        text.reserve(static_cast<std::size_t>(std::min<unsigned long long>(declared, limit)));
    const auto take = [&](std::size_t n) {
        if (n > limit - text.size())
            throw bridge::EngineError("zstd decompression: the text is longer than " + std::to_string(limit) +
                                      " bytes");
        text.append(chunk.data(), n);
    };
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    std::size_t pending = 1; // nothing read yet: an empty input is no frame
    while (in.pos < in.size) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        pending = ZSTD_decompressStream(ctx.get(), &out, &in);
        check("zstd decompression", pending);
        take(out.pos);
    }
    // The last frame may still hold output the decoder could not hand over yet.
    while (pending != 0) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        pending = ZSTD_decompressStream(ctx.get(), &out, &in);
        check("zstd decompression", pending);
        take(out.pos);
        if (out.pos == 0 && pending != 0)
            throw bridge::EngineError("zstd decompression: the data ends inside a frame");
    }
    return text;
}

} // namespace zenvik::io
