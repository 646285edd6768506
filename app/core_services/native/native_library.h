#pragma once
// Opens the native support libraries by the names the application knows them by ("mweb.dylib",
// "spekra.framework/spekra", "sekdrov.framework/sekdrov", "drazmel.dylib", "zenvik.framework/zenvik") from
// our shared objects beside App.

#include <QLibrary>
#include <QString>

#include <memory>
#include <stdexcept>

namespace qv {

// The loader's own message: a library that cannot be opened or a symbol that is missing.
class NativeLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NativeLibrary {
public:
    // The folder of the shared object holding this code: App, or a test binary linking it.
    static QString besideApp();
    // "libmweb.so" for "mweb.dylib" and so on; empty for a name that is not one of ours.
    static QString fileNameFor(const QString& libraryName);

    // Throws NativeLibraryError with the loader's text when the library cannot be opened.
    static NativeLibrary open(const QString& libraryName, const QString& directory = besideApp());

    // Throws NativeLibraryError when the library has no such export.
    template <class Fn> Fn resolve(const char* symbol) const {
        return reinterpret_cast<Fn>(resolveAny(symbol));
    }

    QString fileName() const { return m_library->fileName(); }

private:
    explicit NativeLibrary(std::shared_ptr<QLibrary> library) : m_library(std::move(library)) {}
    QFunctionPointer resolveAny(const char* symbol) const;

    // Open for the rest of the process: the libraries keep threads and state that must not vanish.
    std::shared_ptr<QLibrary> m_library;
};

} // namespace qv
