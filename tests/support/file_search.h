#pragma once
// What a test looks for in a folder it made: a file's bytes, and the files that hold a given text.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

namespace qv::test {

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
