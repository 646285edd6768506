#include "core/qova_exception.h"
#include "core_services/qova_backup.h"
#include "core_services/xchacha20_file_utils.h"

#include <atomic_file/atomic_file.h>
#include <boxstore/box.h>

#include "file_search.h"
#include "run_task.h"
#include "small_filesystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace qv {
namespace {

using qvcommon::Bytes;
using test::writeFileBytes;

Bytes hex(const char* text) {
    const QByteArray b = QByteArray::fromHex(text);
    return Bytes(b.begin(), b.end());
}
Bytes seq(std::uint8_t from, std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(from + i);
    return out;
}
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}
std::string text(const QString& s) {
    return s.toStdString();
}

// Containers made by an independent implementation of the format (PBKDF2-HMAC-SHA-512,
// XChaCha20-Poly1305, BLAKE2b-512) with salt 00..0f and nonce 64..7b.
struct KnownContainer {
    int version;
    const char* password;
    const char* plaintext;
    const char* container;
};
const KnownContainer kKnown[] = {
    {2, "correct horse battery staple", R"({"mnemonic":"abandon ability"})",
     "02000102030405060708090a0b0c0d0e0f6465666768696a6b6c6d6e6f707172737475767778797a7b076d06e7a03490beca91b"
     "d7"
     "3d2e7397d07a7c340d2ecc323bb857e3f972422dfd290ff638df4836f6a31a6612c9fd30e40f863196d38d61cd559f4755d8270"
     "b"
     "8634f25fb59258181ed0debc937c2cb530b46ff8aeb7dcd839b254ce1af778fe16f9a8952aa0fe02d4b3729347661"},
    {3, "correct horse battery staple", R"({"mnemonic":"abandon ability"})",
     "03000102030405060708090a0b0c0d0e0f6465666768696a6b6c6d6e6f707172737475767778797a7b61a554a59aabfd01ffc9b"
     "88"
     "bac0f6a16cd941079715b92b2f4d903539a1d4bc3d726b044106be096a2a6ef2628b4e5f251a7d3b9402d9fd99e67addd7602c9"
     "1"
     "5f36edb30a106787e18c3aee577b0c32521fc52161aff2d380f98e0316d231cabbab8848ef00da4c387bbd0e28a7c"},
    {3, "pw", "",
     "03000102030405060708090a0b0c0d0e0f6465666768696a6b6c6d6e6f707172737475767778797a7b23cf9657ec873ef86ad33"
     "fe"
     "de0ef2aa2c9151750aa822ec6efeaf40250b70e2fd149d4f68eb6aeb5ad2e32402748bcb16c66eb3fd84058efd3f34fcb18a47b"
     "d"
     "f36556f93dab807afc2083c087488871b"},
};

TEST(QovaBackup, KnownContainers) {
    for (const auto& k : kKnown) {
        const Bytes expected = hex(k.container);
        const std::string plain = k.plaintext;
        const auto package = qova_backup::seal(QString::fromUtf8(k.password), qvcommon::view(plain),
                                               qova_backup::getVersion(k.version), seq(0, 16), seq(100, 24));
        EXPECT_EQ(package.encode(package.checksum()), expected) << "version " << k.version;
        const auto back = qova_backup::decrypt(QString::fromUtf8(k.password), expected);
        EXPECT_EQ(std::string(back.begin(), back.end()), plain);
    }
    EXPECT_EQ(hex(kKnown[2].container).size(), qova_backup::kHeaderLength); // empty text: 121 bytes
}

