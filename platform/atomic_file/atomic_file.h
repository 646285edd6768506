#pragma once
// File writes that a crash or a full disk cannot leave half done, and files and directories that only
// their owner can read.
//
// The new content goes to a temporary file of its own beside the target (a unique name per write, so
// two writers never share one), every write and the close are checked, the file is flushed to the
// disk, renamed over the target, and the directory is flushed so that the rename itself survives a
// crash. When any step before the rename fails, the target keeps its previous content and the
// temporary file is removed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

namespace qvfile {

// The file system refused a step; the message names the step, the path and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FileError.
QByteArray readWholeFile(const QString& path);

// Replaces path by data, readable and writable by the owner only. The directory must exist. Throws
// FileError; when the rename happened but the directory could not be flushed, the target already
// holds the new content and the message says that the change may not survive a crash.
void writeFileAtomically(const QString& path, QByteArrayView data);

// The same route for a copy: `to` holds either its old content or all of `from`.
void copyFileAtomically(const QString& from, const QString& to);

// Creates the directory and any missing parents with mode 0700 and tightens an existing one to 0700.
// Parents that exist already are left as they are. Throws FileError.
void makePrivateDirectory(const QString& path);

// Takes group and other permissions away from an existing file or directory; nothing when it is
// absent. Throws FileError.
void makePrivate(const QString& path);

// Throws FileError for a path nothing may be deleted under: empty, relative or the root.
void requireDeletablePath(const QString& path);

// True for a name of the writer's temporary files ("<file>.tmp-XXXXXX").
bool isWriterTemporary(const QString& fileName);

// Removes, below the directory, the temporary files that killed writers left: those that no running
// writer holds. The number removed. Refuses (FileError) an empty or relative path.
int removeLeftoverTemporaries(const QString& directory);

// Removes a file, a link or a whole directory tree. Refuses (FileError) an empty or relative path and
// the root, so a path built from a missing setting can never reach the working directory. True when
// nothing is left at the path.
bool removeTree(const QString& path);

} // namespace qvfile
