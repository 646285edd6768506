#include "atomic_file/atomic_file.h"

#include "small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvfile {
namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries(const QString& sub = QString()) const {
        return QDir(sub.isEmpty() ? dir.path() : path(sub))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static int modeOf(const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, ReplacesTheFileOwnerOnlyAndLeavesNoTemporaryFile) {
    const QString file = path(QStringLiteral("f"));
    writeFileAtomically(file, "first");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    writeFileAtomically(file, "second");
    EXPECT_EQ(readWholeFile(file), QByteArray("second"));
    EXPECT_EQ(modeOf(file), 0600);
    // Empty content is content too.
    writeFileAtomically(file, QByteArrayView());
    EXPECT_EQ(readWholeFile(file), QByteArray());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("f")});
}

TEST_F(AtomicFileTest, ALeftOverTemporaryFileOfAnEarlierWriteIsNeitherUsedNorInTheWay) {
    const QString file = path(QStringLiteral("f"));
    // What a crash of another writer leaves, with a name a fixed-name writer would pick.
    QFile stale(file + QStringLiteral(".tmp"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    writeFileAtomically(file, "new");
    EXPECT_EQ(readWholeFile(file), QByteArray("new"));
    EXPECT_EQ(readWholeFile(file + QStringLiteral(".tmp")), QByteArray("stale"));
}

// The clean-up of a start removes what killed writers left, at any depth, but not a temporary file that
// a running writer holds (its lock, taken here on a descriptor of the test's own), nor anything else.
TEST_F(AtomicFileTest, LeftoverTemporaryFilesGoUnlessAWriterHoldsThem) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("wallets/bitcoin/Main")));
    const auto make = [&](const QString& name) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    const QStringList left{QStringLiteral("preferences.json.tmp-a1B2c3"),
                           QStringLiteral("wallets/bitcoin/Main/Main.tmp-ZZ9zz9")};
    const QStringList kept{QStringLiteral("wallets/bitcoin/Main/Main"), QStringLiteral("f.tmp"),
                           QStringLiteral("f.tmp-short"),
                           QStringLiteral("wallets/bitcoin/Main/Main.tmp-held01")};
    for (const QString& name : left + kept)
        make(name);
    const int held = ::open(QFile::encodeName(path(kept.last())).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(removeLeftoverTemporaries(dir.path()), int(left.size()));
    for (const QString& name : left)
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
    ::close(held);
    EXPECT_EQ(removeLeftoverTemporaries(dir.path()), 1);
    EXPECT_THROW(removeLeftoverTemporaries(QStringLiteral("relative")), FileError);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsThePreviousFileRemovesItsTemporaryFileAndSaysWhy) {
    const QString sub = path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString file = sub + QStringLiteral("/f");
    qv::test::SmallFilesystem small(sub);
    writeFileAtomically(file, "previous");
    small.fill();
    const QByteArray big(256 * 1024, 'n');
    try {
        writeFileAtomically(file, big);
        FAIL() << "a write on " << small.kind() << " succeeded";
    } catch (const FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(file)) << e.what();
        const QString reason = QString::fromUtf8(e.what());
        EXPECT_TRUE(reason.contains(QStringLiteral("No space left")) ||
                    reason.contains(QStringLiteral("too large")))
            << e.what();
    }
    EXPECT_EQ(readWholeFile(file), QByteArray("previous"));
    QStringList left = entries(QStringLiteral("small"));
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, QStringList{QStringLiteral("f")});
}

TEST_F(AtomicFileTest, AMissingDirectoryOrSourceIsAnErrorNamingThePath) {
    const QString file = path(QStringLiteral("no/such/f"));
    try {
        writeFileAtomically(file, "x");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(file)) << e.what();
    }
    EXPECT_THROW(copyFileAtomically(path(QStringLiteral("absent")), path(QStringLiteral("to"))), FileError);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("to"))));
}

TEST_F(AtomicFileTest, CopiesWholeFiles) {
    writeFileAtomically(path(QStringLiteral("a")), QByteArray(100000, 'a'));
    writeFileAtomically(path(QStringLiteral("b")), "old");
    copyFileAtomically(path(QStringLiteral("a")), path(QStringLiteral("b")));
    EXPECT_EQ(readWholeFile(path(QStringLiteral("b"))), QByteArray(100000, 'a'));
}

TEST_F(AtomicFileTest, PrivateDirectoriesAreMadeAndTightenedWithoutTouchingExistingParents) {
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    makePrivateDirectory(path(QStringLiteral("a/b")));
    EXPECT_EQ(modeOf(dir.path()), 0755);
    EXPECT_EQ(modeOf(path(QStringLiteral("a"))), 0700);
    EXPECT_EQ(modeOf(path(QStringLiteral("a/b"))), 0700);
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("a/b"))).constData(), 0775), 0);
    makePrivateDirectory(path(QStringLiteral("a/b")));
    EXPECT_EQ(modeOf(path(QStringLiteral("a/b"))), 0700);

    writeFileAtomically(path(QStringLiteral("f")), "x");
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("f"))).constData(), 0664), 0);
    makePrivate(path(QStringLiteral("f")));
    EXPECT_EQ(modeOf(path(QStringLiteral("f"))), 0600);
    EXPECT_NO_THROW(makePrivate(path(QStringLiteral("absent"))));
    EXPECT_THROW(makePrivateDirectory(path(QStringLiteral("f"))), FileError);
}

TEST_F(AtomicFileTest, RemoveTreeDeletesOnlyAbsolutePaths) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tree/sub")));
    writeFileAtomically(path(QStringLiteral("tree/sub/f")), "x");
    writeFileAtomically(path(QStringLiteral("keep")), "x");
    for (const QString& bad : {QString(), QStringLiteral("tree"), QStringLiteral("./tree"),
                               QStringLiteral("/"), QStringLiteral("//")})
        EXPECT_THROW(removeTree(bad), FileError) << bad.toStdString();
    EXPECT_TRUE(removeTree(path(QStringLiteral("tree"))));
    EXPECT_TRUE(removeTree(path(QStringLiteral("absent"))));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("keep")});
    EXPECT_TRUE(removeTree(path(QStringLiteral("keep"))));
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
} // namespace qvfile
