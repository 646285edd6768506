#include "qstring_printer.h"

#include "secrets/encrypt.h"
#include "secrets/key_service.h"
#include "secrets/secret_store_key.h"
#include "secrets/secure_storage.h"

#include "run_task.h"

#include <securestore/memory_secure_store.h>

#include <QCoroTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

using namespace qv;
using qv::test::runTask;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<SecureStorage> memoryStorage(qvsecure::MemorySecureStore** backend = nullptr) {
    auto store = std::make_unique<qvsecure::MemorySecureStore>();
    if (backend)
        *backend = store.get();
    return store;
}

// Every operation takes a moment, so that two callers can overlap.
class SlowSecureStorage : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await QCoro::sleepFor(5ms);
        co_return co_await m_inner->read(key);
    }
    QCoro::Task<> write(QString key, QString value) override {
        co_await QCoro::sleepFor(5ms);
        co_await m_inner->write(key, value);
    }
    QCoro::Task<> remove(QString key) override { co_await m_inner->remove(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override { co_return co_await m_inner->readAll(); }
    QCoro::Task<> removeAll() override { co_await m_inner->removeAll(); }

private:
    std::unique_ptr<SecureStorage> m_inner = memoryStorage();
};

template <class F> bool throwsEncoding(F&& f) {
    try {
        f();
    } catch (const SecretEncodingException&) {
        return true;
    }
    return false;
}

} // namespace

TEST(SecretStoreKey, EntryNamesAndTheUpperCasedWalletName) {
    EXPECT_EQ(generateStoreKeyFor(SecretStoreKey::moneroWalletPassword, QStringLiteral("my Wallet 2")),
              QStringLiteral("MONERO_WALLET_PASSWORD_MY WALLET 2"));
    EXPECT_EQ(generateStoreKeyFor(SecretStoreKey::moneroWalletPassword, QStringLiteral("Savings")),
              generateStoreKeyFor(SecretStoreKey::moneroWalletPassword, QStringLiteral("SAVINGS")));
    EXPECT_EQ(generateStoreKeyFor(SecretStoreKey::moneroWalletPassword),
              QStringLiteral("MONERO_WALLET_PASSWORD_"));
    EXPECT_EQ(generateStoreKeyFor(SecretStoreKey::pinCodePassword, QStringLiteral("ignored")),
              QStringLiteral("PIN_CODE_PASSWORD"));
    EXPECT_EQ(generateStoreKeyFor(SecretStoreKey::backupCodePassword),
              QStringLiteral("BACKUP_CODE_PASSWORD"));
    EXPECT_EQ(generateStoreKeyFor(SecretStoreKey::duressPinCodePassword),
              QStringLiteral("DURESS_PIN_CODE_PASSWORD"));
}

TEST(WalletPasswordEncoding, MatchesAesCtrWithAZeroCounterPkcs7AndBase64) {
    // Made with: openssl enc -aes-256-ctr -K <hex of the key text> -iv 0 -nopad over the padded text.
    const QByteArray keyText = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* plain;
        const char* encoded;
    };
    for (const Case& c : {Case{"hunter2", "FcjmU0rAaz5gIzKICU5IfA=="},
                          Case{"sixteen-byte-pwd", "DtTwU0rXNxoLU0/kLTc2ERT7EgmFV+y7yhgNOzp9ZoI="}}) {
        EXPECT_EQ(detail::encodeWithKeyText(keyText, QString::fromLatin1(c.plain)),
                  QString::fromLatin1(c.encoded));
        EXPECT_EQ(detail::decodeWithKeyText(keyText, QString::fromLatin1(c.encoded)),
                  QString::fromLatin1(c.plain));
    }
}

TEST(WalletPasswordEncoding, RoundTripsUnderTheBuildKey) {
    for (const QString& password :
         {QString(), QStringLiteral("correct horse"), QStringLiteral("pässwörd ✓ 🔑"),
          QStringLiteral("0123456789abcdef0123456789abcdef")}) {
        const QString encoded = encodeWalletPassword(password);
        EXPECT_NE(encoded, password);
        EXPECT_EQ(decodeWalletPassword(encoded), password);
    }
}

