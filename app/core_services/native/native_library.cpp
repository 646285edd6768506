#include "core_services/native/native_library.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace qv {

QString NativeLibrary::besideApp() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&NativeLibrary::besideApp), &info) == 0 ||
        info.dli_fname == nullptr)
        return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString NativeLibrary::fileNameFor(const QString& libraryName) {
    static const struct {
        const char* name;
        const char* file;
    } kMap[] = {
        {"mweb.dylib", "libmweb.so"},
        {"spekra.framework/spekra", "libspekra.so"},
        {"sekdrov.framework/sekdrov", "libsekdrov.so"},
        {"drazmel.dylib", "libdrazmel.so"},
        {"zenvik.framework/zenvik", "libzenvik.so"},
    };
    for (const auto& entry : kMap)
        if (libraryName == QLatin1String(entry.name))
            return QString::fromLatin1(entry.file);
    return {};
}

NativeLibrary NativeLibrary::open(const QString& libraryName, const QString& directory) {
    const QString file = fileNameFor(libraryName);
    if (file.isEmpty())
        throw NativeLibraryError("no native library is known as " + libraryName.toStdString());
    // An ordinary load: the Zcash engine carries its SQLCipher inside, every symbol of it local, so it binds
    // to it whatever plain SQLite this process has under the same names.
    auto library = std::make_shared<QLibrary>(QDir(directory).filePath(file));
    if (!library->load())
        throw NativeLibraryError(library->errorString().toStdString());
    return NativeLibrary(std::move(library));
}

QFunctionPointer NativeLibrary::resolveAny(const char* symbol) const {
    const QFunctionPointer fn = m_library->resolve(symbol);
    if (fn == nullptr)
        throw NativeLibraryError(
            (m_library->fileName() + " has no export " + QString::fromLatin1(symbol)).toStdString());
    return fn;
}

} // namespace qv