TEST(QovaBackup, VersionsAndFreshRandomness) {
    const auto& all = qova_backup::getAllVersions();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].version, 2);
    EXPECT_EQ(all[0].iterations, 120000u);
    EXPECT_EQ(all[1].version, 3);
    EXPECT_EQ(all[1].iterations, 1u);
    EXPECT_EQ(all[1].contextText(), QByteArray("Qova Wallet backup v3"));
    EXPECT_THROW(qova_backup::getVersion(4), qova_backup::BadProtocolVersion);

    const std::string plain = "same text";
    const Bytes a = qova_backup::encrypt("pw", qvcommon::view(plain), true);
    const Bytes b = qova_backup::encrypt("pw", qvcommon::view(plain), true);
    EXPECT_EQ(a[0], 3);
    EXPECT_NE(a, b);
    EXPECT_EQ(qova_backup::encrypt("pw", qvcommon::view(plain))[0], 2);
    EXPECT_EQ(qova_backup::encrypt("pw", qvcommon::view(plain), false, 3)[0], 3);
    EXPECT_THROW(qova_backup::encrypt("pw", qvcommon::view(plain), false, 1),
                 qova_backup::BadProtocolVersion);
    const auto back = qova_backup::decrypt("pw", b);
    EXPECT_EQ(std::string(back.begin(), back.end()), plain);
}

TEST(QovaBackup, DamagedOrForeignInputIsRefused) {
    const Bytes good = hex(kKnown[1].container);
    EXPECT_THROW(qova_backup::decrypt("x", Bytes{}), qova_backup::BadDataLength);
    EXPECT_THROW(qova_backup::decrypt("x", Bytes(good.begin(), good.begin() + 120)),
                 qova_backup::BadDataLength);
    Bytes v4(121, 0);
    v4[0] = 4;
    EXPECT_THROW(qova_backup::decrypt("x", v4), qova_backup::BadProtocolVersion);
    EXPECT_THROW(qova_backup::decrypt("wrong password", good), qova_backup::FailedDecryption);
    for (std::size_t at = 1; at < good.size(); ++at) {
        Bytes bad = good;
        bad[at] ^= 0x01;
        EXPECT_THROW(qova_backup::decrypt("correct horse battery staple", bad), qova_backup::BadChecksum)
            << at;
    }
    const auto package = qova_backup::seal("pw", {}, qova_backup::getVersion(3), seq(0, 16), seq(0, 24));
    EXPECT_THROW(package.encode(Bytes(63, 0)), qova_backup::BadChecksum);
}

TEST(QovaBackup, ASwappedVersionByteBreaksTheChecksum) {
    for (int version : {2, 3}) {
        Bytes container = qova_backup::encrypt("pw", Bytes{1, 2, 3}, false, version);
        container[0] = std::uint8_t(5 - version);
        EXPECT_THROW(qova_backup::decrypt("pw", container), qova_backup::BadChecksum) << version;
    }
}

// A key prepared from a container's header opens that container exactly as decrypt() does, and no other.
TEST(QovaBackup, PreparedKeysOpenOnlyTheContainerTheyWereDerivedFor) {
    const Bytes plain{'c', 'h', 'u', 'n', 'k'};
    const Bytes first = qova_backup::encrypt("pw", plain, false, 2);
    const Bytes second = qova_backup::encrypt("pw", plain, false, 2);
    const qova_backup::PreparedKey key = qova_backup::prepareKey("pw", first);
    const auto back = qova_backup::decryptWithKey(key, first);
    EXPECT_EQ(Bytes(back.begin(), back.end()), plain);
    // Another salt, or the same salt under the other version, is the wrong header.
    EXPECT_THROW(qova_backup::decryptWithKey(key, second), qova_backup::KeyMismatch);
    qova_backup::PreparedKey otherVersion = key;
    otherVersion.version = 3;
    EXPECT_THROW(qova_backup::decryptWithKey(otherVersion, first), qova_backup::KeyMismatch);
    // The container's own checks come first and in decrypt()'s order.
    EXPECT_THROW(qova_backup::decryptWithKey(key, Bytes{}), qova_backup::BadDataLength);
    EXPECT_THROW(qova_backup::decryptWithKey(key, Bytes(first.begin(), first.begin() + 120)),
                 qova_backup::BadDataLength);
    Bytes damaged = first;
    damaged.back() ^= 0x01;
    EXPECT_THROW(qova_backup::decryptWithKey(key, damaged), qova_backup::BadChecksum);
    EXPECT_THROW(qova_backup::decryptWithKey(qova_backup::prepareKey("wrong", first), first),
                 qova_backup::FailedDecryption);
    // A header too short for its salt, or of an unknown version, prepares nothing.
    EXPECT_THROW(qova_backup::prepareKey("pw", Bytes(first.begin(), first.begin() + 16)),
                 qova_backup::BadDataLength);
    Bytes v4 = first;
    v4[0] = 4;
    EXPECT_THROW(qova_backup::prepareKey("pw", v4), qova_backup::BadProtocolVersion);
}

