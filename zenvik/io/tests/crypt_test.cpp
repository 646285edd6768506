#include "io/crypt.h"

#include <gtest/gtest.h>

namespace zenvik::io {
namespace {

TEST(ExportEncryption, RoundTripsAndRefusesAnotherPassphraseOrACutFile) {
    for (std::size_t n : {std::size_t{0}, std::size_t{3000}}) {
        SCOPED_TRACE(n);
        qvcommon::Bytes data(n);
        for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
        qvcommon::Bytes file = encrypt("s3cret phrase", data);
        qvcommon::SecureBytes back = decrypt("s3cret phrase", file);
        EXPECT_EQ(qvcommon::Bytes(back.begin(), back.end()), data);
        if (n == 0) continue;
        EXPECT_THROW(decrypt("s3cret phrase ", file), CryptError);
        EXPECT_THROW(decrypt("s3cret phrase", qvcommon::ByteView(file).first(file.size() - 1)), CryptError);
    }
    try {
        decrypt("x", qvcommon::view("not an age file"));
        ADD_FAILURE() << "decrypted garbage";
    } catch (const CryptError& e) {
        EXPECT_STREQ(e.what(), "not an age v1 file");
    }
}

} // namespace
} // namespace zenvik::io
