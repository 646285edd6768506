// Preferences files as a damaged disk or another program may leave them. Opening one either reads
// it, moves it aside as corrupt, or refuses it (StorageError); what was read is written back and
// must read again as the same values.

#include "prefs/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Files live on a RAM-backed directory where one exists: every write of the store is flushed.
QTemporaryDir& workDirectory() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/qvprefs-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/qvprefs-fuzz-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QDir dir(workDirectory().path());
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QString copy = dir.filePath(QStringLiteral("copy.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        const auto prefs = qvprefs::Preferences::open(path);
        if (prefs->movedAsideTo()) {
            if (QFile::exists(path) || !prefs->keys().isEmpty() || !QFile::remove(*prefs->movedAsideTo()))
                std::abort();
        } else {
            QFile::remove(copy);
            const auto written = qvprefs::Preferences::open(copy);
            for (const QString& key : prefs->keys())
                written->set(key, *prefs->get(key));
            const auto reread = qvprefs::Preferences::open(copy);
            if (reread->movedAsideTo() || reread->keys() != prefs->keys())
                std::abort();
            for (const QString& key : prefs->keys()) {
                if (reread->get(key) != prefs->get(key))
                    std::abort();
            }
        }
    } catch (const qvprefs::StorageError&) {
    }
    return 0;
}