// The slow derivation runs on a worker: a 16 ms timer on the caller's loop keeps ticking through it.
TEST(QovaBackup, AsynchronousFormsLeaveTheEventLoopRunning) {
    const Bytes plain{'n', 'o', 't', 'e'};
    // The shared pool gets one thread, held until the caller's loop has ticked twice more: the job queued
    // behind it cannot end sooner, however the machine's load shares out the time. A caller that blocks
    // its own loop never releases it (and the wait gives up); one that derives on its own thread sees
    // no tick at all.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore gate;
    int holds = 0;
    const auto restorePool = qScopeGuard([&] {
        gate.release(holds); // a hold that a failing call left waiting ends here, not after the test
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
    });
    int ticks = 0;
    QList<int> releases; // the tick at which each hold ends, in order
    QTimer timer;
    timer.setInterval(16);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        while (!releases.isEmpty() && ticks >= releases.first()) {
            releases.removeFirst();
            gate.release();
        }
    });
    const auto holdThePoolForTwoTicks = [&] {
        releases.append(ticks + 2);
        ++holds;
        pool->start([&gate] { gate.tryAcquire(1, 60000); });
    };
    timer.start();
    holdThePoolForTwoTicks();
    const Bytes container = test::runTask(qova_backup::encryptAsync("pw", plain, false, 2));
    const int ticksAfterEncrypt = ticks;
    holdThePoolForTwoTicks();
    const auto back = test::runTask(qova_backup::decryptAsync("pw", container));
    EXPECT_EQ(Bytes(back.begin(), back.end()), plain);
    EXPECT_EQ(container[0], 2);
    EXPECT_GE(ticksAfterEncrypt, 2);
    EXPECT_GE(ticks - ticksAfterEncrypt, 2);
    EXPECT_THROW(test::runTask(qova_backup::decryptAsync("wrong", container)), qova_backup::FailedDecryption);
    EXPECT_THROW(test::runTask(qova_backup::encryptAsync("pw", plain, false, 5)),
                 qova_backup::BadProtocolVersion);
}

class EncryptedFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(EncryptedFileTest, WritesAndReadsBothVersions) {
    for (const bool direct : {false, true}) {
        auto utils = encryptionFileUtilsFor(direct);
        const QString file = path(direct ? "typed" : "generated");
        const QString json = QStringLiteral(R"({"mnemonic":"grüne wörter"})");
        test::runTask(utils->write(file, "secret", json));
        EXPECT_EQ(fileBytes(file).at(0), direct ? 2 : 3);
        EXPECT_FALSE(QFile::exists(file + ".tmp"));
        EXPECT_EQ(text(test::runTask(utils->read(file, "secret"))), text(json));
        // Either utility reads either version.
        EXPECT_EQ(text(encryptionFileUtilsFor(!direct)->readNow(file, "secret")), text(json));

        // The same text handed over in UTF-8 makes the same file, and the caller's bytes stay as they were.
        const QString utf8File = file + "-utf8";
        const QByteArray utf8 = json.toUtf8();
        test::runTask(utils->writeUtf8(utf8File, "secret", utf8));
        EXPECT_EQ(fileBytes(utf8File).at(0), direct ? 2 : 3);
        EXPECT_FALSE(fileBytes(utf8File).contains("mnemonic"));
        EXPECT_EQ(text(test::runTask(utils->read(utf8File, "secret"))), text(json));
        EXPECT_EQ(utf8, json.toUtf8());
    }
}

TEST_F(EncryptedFileTest, WrongPasswordTruncationAndMissingFile) {
    auto utils = encryptionFileUtilsFor(false);
    const QString file = path("wallet");
    utils->writeNow(file, "right", R"({"a":1})");
    const QByteArray stored = fileBytes(file);
    EXPECT_THROW(test::runTask(utils->read(file, "wrong")), qova_backup::FailedDecryption);
    EXPECT_EQ(fileBytes(file), stored); // not taken for an older file and rewritten

    writeFileBytes(file, stored.left(100));
    EXPECT_THROW(utils->readNow(file, "right"), qova_backup::BadDataLength);
    writeFileBytes(file, stored.left(stored.size() - 1));
    EXPECT_THROW(utils->readNow(file, "right"), qova_backup::BadChecksum);
    EXPECT_THROW(test::runTask(utils->read(path("missing"), "right")), qvfile::FileError);
}

