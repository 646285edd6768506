#pragma once
// The files of a folder a test made: a file's bytes, written or read, and the files that hold a given text.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qv::test {

// A missing file reads as no bytes.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's text (UTF-8); a missing file reads as the empty text.
inline QString fileText(const QString& path) {
    return QString::fromUtf8(fileBytes(path));
}

// Replaces the file's bytes, making its folder first.
inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
    ASSERT_TRUE(f.flush()) << path.toStdString();
}

// Every file below a folder (hidden ones included) whose bytes contain `needle`.
inline QStringList filesContaining(const QString& root, const QByteArray& needle) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (fileBytes(it.filePath()).contains(needle))
            out << QDir(root).relativeFilePath(it.filePath());
    }
    return out;
}

} // namespace qv::test
