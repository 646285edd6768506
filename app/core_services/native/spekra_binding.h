#pragma once
// The application's side of the silent-payment scan library: a receiver and one transaction's
// outputs and tweak in, the library's result object out. The records are laid out with the C
// allocator and released once each; the result text goes back through the library. Server data is
// checked first, since the library reads fixed widths: output keys that are not 32 bytes are left
// out, a transaction whose tweak is not 33 bytes is skipped. Blocking: call it from a worker.

#include "core_services/native/native_library.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <stdexcept>

namespace qv {

// A scan that cannot be answered: a receiver key of the wrong length, no result from the library,
// or a result that is not a JSON object.
class SilentPaymentScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Receiver {
    QString bScan;  // scan private key, 32 bytes in hex
    QString BSpend; // spend public key, 33 bytes compressed in hex
    bool isTestnet = false;
    QList<int> labels;
    int labelsLen = 0;

    QJsonObject toJson() const;
    static Receiver fromJson(const QJsonObject& json);
    bool operator==(const Receiver&) const = default;
};

struct SpekraFunctions {
    using ScanOutputs = char* (*)(const void* params);
    using FreePointer = void (*)(char* text);
    using Allocate = void* (*)(std::size_t count, std::size_t size);
    using Release = void (*)(void* memory);

    ScanOutputs apiScanOutputs = nullptr;
    FreePointer freePointer = nullptr;
    // The C allocator, replaceable so that tests can count what is handed out and given back.
    Allocate allocate = nullptr;
    Release release = nullptr;
};

class SpekraBinding {
public:
    static constexpr const char* kLibraryName = "spekra.framework/spekra";

    // Opens the library and binds its exports; throws NativeLibraryError.
    explicit SpekraBinding(const QString& directory = NativeLibrary::besideApp());
    explicit SpekraBinding(SpekraFunctions functions) : m_fn(functions) {}

    // `outputs`: one entry per output, its first element the x-only key in hex (the rest ignored).
    // Gives label group → output key → private-key tweak; empty when nothing is found or the
    // transaction is skipped. Throws SilentPaymentScanError.
    QJsonObject scanOutputs(const QList<QStringList>& outputs, const QString& tweak,
                            const Receiver& receiver) const;

private:
    SpekraFunctions m_fn;
};

} // namespace qv
