#pragma once
// The application's side of the DNSSEC proof library: C texts in, the proof's bytes or the library's
// error text out. Every native buffer is released once: the error text through the library, the
// proof (the library's malloc, the caller's to free) with free after it is copied. Blocking: call it
// from a background worker.

#include "core_services/native/native_library.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace qv {

// Fails a proof with the library's error text, unchanged.
class TxtProofError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SekdrovFunctions {
    using GetTxtProof = unsigned char* (*)(const char* resolver, const char* name, int* length, char** error);
    using FreeErrorString = void (*)(char* error);
    using ReleaseProof = void (*)(void* proof);

    GetTxtProof getTxtProof = nullptr;
    FreeErrorString freeErrorString = nullptr;
    ReleaseProof releaseProof = nullptr;
};

class SekdrovBinding {
public:
    static constexpr const char* kLibraryName = "sekdrov.framework/sekdrov";
    // A public recursive resolver, as "IPv4 address:port".
    static constexpr const char* kPublicResolver = "1.1.1.1:53";

    // Opens the library and binds its exports; throws NativeLibraryError.
    explicit SekdrovBinding(const QString& directory = NativeLibrary::besideApp());
    explicit SekdrovBinding(SekdrovFunctions functions) : m_fn(functions) {}

    // The proof of `name`'s TXT record; throws TxtProofError.
    QByteArray getTxtProof(const QString& name,
                           const QString& resolver = QString::fromLatin1(kPublicResolver)) const;

private:
    SekdrovFunctions m_fn;
};

} // namespace qv