TEST(WalletPasswordEncoding, TextsThatAreNotEncodedPasswordsAreRefused) {
    const QByteArray keyText = "0123456789abcdef0123456789abcdef";
    // In counter mode a flipped cipher bit flips the same plain bit: "hunter2" with a broken padding
    // byte, and with its first letter turned into the byte 0xff, which is no UTF-8.
    const QByteArray hunter2 = QByteArray::fromBase64("FcjmU0rAaz5gIzKICU5IfA==");
    QByteArray badPadding = hunter2;
    badPadding[15] = char(badPadding[15] ^ 0x01);
    QByteArray badUtf8 = hunter2;
    badUtf8[0] = char(badUtf8[0] ^ 'h' ^ 0xff);
    for (const QString& text :
         {QStringLiteral("not base64!"), QString(), QStringLiteral("AAAA"),
          QStringLiteral("FcjmU0rAaz5gIzKICU5I"), QString::fromLatin1(badPadding.toBase64()),
          QString::fromLatin1(badUtf8.toBase64())}) {
        EXPECT_TRUE(throwsEncoding([&] { detail::decodeWithKeyText(keyText, text); })) << qPrintable(text);
    }
}

TEST(PinHash, VerifiesAgainstIndependentlyComputedScryptValues) {
    // Python's hashlib.scrypt(b"1234", salt=b"0123456789abcdef", n=2**15, r=8, p=1, dklen=32).
    const QString pin1234 = QStringLiteral(
        "$scrypt$ln=15,r=8,p=1$MDEyMzQ1Njc4OWFiY2RlZg$JyLnpH8J90yGXE0JUqKf5OyPMBLM24QKHZOdpGbtNaY");
    EXPECT_TRUE(runTask(verifyPinCode(QStringLiteral("1234"), pin1234)));
    EXPECT_FALSE(runTask(verifyPinCode(QStringLiteral("1235"), pin1234)));
    EXPECT_FALSE(runTask(verifyPinCode(QStringLiteral("12345"), pin1234)));
    // RFC 7914, first vector: empty password and salt, N = 16, r = 1, p = 1, 64 bytes.
    const QString rfc = QStringLiteral("$scrypt$ln=4,r=1,p=1$$d9ZXYjhleyA7GcpCwYoEl/FrSETjB0ro39/"
                                       "6P+3iFEL80Aad7QlI+DJqdToPyB8X6NPg+y4NNijPNeIMONGJBg");
    EXPECT_TRUE(runTask(verifyPinCode(QString(), rfc)));
}

TEST(PinHash, HashesAreSaltedAndVerifyOnlyTheirOwnPin) {
    const QString first = runTask(hashPinCode(QStringLiteral("482916")));
    const QString second = runTask(hashPinCode(QStringLiteral("482916")));
    const QRegularExpression form(
        QStringLiteral(R"(^\$scrypt\$ln=15,r=8,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)"));
    EXPECT_TRUE(form.match(first).hasMatch()) << qPrintable(first);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.contains(QStringLiteral("482916")));
    EXPECT_TRUE(runTask(verifyPinCode(QStringLiteral("482916"), first)));
    EXPECT_TRUE(runTask(verifyPinCode(QStringLiteral("482916"), second)));
    EXPECT_FALSE(runTask(verifyPinCode(QStringLiteral("482917"), first)));
}

TEST(PinHash, StoredTextsThatAreNoHashOrAskTooMuchWorkAreRefused) {
    const QString salt = QStringLiteral("MDEyMzQ1Njc4OWFiY2RlZg");
    const QString hash = QStringLiteral("JyLnpH8J90yGXE0JUqKf5OyPMBLM24QKHZOdpGbtNaY");
    for (const QString& stored : {
             QString(),
             QStringLiteral("1234"),
             // the reversible form of earlier designs is no hash
             QStringLiteral("FcjmU0rAaz5gIzKICU5IfA=="),
             QStringLiteral("$scrypt$ln=15,r=8$") + salt + QLatin1Char('$') + hash,
             QStringLiteral("$scrypt$ln=15,r=8,p=1$") + salt + QStringLiteral("$*bad*"),
             QStringLiteral("$scrypt$ln=15,r=8,p=1$") + salt + QStringLiteral("$AAAA"),
             QStringLiteral("$scrypt$ln=24,r=8,p=1$") + salt + QLatin1Char('$') + hash,
             QStringLiteral("$scrypt$ln=20,r=16,p=1$") + salt + QLatin1Char('$') + hash,
             QStringLiteral("$scrypt$ln=15,r=8,p=9$") + salt + QLatin1Char('$') + hash,
             QStringLiteral("$scrypt$ln=0,r=8,p=1$") + salt + QLatin1Char('$') + hash,
         }) {
        EXPECT_THROW(runTask(verifyPinCode(QStringLiteral("1234"), stored)), SecretEncodingException)
            << qPrintable(stored);
    }
}

