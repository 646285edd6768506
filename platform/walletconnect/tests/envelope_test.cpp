#include "walletconnect/envelope.h"
#include "walletconnect/keys.h"

#include "sdk_oracle.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSet>

#include <sys/wait.h>
#include <unistd.h>

using namespace qvwc;

namespace {

const QByteArray kKey =
    QByteArray::fromHex("11aa22bb33cc44dd55ee66ff77008899aabbccddeeff00112233445566778899");
const QByteArray kIv = QByteArray::fromHex("0102030405060708090a0b0c");
const QByteArray kRequest = R"({"id":1,"jsonrpc":"2.0","method":"wc_sessionPing","params":{}})";

template <typename F> void expectRefused(F&& f, ErrorKind kind) {
    try {
        f();
        ADD_FAILURE() << "accepted";
    } catch (const WalletConnectError& e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
    }
}

} // namespace

// With the same key and IV our envelopes are the SDK's to the byte; each side opens the other's.
TEST(Envelope, matchesTheSdkInBothDirections) {
    const X25519KeyPair sender = x25519KeyPairFromPrivate(QByteArray(32, '\x21'));
    const X25519KeyPair receiver = x25519KeyPairFromPrivate(QByteArray(32, '\x42'));
    const QByteArray type1Key = deriveSymKey(sender.privateKey, receiver.publicKey);
    struct Case {
        EnvelopeType type;
        QByteArray key, senderKey, message, iv;
    };
    const Case cases[] = {
        {EnvelopeType::Type0, kKey, {}, kRequest, kIv},
        {EnvelopeType::Type0, kKey, {}, QByteArray(), kIv},
        {EnvelopeType::Type0, QByteArray(32, '\0'), {}, QByteArray(1024, 'x'), QByteArray(12, '\xff')},
        {EnvelopeType::Type0,
         kKey,
         {},
         QStringLiteral(u"{\"m\":\"gr\u00fc\u00df \u20ac \U0001F600\"}").toUtf8(),
         kIv},
        {EnvelopeType::Type1, type1Key, sender.publicKey, kRequest, kIv},
    };
    QJsonArray requests;
    for (const Case& c : cases) {
        QJsonObject seal{{"op", "encrypt"},
                         {"type", int(c.type)},
                         {"symKey", test::hexOf(c.key)},
                         {"message", QString::fromUtf8(c.message)},
                         {"iv", test::hexOf(c.iv)}};
        if (c.type == EnvelopeType::Type1)
            seal.insert("senderPublicKey", test::hexOf(c.senderKey));
        requests.append(seal);
        // Sealed by us with a random IV: the SDK opens it.
        const QByteArray ours = c.type == EnvelopeType::Type0 ? sealType0(c.key, c.message)
                                                              : sealType1(c.key, c.senderKey, c.message);
        if (c.type == EnvelopeType::Type0)
            requests.append(QJsonObject{
                {"op", "decrypt"}, {"symKey", test::hexOf(c.key)}, {"encoded", envelopeToWire(ours)}});
        else
            requests.append(QJsonObject{{"op", "decryptType1"},
                                        {"privateKey", test::hexOf(receiver.privateKey)},
                                        {"encoded", envelopeToWire(ours)}});
    }
    // Sealed by the SDK with its own random IV: we open it.
    requests.append(QJsonObject{{"op", "encrypt"},
                                {"type", 0},
                                {"symKey", test::hexOf(kKey)},
                                {"message", QString::fromUtf8(kRequest)}});
    requests.append(QJsonObject{{"op", "encrypt"},
                                {"type", 1},
                                {"symKey", test::hexOf(type1Key)},
                                {"senderPublicKey", test::hexOf(sender.publicKey)},
                                {"message", QString::fromUtf8(kRequest)}});
    const QJsonArray answers = test::askSdk(requests);
    ASSERT_EQ(answers.size(), requests.size());

    qsizetype n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QJsonObject sdkSealed = answers[n++].toObject();
        const QJsonObject sdkOpened = answers[n++].toObject();
        ASSERT_TRUE(sdkSealed.value("ok").toBool()) << sdkSealed.value("error").toString().toStdString();
        ASSERT_TRUE(sdkOpened.value("ok").toBool()) << sdkOpened.value("error").toString().toStdString();
        const QByteArray ours = sealWithIv(c.type, c.key, c.senderKey, c.message, c.iv);
        EXPECT_EQ(envelopeToWire(ours), sdkSealed.value("encoded").toString());
        EXPECT_EQ(openEnvelope(envelopeFromWire(sdkSealed.value("encoded").toString()), c.key), c.message);
        EXPECT_EQ(sdkOpened.value("message").toString().toUtf8(), c.message);
        if (c.type == EnvelopeType::Type1) {
            EXPECT_EQ(sdkOpened.value("senderPublicKey").toString(), test::hexOf(sender.publicKey));
            EXPECT_EQ(sdkOpened.value("symKey").toString(), test::hexOf(type1Key));
        }
    }
    const QByteArray sdkType0 = envelopeFromWire(answers[n++].toObject().value("encoded").toString());
    EXPECT_EQ(openEnvelope(sdkType0, kKey), kRequest);
    const QByteArray sdkType1 = envelopeFromWire(answers[n++].toObject().value("encoded").toString());
    const EnvelopeHeader header = readEnvelopeHeader(sdkType1);
    EXPECT_EQ(header.type, EnvelopeType::Type1);
    EXPECT_EQ(header.senderPublicKey, sender.publicKey);
    EXPECT_EQ(openType1Envelope(sdkType1, receiver.privateKey), kRequest);
}