TEST_F(EncryptedFileTest, TextThatIsNotUtf8ComesBackBytewise) {
    const Bytes raw{'{', 0xE9, 0xFF, '}'};
    const Bytes container = qova_backup::encrypt("pw", raw, true);
    qvfile::writeFileAtomically(path("latin"), container);
    const QString back = encryptionFileUtilsFor(false)->readNow(path("latin"), "pw");
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back.at(1).unicode(), 0xE9);
    EXPECT_EQ(back.at(2).unicode(), 0xFF);
}

// Files of the older format: Base64 of Salsa20 under the key and nonce that the password carries (its
// last 12 characters are the nonce), made by an independent Salsa20 implementation.
struct LegacyFile {
    const char* password;
    const char* content;
};
const LegacyFile kLegacyObject[] = {
    {"AwoRGB8mLTQ7QklQV15lbHN6gYiPlp2kq7K5wMfO1dw=AAECAwQFBgc=", "Md8PfM2kDGnYolRKcDcV1AnT0WPfVl1/VNUpR3ne"},
    {"AwoRGB8mLTQ7QklQV15lbA==AAECAwQFBgc=", "qAPEU6NI+xVZSIHmJIuRh6pYTbQOZ++0if6RzSsR"},
};
const char* kLegacyPlain = R"({"mnemonic":"legacy words é"})";

TEST_F(EncryptedFileTest, LegacyFilesAreReadAndMovedIntoTheContainer) {
    for (const bool direct : {false, true}) {
        for (const auto& legacy : kLegacyObject) {
            const QString file = path("legacy");
            writeFileBytes(file, legacy.content);
            auto utils = encryptionFileUtilsFor(direct);
            EXPECT_EQ(text(test::runTask(utils->read(file, legacy.password))), kLegacyPlain);
            const QByteArray rewritten = fileBytes(file);
            EXPECT_EQ(rewritten.at(0), direct ? 2 : 3);
            EXPECT_EQ(text(utils->readNow(file, legacy.password)), kLegacyPlain);
            EXPECT_EQ(fileBytes(file), rewritten); // a container is not rewritten on reading
        }
    }
}

TEST_F(EncryptedFileTest, LegacyFailures) {
    const QString key32 = "AwoRGB8mLTQ7QklQV15lbHN6gYiPlp2kq7K5wMfO1dw=AAECAwQFBgc=";
    const QString key16 = "AwoRGB8mLTQ7QklQV15lbA==AAECAwQFBgc=";
    const QString legacyMessage = "Failed to decrypt legacy file: invalid password or corrupted data";
    struct Case {
        QString password;
        QByteArray content;
        QString message;
    };
    const Case cases[] = {
        // A JSON array, not an object.
        {key32, "Ed8MfdzpAmmRrhQaNzgEkTU=", legacyMessage},
        {key16, "iAPHUrIF9RUQRMG2Y4SAwpY=", legacyMessage},
        // The wrong password turns the text into bytes that are not UTF-8.
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=AAECAwQFBgc=",
         "Md8PfM2kDGnYolRKcDcV1AnT0WPfVl1/VNUpR3ne", legacyMessage},
        // A key of a length Salsa20 does not take, and text that is not Base64.
        {"AAAAAAAAAAA=AAECAwQFBgc=", "Md8PfM2kDGnYolRKcDcV1AnT0WPfVl1/VNUpR3ne", legacyMessage},
        {key32, "not base64 !", legacyMessage},
        {"short", "Md8PfM2kDGnYolRKcDcV1AnT0WPfVl1/VNUpR3ne", legacyMessage},
        {key32, "", "Failed to read data"},
    };
    for (const Case& c : cases) {
        const QString file = path("legacy-bad");
        writeFileBytes(file, c.content);
        try {
            encryptionFileUtilsFor(false)->readNow(file, c.password);
            ADD_FAILURE() << "no error for " << c.content.toStdString();
        } catch (const QovaException& e) {
            EXPECT_EQ(text(e.message()), text(c.message)) << c.content.toStdString();
        }
        EXPECT_EQ(fileBytes(file), c.content);
    }
    // Text that starts like an object but does not parse is returned and left as it was.
    for (const auto& [password, content] :
         {std::pair{key32, "Md8XfNysEWrYrxcENz8="}, {key16, "qAPcU7JA5hZZRcKoY4M="}}) {
        writeFileBytes(path("half"), content);
        EXPECT_EQ(text(encryptionFileUtilsFor(false)->readNow(path("half"), password)), R"({"unterminated)");
        EXPECT_EQ(fileBytes(path("half")), QByteArray(content));
    }
}

