// Sharing on this desktop: the text on the clipboard with its bar, files and bytes saved where the save
// dialog says, a cancel that writes nothing, and a failed write that leaves the chosen place as it was.

#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/share_util.h"

#include <atomic_file/atomic_file.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

class ShareUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dialogs = std::make_shared<ScriptedFileDialogs>();
        setFileDialogs(dialogs);
        window.resize(400, 600);
        window.show();
    }
    void TearDown() override { setFileDialogs(nullptr); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    QWidget window;
};

TEST_F(ShareUtilTest, TextGoesToTheClipboardWithTheBar) {
    ShareUtil::share(&window, QStringLiteral("bitcoin:bc1qxyz?amount=0.1"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bitcoin:bc1qxyz?amount=0.1");
    const auto bars = window.findChildren<QLabel*>();
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_EQ(bars.last()->text(), "Copied to Clipboard");
    EXPECT_TRUE(dialogs->requests.empty());
}

TEST_F(ShareUtilTest, FilesAndBytesAreSavedWhereTheDialogSays) {
    const QString source = path(QStringLiteral("export.csv"));
    qvfile::writeFileAtomically(source, QByteArrayLiteral("a,b\n1,2\n"));
    dialogs->answers = {path(QStringLiteral("chosen.csv")), path(QStringLiteral("qr.png"))};
    EXPECT_TRUE(ShareUtil::shareFile(&window, source));
    EXPECT_EQ(qvfile::readWholeFile(path(QStringLiteral("chosen.csv"))), QByteArrayLiteral("a,b\n1,2\n"));
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_TRUE(dialogs->requests[0].save);
    EXPECT_EQ(dialogs->requests[0].suggestedName, "export.csv");

    const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\nbytes");
    EXPECT_TRUE(ShareUtil::sharePng(&window, png, QStringLiteral("receive_qr.png")));
    EXPECT_EQ(qvfile::readWholeFile(path(QStringLiteral("qr.png"))), png);
    EXPECT_EQ(dialogs->requests[1].suggestedName, "receive_qr.png");
}

TEST_F(ShareUtilTest, ACancelWritesNothingAndAFailedWriteKeepsTheOldFile) {
    dialogs->answers = {std::nullopt};
    EXPECT_FALSE(ShareUtil::sharePng(&window, QByteArrayLiteral("x"), QStringLiteral("qr.png")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);

    // A place inside a folder that does not exist cannot be written.
    dialogs->answers = {path(QStringLiteral("missing/qr.png"))};
    EXPECT_THROW(ShareUtil::sharePng(&window, QByteArrayLiteral("x"), QStringLiteral("qr.png")),
                 qvfile::FileError);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing/qr.png"))));
}

} // namespace
} // namespace qv::kit