// IVs never repeat, across the batches they are drawn in and across a fork: a child that sealed with the
// IVs its parent had yet to use would give both the same IV under one key.
TEST(Envelope, freshIvEachTime) {
    QSet<QByteArray> ivs;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray sealed = sealType0(kKey, kRequest);
        ASSERT_EQ(sealed.size(), 1 + kIvBytes + kRequest.size() + kTagBytes);
        ivs.insert(sealed.mid(1, kIvBytes));
    }
    EXPECT_EQ(ivs.size(), 1000);
    EXPECT_EQ(openEnvelope(sealType0(kKey, kRequest), kKey), kRequest);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QByteArray sealed = sealType0(kKey, kRequest);
        const bool written = write(fds[1], sealed.constData() + 1, kIvBytes) == kIvBytes;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    const QByteArray parentIv = sealType0(kKey, kRequest).mid(1, kIvBytes);
    char childIv[kIvBytes];
    EXPECT_EQ(read(fds[0], childIv, kIvBytes), kIvBytes);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(QByteArray(childIv, kIvBytes), parentIv);
    EXPECT_FALSE(ivs.contains(QByteArray(childIv, kIvBytes)));
}

// Any single changed bit, in the IV, the ciphertext or the tag, makes the envelope refused.
TEST(Envelope, refusesEveryTamperedByte) {
    const X25519KeyPair receiver = x25519KeyPairFromPrivate(QByteArray(32, '\x42'));
    const X25519KeyPair sender = x25519KeyPairFromPrivate(QByteArray(32, '\x21'));
    const QByteArray type0 = sealType0(kKey, kRequest);
    const QByteArray type1 =
        sealType1(deriveSymKey(sender.privateKey, receiver.publicKey), sender.publicKey, kRequest);
    for (qsizetype i = 1; i < type0.size(); ++i)
        for (char bit : {'\x01', '\x80'}) {
            QByteArray t = type0;
            t[i] = static_cast<char>(t[i] ^ bit);
            SCOPED_TRACE(i);
            expectRefused([&] { openEnvelope(t, kKey); }, ErrorKind::DecryptionFailed);
        }
    // A changed sender key derives another key; a changed IV or sealbox fails its tag.
    for (qsizetype i = 1; i < type1.size(); ++i) {
        QByteArray t = type1;
        t[i] = static_cast<char>(t[i] ^ 0x04);
        SCOPED_TRACE(i);
        try {
            openType1Envelope(t, receiver.privateKey);
            ADD_FAILURE() << "opened";
        } catch (const WalletConnectError& e) {
            EXPECT_TRUE(e.kind() == ErrorKind::DecryptionFailed || e.kind() == ErrorKind::InvalidKey)
                << e.what();
        }
    }
    expectRefused([&] { openEnvelope(type0, QByteArray(32, '\x12')); }, ErrorKind::DecryptionFailed);
    QByteArray wrongTag = type0;
    wrongTag.replace(wrongTag.size() - kTagBytes, kTagBytes, QByteArray(kTagBytes, '\0'));
    expectRefused([&] { openEnvelope(wrongTag, kKey); }, ErrorKind::DecryptionFailed);
    // A type 0 envelope claimed as type 1 reads its IV and message as a key: its tag fails.
    QByteArray retyped = type0;
    retyped[0] = '\x01';
    expectRefused([&] { openEnvelope(retyped, kKey); }, ErrorKind::DecryptionFailed);
}

