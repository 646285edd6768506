#pragma once
// The Monero library as the engine reaches it: opened by its file name at the first call, each export
// resolved by name the first time a call site runs, with the export's type taken from the library's own
// C header (declarations only: App does not link the library). Safe from any thread, so workers bind
// through the same instance.

#include "core_services/native/native_library.h"

#include <wallet2_api_c.h>

#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace qv::monero {

class Drazmel {
public:
    static constexpr const char* kLibraryName = "drazmel.dylib";

    // The process-wide library, opened on first use from `directory()`; throws NativeLibraryError.
    static const NativeLibrary& library();
    // Where the library is looked for: beside App unless set before the first call (tests).
    static QString directory();
    static void setDirectory(const QString& directory);

    // Throws MoneroWalletException naming what differs when the opened library was not built from the
    // interface this binary was compiled against (header, source and export list checksums).
    static void checkChecksums();

    template <class Fn> static Fn resolve(const char* symbol) { return library().resolve<Fn>(symbol); }
};

// How long each export took, in microseconds, per call and in call order, for the developers' call
// profiler. Safe from any thread. To bound the table, once more than kRollUpCalls calls have completed
// since the last roll-up, every list longer than that is summed into one value appended under its name
// followed by "_1M", and emptied.
class DrazmelTimings {
public:
    static constexpr qint64 kRollUpCalls = 1'000'000;
    static void record(const char* name, qint64 micros);
    static QMap<QString, QList<qint64>> table();
    static void clear();
};

namespace detail {
// A call of the export that `Site` binds, timed with a steady clock; the same type as the export.
template <class Fn, class Site> struct TimedExport;
template <class R, class... A, class Site> struct TimedExport<R (*)(A...), Site> {
    static R call(A... args) {
        struct Stamp {
            std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
            ~Stamp() {
                DrazmelTimings::record(Site::label(), std::chrono::duration_cast<std::chrono::microseconds>(
                                                          std::chrono::steady_clock::now() - start)
                                                          .count());
            }
        } stamp;
        return Site::bound()(args...);
    }
};
} // namespace detail

// An owned text from the library: copied and released with MONERO_free; a null pointer gives "".
QString takeText(const char* text);
// The same, but none for a null pointer.
std::optional<QString> takeOptionalText(const char* text);
// An owned text from the library held as it came, released with MONERO_free when it goes: for a caller
// that often only compares it with a text it has.
class LibraryText {
public:
    explicit LibraryText(const char* text) noexcept : m_text(text) {}
    ~LibraryText();
    LibraryText(const LibraryText&) = delete;
    LibraryText& operator=(const LibraryText&) = delete;
    const char* get() const noexcept { return m_text; }
    // The text as takeText gives it; released at once.
    QString take();

private:
    const char* m_text;
};
// Whether the library's UTF-8 `text` reads as `earlier`, without decoding it: ASCII is compared in place,
// anything else through the UTF-8 comparison. A null pointer reads as "".
bool sameText(const QString& earlier, const char* text) noexcept;

// A native handle carried to a worker as an integer and back.
inline std::uintptr_t handleValue(void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}
inline void* handleFrom(std::uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

} // namespace qv::monero

// The export `name`, bound on the first pass through this call site (a missing export fails there), each
// call timed into DrazmelTimings.
#define DRAZMEL(name)                                                                                        \
    ([]() -> decltype(&::name) {                                                                             \
        struct Site {                                                                                        \
            static const char* label() { return #name; }                                                     \
            static decltype(&::name) bound() {                                                               \
                static const auto fn = ::qv::monero::Drazmel::resolve<decltype(&::name)>(#name);             \
                return fn;                                                                                   \
            }                                                                                                \
        };                                                                                                   \
        (void)Site::bound();                                                                                 \
        return &::qv::monero::detail::TimedExport<decltype(&::name), Site>::call;                            \
    }())
