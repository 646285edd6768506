#include "core_services/qova_backup.h"
#include "lifecycle/backup/backup_file.h"

#include "file_search.h"

#include <atomic_file/atomic_file.h>

#include <qvcommon/cipher.h>
#include <qvcommon/hash.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sodium.h>
#include <zip.h>

#include <sys/stat.h>

#include <functional>
#include <map>

namespace qv::backup {
namespace {

const QString kApp = QStringLiteral("Corvane Wallet");

using test::fileBytes;
using test::writeFileBytes;

QByteArray randomData(qint64 size) {
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    randombytes_buf(out.data(), std::size_t(out.size()));
    return out;
}

std::map<QString, QByteArray> treeOf(const QString& root) {
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out[QDir(root).relativeFilePath(it.filePath())] = fileBytes(it.filePath());
    }
    return out;
}

struct ZipEntry {
    QString name;
    QByteArray data;
    bool link = false;
    zip_uint16_t method = ZIP_CM_DEFLATE; // as read
};

// Archives made by hand, for inputs that the writer would never make.
void writeZip(const QString& path, const std::vector<ZipEntry>& entries,
              zip_int32_t method = ZIP_CM_DEFLATE) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const ZipEntry& e : entries) {
        if (e.name.endsWith('/')) {
            zip_dir_add(z, e.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* s = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(z, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << e.name.toStdString();
        zip_set_file_compression(z, zip_uint64_t(i), method, 0);
        if (e.link)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

std::vector<ZipEntry> readZip(const QString& path) {
    std::vector<ZipEntry> out;
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (z == nullptr)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.push_back({QString::fromUtf8(st.name), data, false, st.comp_method});
    }
    zip_discard(z);
    return out;
}

class BackupFileTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString appDir() const { return tmp.filePath("app"); }
    QString staging() const { return tmp.filePath("app/~_restore"); }
    // The staging folder, emptied of an earlier successful restore.
    QString fresh() const {
        QDir(staging()).removeRecursively();
        return staging();
    }
    const BackupDumps dumps{R"({"current_theme":2})", QByteArray("\x02keychain", 9), R"({"k":{"id":"k"}})"};

    // A version-3 backup around a given inner archive, with its metadata adjusted by `edit`.
    QString assemble(const std::vector<ZipEntry>& inner, const QString& password,
                     const std::function<void(BackupMetadata&)>& edit = {}, const QString& readme = {}) {
        const QString innerPath = tmp.filePath("inner.zip");
        writeZip(innerPath, inner);
        const QString dataPath = tmp.filePath("data.bin");
        BackupMetadata m = encryptInChunks(innerPath, dataPath, password);
        m.qovaVersion = "1.0.0";
        if (edit)
            edit(m);
        const QString out = tmp.filePath("hand.zip");
        std::vector<ZipEntry> outer{{"data.bin", fileBytes(dataPath)}, {"metadata.json", m.toJson()}};
        if (!readme.isEmpty())
            outer.push_back({"README.txt", readme.toUtf8()});
        writeZip(out, outer);
        return out;
    }
};

TEST_F(BackupFileTest, RoundTripKeepsEveryFileButTheExcludedOnesAndLeavesNoPlaintext) {
    const QByteArray wallet = randomData(300000);
    writeFileBytes(appDir() + "/qova.db", "database");
    writeFileBytes(appDir() + "/.hidden", "h");
    writeFileBytes(appDir() + "/README.txt", "top-level read-me");
    writeFileBytes(appDir() + "/x.lock", "lock");
    writeFileBytes(appDir() + "/preferences.json", "{}");
    writeFileBytes(appDir() + "/qova.db-journal", "journal");
    writeFileBytes(appDir() + "/qova.db-wal", "wal");
    writeFileBytes(appDir() + "/wallets/monero/README.txt", "kept");
    writeFileBytes(appDir() + "/wallets/bitcoin/w1/w1", wallet);
    QDir().mkpath(appDir() + "/empty_dir");
    writeFileBytes(appDir() + "/~_BACKUP_TMP/stale", "from the last export");

    const QString file = exportBackupFileV3(appDir(), "pw", dumps, kApp, "2.1.0",
                                            QDateTime(QDate(2025, 3, 9), QTime(14, 50, 12, 345)));
    EXPECT_EQ(QFileInfo(file).fileName(), "backup_2025-03-09T14-50-12.345.zip");
    // Only the encrypted result stays in the temporary folder.
    EXPECT_EQ(QDir(appDir() + "/~_BACKUP_TMP").entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(file).fileName()});
    // It stays after the export, so it is the owner's alone, as everything of the application folder.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(appDir() + "/~_BACKUP_TMP").permissions() & (owner | others), owner);
    EXPECT_EQ(QFileInfo(file).permissions() & (owner | others), QFile::ReadOwner | QFile::WriteOwner);

    const std::vector<ZipEntry> outer = readZip(file);
    ASSERT_EQ(outer.size(), 3u);
    EXPECT_EQ(outer[0].name, "data.bin");
    EXPECT_EQ(outer[1].name, "metadata.json");
    EXPECT_EQ(outer[2].name, "README.txt");
    // Ciphertext is stored as it is; the texts are deflated.
    EXPECT_EQ(outer[0].method, ZIP_CM_STORE);
    EXPECT_EQ(outer[1].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(outer[2].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(QString::fromUtf8(outer[2].data),
              "This is a Corvane Wallet backup. Do not modify this archive.\n\nApp version: 2.1.0\n\n"
              "If you have any issues with this backup, please contact our in-app support.\n"
              "This backup was created on 2025-03-09T14:50:12.345\n");
    EXPECT_TRUE(outer[1].data.startsWith("{\n    \"version\": 3,\n    \"sha512sum\": \""));
    EXPECT_TRUE(outer[1].data.endsWith("\n    ],\n    \"qovaVersion\": \"2.1.0\"\n}"));
    EXPECT_EQ(getVersionFile(file), BackupVersion::v3);

    importBackupFile(file, "pw", true, kApp, fresh());
    const auto restored = treeOf(stagedFilesDir(staging()));
    const std::map<QString, QByteArray> expected{
        {".hidden", "h"},
        {"qova.db", "database"},
        {"wallets/monero/README.txt", "kept"},
        {"wallets/bitcoin/w1/w1", wallet},
        {"~_preferences_dump", dumps.preferences},
        {"~_keychain_dump", dumps.keychain},
        {"~_transaction_descriptions_dump", dumps.transactionDescriptions},
    };
    EXPECT_EQ(restored, expected);
    EXPECT_TRUE(QFileInfo(stagedFilesDir(staging()) + "/empty_dir").isDir());
    EXPECT_EQ(QDir(staging()).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "decrypted archive left";
    EXPECT_EQ(QFileInfo(staging()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    EXPECT_THROW(importBackupFile(file, "wrong", true, kApp, fresh()), qova_backup::FailedDecryption);
    EXPECT_FALSE(QFileInfo::exists(staging())) << "a failed restore leaves its staging folder";

    // A folder that exists is never taken (nor emptied) as the staging folder.
    writeFileBytes(appDir() + "/~_restore/keep", "mine");
    EXPECT_THROW(importBackupFile(file, "pw", true, kApp, staging()), qvfile::FileError);
    EXPECT_EQ(fileBytes(appDir() + "/~_restore/keep"), "mine");
}

// The published primitives alone (OpenSSL's PBKDF2 and SHA-512, libsodium's BLAKE2b and XChaCha20-Poly1305)
// read what the writer wrote.
TEST_F(BackupFileTest, AnIndependentReaderDecryptsDataBinAndChecksEveryDigest) {
    writeFileBytes(appDir() + "/qova.db", randomData(1000));
    const auto outer = readZip(exportBackupFileV3(appDir(), "pass word", dumps, kApp, "2.1.0"));
    ASSERT_EQ(outer.size(), 3u);
    const QJsonObject meta = QJsonDocument::fromJson(outer[1].data).object();
    const auto sha512hex = [](const QByteArray& d) {
        unsigned char md[64];
        unsigned int len = 0;
        EVP_Digest(d.constData(), std::size_t(d.size()), md, &len, EVP_sha512(), nullptr);
        return QByteArray(reinterpret_cast<char*>(md), int(len)).toHex();
    };
    QByteArray inner;
    qsizetype at = 0;
    for (const QJsonValue& chunk : meta.value("chunks").toArray()) {
        const QJsonObject sums = chunk.toObject().value("sha512sum").toObject();
        const QJsonObject lengths = chunk.toObject().value("length").toObject();
        const qsizetype len = qsizetype(lengths.value("encrypted").toInteger());
        const QByteArray enc = outer[0].data.mid(at, len);
        at += len;
        EXPECT_EQ(sha512hex(enc), sums.value("encrypted").toString().toLatin1());
        ASSERT_EQ(enc[0], 2);
        const auto* p = reinterpret_cast<const unsigned char*>(enc.constData());
        const QByteArray aad = "Qova Wallet backup v2";
        QByteArray summed = QByteArray(1, char(aad.size())) + aad + enc.left(57) + enc.mid(121);
        unsigned char sum[64];
        crypto_generichash(sum, 64, reinterpret_cast<const unsigned char*>(summed.constData()),
                           std::size_t(summed.size()), nullptr, 0);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(sum), 64), enc.mid(57, 64));
        unsigned char key[32];
        PKCS5_PBKDF2_HMAC("pass word", 9, p + 1, 16, 120000, EVP_sha512(), 32, key);
        const QByteArray sealed = enc.mid(121) + enc.mid(41, 16);
        QByteArray plain(sealed.size() - 16, Qt::Uninitialized);
        unsigned long long plainLen = 0;
        ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                      reinterpret_cast<unsigned char*>(plain.data()), &plainLen, nullptr,
                      reinterpret_cast<const unsigned char*>(sealed.constData()), std::size_t(sealed.size()),
                      reinterpret_cast<const unsigned char*>(aad.constData()), std::size_t(aad.size()),
                      p + 17, key),
                  0);
        EXPECT_EQ(sha512hex(plain), sums.value("plain").toString().toLatin1());
        EXPECT_EQ(plain.size(), lengths.value("plain").toInteger());
        inner += plain;
    }
    EXPECT_EQ(at, outer[0].data.size());
    EXPECT_EQ(sha512hex(inner), meta.value("sha512sum").toString().toLatin1());
    EXPECT_TRUE(inner.startsWith("PK"));
}

TEST_F(BackupFileTest, ChunksAreTwentyFourMebibytesAndTheLastOneShorter) {
    const QString plain = tmp.filePath("plain");
    const QString data = tmp.filePath("out.bin");
    writeFileBytes(plain, randomData(kChunkSize));
    BackupMetadata one = encryptInChunks(plain, data, "pw");
    ASSERT_EQ(one.chunks.size(), 1u);
    EXPECT_EQ(one.chunks[0].length.encrypted, kChunkSize + 121);
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("!");
    }
    BackupMetadata two = encryptInChunks(plain, data, "pw");
    ASSERT_EQ(two.chunks.size(), 2u);
    EXPECT_EQ(two.chunks[1].length.plain, 1);
    EXPECT_EQ(two.chunks[1].length.encrypted, 122);
    EXPECT_EQ(QFileInfo(data).size(), kChunkSize + 121 + 122);
    EXPECT_EQ(BackupMetadata::fromJson(two.toJson()).toJson(), two.toJson());

    // A tampered second chunk is named by its number (counted from 1).
    const QString file = assemble({{"big", fileBytes(plain)}}, "pw", [](BackupMetadata& m) {
        m.chunks[1].sha512sum.encrypted = QString(128, 'a');
    });
    try {
        importBackupFileV3(file, "pw", true, kApp, fresh());
        FAIL() << "accepted";
    } catch (const InvalidBackupException& e) {
        static const QRegularExpression expected(
            "^Invalid v3 backup: chunk \\(\\d+ bytes\\) checksum mismatch at index 2\nexpected: a{128}\ngot: "
            "[0-9a-f]{128}$");
        EXPECT_TRUE(expected.match(e.message()).hasMatch()) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(staging()));
}

// Each chunk is a container of its own, sealed without its place in the file: chunks swapped or cut
// off, with "metadata.json" made to match, still open one by one. Only the digest of the whole plain
// archive refuses them, and nothing is extracted before it is checked.
TEST_F(BackupFileTest, ReorderedOrTruncatedChunksFailTheWholeDigestBeforeAnythingIsExtracted) {
    const QString innerPath = tmp.filePath("inner.zip");
    writeZip(innerPath, {{"a", randomData(kChunkSize)}, {"b", randomData(kChunkSize / 2)}}, ZIP_CM_STORE);
    const QString dataPath = tmp.filePath("data.bin");
    const BackupMetadata made = encryptInChunks(innerPath, dataPath, "pw");
    ASSERT_EQ(made.chunks.size(), 2u);
    const QByteArray data = fileBytes(dataPath);
    const qint64 first = made.chunks[0].length.encrypted;
    const QByteArray chunks[] = {data.left(qsizetype(first)), data.mid(qsizetype(first))};
    for (const QByteArray& chunk : chunks)
        EXPECT_NO_THROW(qova_backup::decrypt(
            "pw", {reinterpret_cast<const std::uint8_t*>(chunk.constData()), std::size_t(chunk.size())}));

    struct Case {
        const char* name;
        QByteArray data;
        std::vector<ChunkDetails> chunks;
    };
    const Case cases[] = {
        {"swapped", chunks[1] + chunks[0], {made.chunks[1], made.chunks[0]}},
        {"cut off", chunks[0], {made.chunks[0]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupMetadata m = made;
        m.chunks = c.chunks;
        m.qovaVersion = "1.0.0";
        const QString file = tmp.filePath("altered.zip");
        writeZip(file, {{"data.bin", c.data}, {"metadata.json", m.toJson()}});
        try {
            importBackupFileV3(file, "pw", true, kApp, fresh());
            ADD_FAILURE() << "accepted";
        } catch (const InvalidBackupException& e) {
            EXPECT_TRUE(e.message().startsWith("Invalid v3 backup: SHA512 checksum mismatch"))
                << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(staging()));
    }
}

// The chunks' keys are derived ahead from headers read where metadata.json places them; a "data.bin"
// that is deflated cannot be read that way and derives each key as its chunk is opened. Both roads
// restore the same files and refuse a damaged chunk with the container's own error, in its place.
TEST_F(BackupFileTest, ChunksOpenAlikeWhetherDataBinIsStoredOrDeflated) {
    const QByteArray a = randomData(kChunkSize);
    const QString innerPath = tmp.filePath("inner.zip");
    writeZip(innerPath, {{"a", a}, {"b", "tail"}}, ZIP_CM_STORE);
    const QString dataPath = tmp.filePath("data.bin");
    BackupMetadata made = encryptInChunks(innerPath, dataPath, "pw");
    made.qovaVersion = "1.0.0";
    ASSERT_EQ(made.chunks.size(), 2u);
    const QByteArray data = fileBytes(dataPath);
    const qsizetype second = qsizetype(made.chunks[0].length.encrypted);

    struct Case {
        const char* name;
        const char* password;
        qsizetype at; // a byte of the second chunk's header xored with `mask`, its digest made to match
        char mask;
        const char* thrown;
    };
    const Case cases[] = {
        {"intact", "pw", -1, 0, ""},
        {"wrong password", "wrong", -1, 0, "FailedDecryption"},
        {"unknown version", "pw", 0, 8, "BadProtocolVersion"},
        {"altered salt", "pw", 5, 0x55, "BadChecksum"},
    };
    for (const zip_int32_t method : {ZIP_CM_STORE, ZIP_CM_DEFLATE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (method == ZIP_CM_STORE ? ", stored" : ", deflated"));
            QByteArray altered = data;
            BackupMetadata m = made;
            if (c.at >= 0) {
                // Flipped rather than set, so that a random salt byte can never already hold the value.
                altered[second + c.at] = char(altered[second + c.at] ^ c.mask);
                const qvcommon::Hash512 sum =
                    qvcommon::sha512({reinterpret_cast<const std::uint8_t*>(altered.constData()) + second,
                                      std::size_t(altered.size() - second)});
                m.chunks[1].sha512sum.encrypted =
                    QByteArray(reinterpret_cast<const char*>(sum.data()), qsizetype(sum.size())).toHex();
            }
            const QString file = tmp.filePath("chunks.zip");
            writeZip(file, {{"data.bin", altered}, {"metadata.json", m.toJson()}}, method);
            std::string thrown;
            try {
                importBackupFileV3(file, c.password, true, kApp, fresh());
            } catch (const qova_backup::QovaBackupError& e) {
                thrown = e.what();
            }
            EXPECT_EQ(thrown, c.thrown);
            if (thrown.empty())
                EXPECT_EQ(fileBytes(stagedFilesDir(staging()) + "/a"), a);
            else
                EXPECT_FALSE(QFileInfo::exists(staging()));
        }
    }
}

TEST_F(BackupFileTest, VersionDetection) {
    const QString f = tmp.filePath("f");
    writeFileBytes(f, "");
    EXPECT_THROW(getVersionFile(f), InvalidBackupException);
    writeFileBytes(f, QByteArray(1, 2));
    EXPECT_EQ(getVersionFile(f), BackupVersion::v2);
    EXPECT_THROW(importBackupFile(f, "pw", true, kApp, fresh()), qova_backup::BadDataLength);
    writeFileBytes(f, QByteArray(1, 1));
    EXPECT_EQ(getVersionFile(f), BackupVersion::v1);
    writeFileBytes(f, "garbage");
    EXPECT_EQ(getVersionFile(f), BackupVersion::unknown);
    EXPECT_THROW(importBackupFile(f, "pw", true, kApp, fresh()), UnknownBackupVersionException);
    writeZip(f, {{"data.bin", "x"}});
    EXPECT_EQ(getVersionFile(f), BackupVersion::unknown);
    writeZip(f, {{"metadata.json", R"({"version":2,"sha512sum":"","chunks":[],"qovaVersion":""})"}});
    EXPECT_EQ(getVersionFile(f), BackupVersion::unknown);
    writeZip(f, {{"metadata.json", R"({"version":3,"sha512sum":"","chunks":[],"qovaVersion":""})"}});
    EXPECT_EQ(getVersionFile(f), BackupVersion::v3);
    try {
        importBackupFile(f, "pw", true, kApp, fresh());
        FAIL() << "accepted";
    } catch (const InvalidBackupException& e) {
        EXPECT_EQ(e.message(), "Invalid v3 backup: missing data.bin");
    }
    for (const char* bad :
         {R"({"version":3})", R"({"version":"3","sha512sum":"","chunks":[],"qovaVersion":""})",
          R"({"version":9,"sha512sum":"","chunks":[],"qovaVersion":""})", "[1]", "{"}) {
        writeZip(f, {{"metadata.json", bad}});
        EXPECT_THROW(getVersionFile(f), InvalidBackupException) << bad;
    }
    EXPECT_EQ(toString(BackupVersion::v3), "BackupVersion.v3");
}

TEST_F(BackupFileTest, HostileEntriesAndLengthsAreRefusedWithNothingWritten) {
    const std::vector<std::pair<ZipEntry, QString>> cases{
        {{"../x", "out"}, "unsafe backup entry: ../x, please contact support"},
        {{"wallets/../../x", "out"}, "unsafe backup entry: wallets/../../x, please contact support"},
        {{"/tmp/abs", "out"}, "unsafe backup entry: /tmp/abs, please contact support"},
        {{"link", "/etc/passwd", true}, "unsafe backup entry: link, please contact support"},
    };
    for (const auto& [entry, message] : cases) {
        SCOPED_TRACE(entry.name.toStdString());
        const QString file = assemble({{"a_first", "first"}, entry}, "pw");
        try {
            importBackupFileV3(file, "pw", true, kApp, fresh());
            FAIL() << "accepted";
        } catch (const InvalidBackupException& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_FALSE(QFileInfo::exists(staging()));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("app/x")));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x")));
    }
    // A chunk longer than any the writer makes is refused before it is read.
    const QString file = assemble({{"a", "b"}}, "pw",
                                  [](BackupMetadata& m) { m.chunks[0].length.encrypted = kChunkSize + 122; });
    EXPECT_THROW(importBackupFileV3(file, "pw", true, kApp, fresh()), InvalidBackupException);
    // So is an archive that declares more than the disk can take (here 30,000 full chunks, 755 GB).
    const QString huge = assemble({{"a", "b"}}, "pw", [](BackupMetadata& m) {
        m.chunks.assign(30000, {m.chunks[0].sha512sum, {kChunkSize + 121, kChunkSize}});
    });
    try {
        importBackupFileV3(huge, "pw", true, kApp, fresh());
        FAIL() << "accepted";
    } catch (const InvalidBackupException& e) {
        EXPECT_TRUE(e.message().startsWith("Not enough free space")) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(staging()));
}

TEST_F(BackupFileTest, ForeignApplicationIsRefusedUnlessTheCheckIsOff) {
    EXPECT_EQ(extractBackupAppName("x\nThis is a  Other Wallet  backup. Do not modify"), "Other Wallet");
    EXPECT_EQ(extractBackupAppName("this is a Other backup."), std::nullopt);
    const QString file = assemble({{"a", "b"}}, "pw", {}, "This is a Other Wallet backup. Do not modify.\n");
    try {
        importBackupFile(file, "pw", true, kApp, fresh());
        FAIL() << "accepted";
    } catch (const IncompatibleBackupAppException& e) {
        EXPECT_EQ(e.message(),
                  "This backup was created in Other Wallet and cannot be restored in Corvane Wallet.");
        EXPECT_EQ(e.backupAppName(), "Other Wallet");
        EXPECT_EQ(e.currentAppName(), kApp);
    }
    importBackupFile(file, "pw", false, kApp, fresh());
    EXPECT_EQ(fileBytes(stagedFilesDir(staging()) + "/a"), "b");
    const QString odd = assemble({{"a", "c"}}, "pw", {}, "Made by someone\n");
    importBackupFile(odd, "pw", true, kApp, fresh());
    EXPECT_EQ(fileBytes(stagedFilesDir(staging()) + "/a"), "c");
}

TEST_F(BackupFileTest, LegacyVersionsOneAndTwo) {
    const QString innerPath = tmp.filePath("legacy.zip");
    writeZip(innerPath, {{"README.txt", "top"}, {"wallets/w", "wallet"}, {"~_keychain_dump", "k"}});
    const QByteArray inner = fileBytes(innerPath);
    const auto view = [](const QByteArray& a) {
        return qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(a.constData()),
                                  std::size_t(a.size()));
    };

    const QString v2 = tmp.filePath("v2.bin");
    const qvcommon::Bytes container = qova_backup::encrypt("pw", view(inner), false, 2);
    writeFileBytes(v2,
                   QByteArray(reinterpret_cast<const char*>(container.data()), qsizetype(container.size())));
    importBackupFile(v2, "pw", true, kApp, fresh());
    EXPECT_EQ((treeOf(stagedFilesDir(staging()))),
              (std::map<QString, QByteArray>{{"wallets/w", "wallet"}, {"~_keychain_dump", "k"}}));

    // Version 1: ChaCha20-Poly1305 under SHA-256 of the password and a fixed nonce, written with OpenSSL.
    unsigned char key[32];
    EVP_Digest("pw", 2, key, nullptr, EVP_sha256(), nullptr);
    const QByteArray nonce = QByteArray::fromBase64("Qm7vXk2pLw9sTz4c");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray cipher(inner.size(), Qt::Uninitialized);
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key,
                       reinterpret_cast<const unsigned char*>(nonce.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                      reinterpret_cast<const unsigned char*>(inner.constData()), int(inner.size()));
    EVP_EncryptFinal_ex(ctx, nullptr, &len);
    unsigned char tag[16];
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(ctx);
    const QString v1 = tmp.filePath("v1.bin");
    writeFileBytes(v1, QByteArray(1, 1) + cipher + QByteArray(reinterpret_cast<char*>(tag), 16));
    importBackupFile(v1, "pw", true, kApp, fresh());
    EXPECT_EQ(fileBytes(stagedFilesDir(staging()) + "/README.txt"), "top") << "version 1 has no exclusions";
    try {
        importBackupFile(v1, "wrong", true, kApp, fresh());
        FAIL() << "accepted";
    } catch (const InvalidBackupException& e) {
        EXPECT_TRUE(e.message().contains("message authentication code (MAC)"));
    }
}

TEST(SafeExtractPath, ConfinesEntriesToTheirRoot) {
    const struct {
        const char* entry;
        bool link;
        const char* expected;
    } cases[] = {
        {"a/b.txt", false, "/r/app/a/b.txt"},
        {"a/../b", false, "/r/app/b"},
        {"dir/", false, "/r/app/dir"},
        {"../x", false, nullptr},
        {"a/../../x", false, nullptr},
        {"../app2/x", false, nullptr},
        {"/etc/passwd", false, nullptr},
        {"", false, nullptr},
        {".", false, nullptr},
        {"a", true, nullptr},
    };
    for (const auto& c : cases) {
        const auto got = safeExtractPath("/r/app/", QString::fromUtf8(c.entry), c.link);
        EXPECT_EQ(got, c.expected ? std::optional<QString>(c.expected) : std::nullopt) << c.entry;
    }
    EXPECT_TRUE(isExcludedBackupEntry("/app/README.txt"));
    EXPECT_TRUE(isExcludedBackupEntry("x.lock"));
    EXPECT_FALSE(isExcludedBackupEntry("wallets/monero/README.txt"));
    EXPECT_FALSE(isExcludedBackupEntry("/app/qova.db"));
}

} // namespace
} // namespace qv::backup
