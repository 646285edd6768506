#pragma once
// File writes that a crash or a full disk cannot leave half done: the new content goes to a temporary
// file beside the target, is flushed to the disk, and is then renamed over the target.

#include "core/file_system_error.h"

#include <qvcommon/bytes.h>

#include <QByteArray>
#include <QString>

namespace qv {

// All throw FileSystemError.
QByteArray readWholeFile(const QString& path);

// Writes path + ".tmp" (replacing a left-over one) readable by the owner only, flushes it, renames it
// over path and flushes the directory. On failure path is unchanged and the temporary file is gone.
void writeFileAtomically(const QString& path, qvcommon::ByteView data);

// The same route for a copy: `to` holds either its old content or all of `from`.
void copyFileAtomically(const QString& from, const QString& to);

} // namespace qv
