#include "qstring_printer.h"

#include "auth/totp.h"
#include "core/qova_exception.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qv {
namespace {

qvcommon::Bytes ascii(const char* text) {
    return qvcommon::Bytes(text, text + std::strlen(text));
}

QDateTime at(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// RFC 6238, Appendix B: the three seeds and the 8-digit codes of each hash at six times.
struct RfcCase {
    qint64 time;
    const char* sha1;
    const char* sha256;
    const char* sha512;
};
constexpr RfcCase kRfcCases[] = {
    {59, "94287082", "46119246", "90693936"},         {1111111109, "07081804", "68084774", "25091201"},
    {1111111111, "14050471", "67062674", "99943326"}, {1234567890, "89005924", "91819424", "93441116"},
    {2000000000, "69279037", "90698825", "38618901"}, {20000000000, "65353130", "77737706", "47863826"},
};
const char* const kSeed1 = "12345678901234567890";
const char* const kSeed256 = "12345678901234567890123456789012";
const char* const kSeed512 = "1234567890123456789012345678901234567890123456789012345678901234";

TEST(Totp, ReproducesRfc6238VectorsForEachHash) {
    for (const RfcCase& c : kRfcCases) {
        SCOPED_TRACE(c.time);
        const auto counter = static_cast<std::uint64_t>(timeFormat(at(c.time)));
        EXPECT_EQ(detail::hotp(ascii(kSeed1), counter, detail::TotpHash::sha1, 8),
                  QString::fromLatin1(c.sha1));
        EXPECT_EQ(detail::hotp(ascii(kSeed256), counter, detail::TotpHash::sha256, 8),
                  QString::fromLatin1(c.sha256));
        EXPECT_EQ(detail::hotp(ascii(kSeed512), counter, detail::TotpHash::sha512, 8),
                  QString::fromLatin1(c.sha512));
    }
}

TEST(Totp, GenerateOtpTakesTheBase32FormOfTheSeed) {
    const QString secret = detail::base32Encode(ascii(kSeed512));
    for (const RfcCase& c : kRfcCases) {
        EXPECT_EQ(generateOTP(timeFormat(at(c.time)), secret), QString::fromLatin1(c.sha512)) << c.time;
        EXPECT_TRUE(verify(QString::fromLatin1(c.sha512), secret, at(c.time)));
    }
}

TEST(Totp, Base32FollowsRfc4648) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "MY======"},
        {"fo", "MZXQ===="},
        {"foo", "MZXW6==="},
        {"foob", "MZXW6YQ="},
        {"fooba", "MZXW6YTB"},
        {"foobar", "MZXW6YTBOI======"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(detail::base32Encode(ascii(plain)), QString::fromLatin1(encoded));
        const auto decoded = detail::base32Decode(QString::fromLatin1(encoded));
        EXPECT_EQ(qvcommon::Bytes(decoded.begin(), decoded.end()), ascii(plain)) << encoded;
    }
    // Unpadded text is padded before decoding.
    const auto unpadded = detail::base32Decode(QStringLiteral("MZXW6"));
    EXPECT_EQ(qvcommon::Bytes(unpadded.begin(), unpadded.end()), ascii("foo"));
}

TEST(Totp, RejectsCharactersOutsideTheAlphabet) {
    for (const char* bad : {"MZXW6YT1", "mzxw6ytb", "MZ=W6YTB", "MZXW 6YT"}) {
        try {
            generateOTP(1, QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid Base32 characters"));
        }
        EXPECT_THROW(verify(QStringLiteral("12345678"), QString::fromLatin1(bad), at(0)), FormatException);
    }
}

TEST(Totp, StepBoundaries) {
    const struct {
        qint64 seconds;
        qint64 counter;
    } cases[] = {{0, 0}, {29, 0}, {30, 1}, {59, 1}, {60, 2}, {1111111109, 37037036}, {1111111111, 37037037}};
    for (const auto& c : cases)
        EXPECT_EQ(timeFormat(at(c.seconds)), c.counter) << c.seconds;
    // The millisecond part never moves a time into the next step.
    EXPECT_EQ(timeFormat(QDateTime::fromMSecsSinceEpoch(29999, Qt::UTC)), 0);
    EXPECT_EQ(timeFormat(QDateTime::fromMSecsSinceEpoch(30000, Qt::UTC)), 1);
}

TEST(Totp, VerifyAcceptsOnlyTheCurrentStep) {
    const QString secret = generateRandomBase32SecretKey();
    const qint64 stepStart = 1700000010; // a multiple of 30
    const QString code = generateOTP(stepStart / 30, secret);
    EXPECT_TRUE(verify(code, secret, at(stepStart)));
    EXPECT_TRUE(verify(code, secret, at(stepStart + 29)));
    EXPECT_FALSE(verify(code, secret, at(stepStart + 30))); // shown at the start, typed 30 s later
    EXPECT_FALSE(verify(code, secret, at(stepStart - 1)));
    // Neither a shortened code nor one with extra characters passes.
    EXPECT_FALSE(verify(code.left(7), secret, at(stepStart)));
    EXPECT_FALSE(verify(code + QLatin1Char('0'), secret, at(stepStart)));
}

TEST(Totp, CodesKeepLeadingZeros) {
    // Search the RFC seed for steps whose truncated value is small; every code is 8 digits.
    const QString secret = detail::base32Encode(ascii(kSeed512));
    int withLeadingZero = 0;
    for (qint64 counter = 0; counter < 400; ++counter) {
        const QString code = generateOTP(counter, secret);
        ASSERT_EQ(code.size(), 8);
        if (code.startsWith(QLatin1Char('0'))) {
            ++withLeadingZero;
            EXPECT_FALSE(verify(code.mid(1), secret, at(counter * 30)));
            EXPECT_TRUE(verify(code, secret, at(counter * 30)));
        }
    }
    EXPECT_GT(withLeadingZero, 0);
}

TEST(Totp, CounterMessageIsBigEndian) {
    using B = std::array<std::uint8_t, 8>;
    EXPECT_EQ(intToBytelist(0), (B{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(intToBytelist(1), (B{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(intToBytelist(258), (B{0, 0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(intToBytelist(0x0102030405060708ULL), (B{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Totp, GeneratedSecretsAreFreshAndWellFormed) {
    QSet<QString> seen;
    for (int i = 0; i < 8; ++i) {
        const QString secret = generateRandomBase32SecretKey();
        EXPECT_EQ(secret.size(), 32);
        EXPECT_TRUE(secret.endsWith(QStringLiteral("======")));
        EXPECT_EQ(detail::base32Decode(secret).size(), 16u);
        seen.insert(secret);
    }
    EXPECT_EQ(seen.size(), 8);
}

} // namespace
} // namespace qv