TEST(Envelope, refusesMalformedEnvelopes) {
    const QByteArray oversizedPlaintext(kMaxPlaintextBytes + 1, 'x');
    struct Case {
        const char* name;
        QByteArray envelope;
    };
    const Case cases[] = {
        {"empty", {}},
        {"type byte alone", QByteArray(1, '\0')},
        {"type 0 one byte short", QByteArray(1 + kIvBytes + kTagBytes - 1, '\0')},
        {"type 1 one byte short", QByteArray(1, '\x01') + QByteArray(32 + kIvBytes + kTagBytes - 1, '\0')},
        {"type 2 (unencrypted link mode)", QByteArray(1, '\x02') + QByteArray(64, 'x')},
        {"type 255", QByteArray(1, '\xff') + QByteArray(64, 'x')},
        {"above the size cap",
         QByteArray(1, '\0') + QByteArray(kIvBytes + kMaxPlaintextBytes + kTagBytes + 1, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused([&] { openEnvelope(c.envelope, kKey); }, ErrorKind::InvalidEnvelope);
        expectRefused([&] { readEnvelopeHeader(c.envelope); }, ErrorKind::InvalidEnvelope);
    }
    // The shortest envelope of each type holds an empty message and opens.
    EXPECT_EQ(openEnvelope(sealType0(kKey, {}), kKey), QByteArray());
    EXPECT_EQ(openEnvelope(sealType1(kKey, QByteArray(32, '\x05'), {}), kKey), QByteArray());
    // The largest message is sealed and opened; one byte more is refused before any work.
    EXPECT_EQ(openEnvelope(sealType0(kKey, QByteArray(kMaxPlaintextBytes, 'x')), kKey).size(),
              kMaxPlaintextBytes);
    expectRefused([&] { sealType0(kKey, oversizedPlaintext); }, ErrorKind::InvalidEnvelope);
    expectRefused([&] { sealType0(QByteArray(31, 'k'), kRequest); }, ErrorKind::InvalidKey);
    expectRefused([&] { sealType1(kKey, QByteArray(31, 'k'), kRequest); }, ErrorKind::InvalidKey);
    expectRefused([&] { openEnvelope(sealType0(kKey, kRequest), QByteArray(16, 'k')); },
                  ErrorKind::InvalidKey);
    expectRefused([&] { openType1Envelope(sealType0(kKey, kRequest), kKey); }, ErrorKind::InvalidEnvelope);
    expectRefused([&] { sealWithIv(EnvelopeType::Type0, kKey, {}, kRequest, QByteArray(8, 'i')); },
                  ErrorKind::InvalidEnvelope);
}

TEST(Envelope, readsOnlyStrictBase64) {
    const QByteArray sealed = sealWithIv(EnvelopeType::Type0, kKey, {}, "ab", kIv);
    const QString wire = envelopeToWire(sealed);
    ASSERT_TRUE(wire.endsWith(u'='));
    EXPECT_EQ(envelopeFromWire(wire), sealed);
    QString unpadded = wire;
    while (unpadded.endsWith(u'='))
        unpadded.chop(1);
    EXPECT_EQ(envelopeFromWire(unpadded), sealed);
    for (const QString& bad :
         {wire + u'!', QStringLiteral("AA==AA"), wire.left(5) + u' ' + wire.mid(5),
          wire.left(4) + QStringLiteral(u"\u00e9") + wire.mid(4), wire.left(4) + u'-' + wire.mid(5),
          QString((kMaxPlaintextBytes + 200) / 3 * 4 + 8, u'A')}) {
        SCOPED_TRACE(bad.left(40).toStdString());
        expectRefused([&] { envelopeFromWire(bad); }, ErrorKind::InvalidEnvelope);
    }
}
