#include "channels/codec.h"

#include <QPoint>

#include <gtest/gtest.h>

using namespace qv::channels;

namespace {

TEST(ChannelCodec, RoundTripsEveryKindOfValue) {
    const QVariantMap nested{{"count", qint64(33)}, {"bytes", QByteArray("\x00\xff", 2)}};
    const QVariant cases[] = {
        QVariant(),
        true,
        false,
        qint64(-1),
        qint64(std::numeric_limits<qint64>::max()),
        2.5,
        QStringLiteral("grüße ✓"),
        QString(""),
        QByteArray(""),
        QByteArray("\x01\x02\x00", 3),
        QVariantList{1, "a", QVariant(), QVariantList{2.0}},
        QVariantMap{{"width", 500}, {"height", 700.5}, {"inner", nested}},
    };
    for (const auto& value : cases) {
        const QVariant back = decodeValue(encodeValue(value));
        // ints of any width come back as 64-bit, which compare equal
        EXPECT_EQ(back, value) << value.typeName();
        EXPECT_EQ(back.isValid(), value.isValid());
    }
}

TEST(ChannelCodec, EmptyByteArrayStaysBytesNotNull) {
    const QVariant back = decodeValue(encodeValue(QByteArray()));
    EXPECT_EQ(back.typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(back.toByteArray().isEmpty());
}

TEST(ChannelCodec, MalformedInputIsAnErrorNotACrash) {
    const QByteArray bad[] = {
        QByteArray(), // nothing at all
        QByteArray("\x05\x05"
                   "ab",
                   4),                                                  // text shorter than its length
        QByteArray("\x03\x01", 2),                                      // truncated integer
        QByteArray("\x63", 1),                                          // unknown tag
        QByteArray("\x00\x00", 2),                                      // trailing bytes
        QByteArray("\x08\x01\x03", 3),                                  // map key that is not text
        QByteArray("\x06\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11), // absurd length
    };
    for (const auto& bytes : bad)
        EXPECT_THROW(decodeValue(bytes), CodecError) << bytes.toHex().constData();
    EXPECT_THROW(decodeValue(QByteArray(100000, '\x07') + QByteArray(1, '\x00')), CodecError);
}

TEST(ChannelCodec, UnsupportedTypeIsRefused) {
    EXPECT_THROW(encodeValue(QVariant::fromValue(QPoint(1, 2))), CodecError);
}

TEST(ChannelCodec, EnvelopesCarryResultErrorAndNotImplemented) {
    const Envelope ok = decodeEnvelope(encodeSuccessEnvelope(QStringLiteral("x")));
    EXPECT_EQ(ok.kind, Envelope::Kind::success);
    EXPECT_EQ(ok.result.toString(), "x");

    const Envelope err = decodeEnvelope(encodeErrorEnvelope("E1", "boom", 7));
    EXPECT_EQ(err.kind, Envelope::Kind::error);
    EXPECT_EQ(err.errorCode, "E1");
    EXPECT_EQ(err.errorMessage, "boom");
    EXPECT_EQ(err.errorDetails.toInt(), 7);

    EXPECT_EQ(decodeEnvelope(QByteArray()).kind, Envelope::Kind::notImplemented);
}

} // namespace
