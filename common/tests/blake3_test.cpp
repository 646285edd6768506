#include "qvcommon/blake3.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace qvcommon;

// The input pattern of the published BLAKE3 vectors: byte i is i mod 251.
Bytes patternInput(std::size_t len) {
    Bytes b(len);
    for (std::size_t i = 0; i < len; ++i)
        b[i] = static_cast<std::uint8_t>(i % 251);
    return b;
}

// Hex digest of `data` from Debian's b3sum, the reference this implementation is checked against.
std::string b3sum(const Bytes& data, std::size_t outLen) {
    char path[] = "/tmp/blake3-input-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    const bool written =
        data.empty() || write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
    std::string out;
    if (written) {
        const std::string cmd = "b3sum --no-names --length " + std::to_string(outLen) + " " + path;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            while (std::fgets(buf, sizeof buf, p) != nullptr)
                out += buf;
            if (pclose(p) != 0)
                out = "b3sum failed: " + out;
        }
    }
    unlink(path);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST(Blake3, EmptyInputDigest) {
    EXPECT_EQ(toHex(blake3({})), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

// Lengths around every block, chunk and tree boundary, with the default and an extended output.
TEST(Blake3, MatchesB3sumAcrossTreeShapes) {
    const std::size_t lengths[] = {0,    1,    63,   64,   65,   1023, 1024, 1025,  2048,  2049,
                                   3072, 3073, 4096, 4097, 5120, 5121, 8193, 16384, 31744, 102400};
    for (std::size_t len : lengths) {
        const Bytes input = patternInput(len);
        SCOPED_TRACE(len);
        EXPECT_EQ(toHex(blake3(input)), b3sum(input, 32));
        Blake3 h;
        h.update(input);
        EXPECT_EQ(toHex(h.finalize(131)), b3sum(input, 131));
    }
}

// Feeding the input in uneven pieces must give the same digest as one call.
TEST(Blake3, IncrementalUpdatesMatchOneShot) {
    const Bytes input = patternInput(5000);
    Blake3 h;
    std::size_t offset = 0;
    for (std::size_t step : {1u, 63u, 64u, 960u, 1u, 1024u, 2000u}) {
        const std::size_t take = std::min(step, input.size() - offset);
        h.update(ByteView(input).subspan(offset, take));
        offset += take;
    }
    h.update(ByteView(input).subspan(offset));
    EXPECT_EQ(toHex(h.finalize()), toHex(blake3(input)));
}

} // namespace
