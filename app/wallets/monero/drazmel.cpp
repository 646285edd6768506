#include "wallets/monero/drazmel.h"

#include "wallets/monero/monero_exceptions.h"

#include <drazmel_checksums.h>

#include <QAnyStringView>
#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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

LibraryText::~LibraryText() {
    if (m_text != nullptr)
        DRAZMEL(MONERO_free)(const_cast<char*>(m_text));
}

QString LibraryText::take() {
    return takeText(std::exchange(m_text, nullptr));
}

bool sameText(const QString& earlier, const char* text) noexcept {
    if (text == nullptr)
        return earlier.isEmpty();
    const auto size = static_cast<qsizetype>(std::strlen(text));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // ASCII, as hashes, amounts and most labels are, is compared unit by unit in one pass without a branch,
    // which the compiler vectorises; anything else through the UTF-8 comparison.
    unsigned high = 0;
    if (size == earlier.size()) {
        const ushort* const units = earlier.utf16();
        unsigned differ = 0;
        for (qsizetype i = 0; i < size; ++i) {
            high |= bytes[i];
            differ |= static_cast<unsigned>(units[i]) ^ bytes[i];
        }
        if ((high & 0x80) == 0)
            return differ == 0;
    } else {
        for (qsizetype i = 0; i < size; ++i)
            high |= bytes[i];
        if ((high & 0x80) == 0)
            return false;
    }
    return QAnyStringView::equal(earlier, QUtf8StringView(text, size));
}

} // namespace qv::monero