TEST_F(EncryptedFileTest, AFailedWriteLeavesTheOldFile) {
    auto utils = encryptionFileUtilsFor(false);
    ASSERT_TRUE(QDir().mkdir(path("small")));
    test::SmallFilesystem small(path("small"));
    const QString file = path("small/w");
    utils->writeNow(file, "pw", R"({"v":1})");
    const QByteArray before = fileBytes(file);
    small.fill();
    EXPECT_THROW(test::runTask(utils->write(file, "pw", QString(200000, QLatin1Char('v')))),
                 qvfile::FileError)
        << "on " << small.kind();
    EXPECT_EQ(fileBytes(file), before);
}

// A child process records each step in a box and saves the wallet file, reporting the step once both
// are on the disk, and is killed at a varying moment. Every reported step must be found afterwards;
// of the step in flight, at most what had been done before the kill.
TEST_F(EncryptedFileTest, AKilledWriterKeepsEveryAcknowledgedBoxWriteAndSave) {
    const QString file = path("saved");
    const std::string boxes = path("boxes").toStdString();
    auto utils = encryptionFileUtilsFor(false);
    utils->writeNow(file, "pw", R"({"save":0})");
    int next = 1;
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            qvbox::BoxStore store(boxes);
            auto box = store.openBox("steps");
            for (int i = next;; ++i) {
                box->put(std::int64_t(i),
                         qvbox::Value("step " + std::to_string(i) + std::string(i % 3000, 'x')));
                const QString body =
                    QStringLiteral(R"({"save":%1,"pad":"%2"})").arg(i).arg(QString(i % 5000, 'x'));
                utils->writeNow(file, "pw", body);
                if (::write(fds[1], &i, sizeof i) != sizeof i)
                    ::_exit(1);
            }
        }
        ::close(fds[1]);
        int acked = -1;
        int got = 0;
        int value = 0;
        while (::read(fds[0], &value, sizeof value) == sizeof value) {
            acked = value;
            if (++got == 20 + 13 * round) {
                ::usleep(useconds_t(97 * round));
                ::kill(pid, SIGKILL);
            }
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_GE(acked, next);

        const QString found = utils->readNow(file, "pw");
        const int save = found.mid(8, found.indexOf(',') - 8).toInt();
        EXPECT_TRUE(save == acked || save == acked + 1)
            << "found save " << save << ", acknowledged " << acked;

        qvbox::BoxStore store(boxes);
        auto box = store.openBox("steps");
        for (int i = 1; i <= acked; ++i) {
            const auto v = box->get(std::int64_t(i));
            ASSERT_TRUE(v.has_value()) << "acknowledged step " << i << " is missing";
            EXPECT_EQ(v->toText(), "step " + std::to_string(i) + std::string(i % 3000, 'x'));
        }
        // The step in flight wrote its box record before the file: a saved file implies the record.
        const bool inFlightRecorded = box->containsKey(std::int64_t(acked + 1));
        if (save == acked + 1) {
            EXPECT_TRUE(inFlightRecorded);
        }
        EXPECT_EQ(box->size(), std::size_t(acked) + (inFlightRecorded ? 1 : 0));
        // The next round goes on after whatever reached the disk.
        next = inFlightRecorded ? acked + 2 : acked + 1;
    }
}

} // namespace
} // namespace qv