TEST(SecureStorage, ReplacesReadsAllAndRemovesAll) {
    qvsecure::MemorySecureStore* backend = nullptr;
    auto storage = memoryStorage(&backend);
    runTask(storage->write(QStringLiteral("a"), QStringLiteral("1")));
    runTask(storage->write(QStringLiteral("a"), QStringLiteral("2")));
    runTask(storage->write(QStringLiteral("b"), QStringLiteral("3")));
    EXPECT_EQ(runTask(storage->read(QStringLiteral("a"))), QStringLiteral("2"));
    runTask(storage->remove(QStringLiteral("b")));
    EXPECT_EQ(runTask(storage->readAll()),
              (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("2")}}));
    runTask(storage->removeAll());
    EXPECT_TRUE(backend->entries().isEmpty());
    backend->setUnavailable(true);
    EXPECT_THROW(runTask(storage->read(QStringLiteral("a"))), qvsecure::SecureStoreError);
}

TEST(BoxEncryptionKey, IsMadeOnceAndKeptAsThirtyTwoDecimalNumbers) {
    qvsecure::MemorySecureStore* backend = nullptr;
    auto storage = memoryStorage(&backend);
    const qvcommon::SecureBytes key = runTask(getEncryptionKey(*storage));
    ASSERT_EQ(key.size(), 32u);
    const QString stored = backend->entries().value(QStringLiteral("transactionDescriptionsBoxKey"));
    const QStringList numbers = stored.split(QLatin1Char(','));
    ASSERT_EQ(numbers.size(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(numbers[i], QString::number(key[std::size_t(i)]));
    EXPECT_EQ(runTask(getEncryptionKey(*storage)), key);
}

TEST(BoxEncryptionKey, OverlappingFirstCallsAgreeOnOneKey) {
    SlowSecureStorage storage;
    auto first = getEncryptionKey(storage);
    auto second = getEncryptionKey(storage);
    const qvcommon::SecureBytes a = runTask(std::move(first));
    const qvcommon::SecureBytes b = runTask(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(runTask(getEncryptionKey(storage)), a);
}

TEST(BoxEncryptionKey, AMalformedStoredKeyIsAnErrorAndIsNotReplaced) {
    QStringList many;
    for (int i = 0; i < 32; ++i)
        many.push_back(QString::number(i));
    const auto withPiece = [&](int index, const QString& piece) {
        QStringList copy = many;
        copy[index] = piece;
        return copy.join(QLatin1Char(','));
    };
    for (const QString& stored :
         {QStringLiteral("1,2,3"), withPiece(5, QStringLiteral("256")), withPiece(0, QStringLiteral("x")),
          withPiece(31, QStringLiteral(" 7")), withPiece(9, QStringLiteral("-1")), withPiece(9, QString()),
          many.join(QLatin1Char(',')) + QStringLiteral(",1")}) {
        qvsecure::MemorySecureStore* backend = nullptr;
        auto storage = memoryStorage(&backend);
        runTask(storage->write(QStringLiteral("transactionDescriptionsBoxKey"), stored));
        EXPECT_THROW(runTask(getEncryptionKey(*storage)), QovaException) << qPrintable(stored);
        EXPECT_EQ(backend->entries().value(QStringLiteral("transactionDescriptionsBoxKey")), stored);
    }
}

TEST(KeyService, KeepsEachWalletsPasswordEncodedUnderItsEntry) {
    qvsecure::MemorySecureStore* backend = nullptr;
    auto storage = memoryStorage(&backend);
    KeyService keys(*storage);
    runTask(keys.saveWalletPassword(QStringLiteral("pa55 word"), QStringLiteral("My wallet")));
    const QString entry = backend->entries().value(QStringLiteral("MONERO_WALLET_PASSWORD_MY WALLET"));
    EXPECT_EQ(entry, encodeWalletPassword(QStringLiteral("pa55 word")));
    EXPECT_EQ(runTask(keys.getWalletPassword(QStringLiteral("MY WALLET"))), QStringLiteral("pa55 word"));

    runTask(keys.saveWalletPassword(QStringLiteral("new"), QStringLiteral("My wallet")));
    EXPECT_EQ(runTask(keys.getWalletPassword(QStringLiteral("My wallet"))), QStringLiteral("new"));

    runTask(keys.deleteWalletPassword(QStringLiteral("my wallet")));
    EXPECT_THROW(runTask(keys.getWalletPassword(QStringLiteral("My wallet"))),
                 WalletPasswordNotFoundException);

    runTask(storage->write(QStringLiteral("MONERO_WALLET_PASSWORD_BROKEN"), QStringLiteral("plain text")));
    EXPECT_THROW(runTask(keys.getWalletPassword(QStringLiteral("broken"))), SecretEncodingException);
}
