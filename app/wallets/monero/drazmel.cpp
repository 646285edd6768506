#include "wallets/monero/drazmel.h"

#include "wallets/monero/monero_exceptions.h"

#include <drazmel_checksums.h>

#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <memory>

namespace qv::monero {

namespace {

QMutex& lock() {
    static QMutex mutex;
    return mutex;
}
QString& configuredDirectory() {
    static QString dir;
    return dir;
}
std::unique_ptr<NativeLibrary>& opened() {
    static std::unique_ptr<NativeLibrary> library;
    return library;
}

} // namespace

QString Drazmel::directory() {
    QMutexLocker guard(&lock());
    return configuredDirectory().isEmpty() ? NativeLibrary::besideApp() : configuredDirectory();
}

void Drazmel::setDirectory(const QString& directory) {
    QMutexLocker guard(&lock());
    configuredDirectory() = directory;
}

const NativeLibrary& Drazmel::library() {
    QMutexLocker guard(&lock());
    if (!opened()) {
        const QString dir =
            configuredDirectory().isEmpty() ? NativeLibrary::besideApp() : configuredDirectory();
        opened() =
            std::make_unique<NativeLibrary>(NativeLibrary::open(QString::fromLatin1(kLibraryName), dir));
    }
    return *opened();
}

void Drazmel::checkChecksums() {
    const struct {
        const char* what;
        const char* (*read)();
        const char* expected;
    } kChecks[] = {
        {"header", DRAZMEL(MONERO_checksum_wallet2_api_c_h), DRAZMEL_CHECKSUM_HEADER},
        {"source", DRAZMEL(MONERO_checksum_wallet2_api_c_cpp), DRAZMEL_CHECKSUM_SOURCE},
        {"export list", DRAZMEL(MONERO_checksum_wallet2_api_c_exp), DRAZMEL_CHECKSUM_EXPORTS},
    };
    for (const auto& check : kChecks) {
        // The checksum texts belong to the library: never released.
        const char* found = check.read();
        const QString actual = found == nullptr ? QString() : QString::fromLatin1(found);
        if (actual != QLatin1String(check.expected))
            throw MoneroWalletException(
                QStringLiteral("The Monero library's %1 checksum is %2, expected %3")
                    .arg(QLatin1String(check.what), actual, QLatin1String(check.expected)));
    }
}

QString takeText(const char* text) {
    if (text == nullptr)
        return {};
    QString copy = QString::fromUtf8(text);
    DRAZMEL(MONERO_free)(const_cast<char*>(text));
    return copy;
}

std::optional<QString> takeOptionalText(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    return takeText(text);
}

} // namespace qv::monero
