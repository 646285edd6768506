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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

struct Timings {
    QMutex mutex;
    QMap<QString, QList<qint64>> table;
    qint64 sinceRollUp = 0;
};
Timings& timings() {
    static Timings instance;
    return instance;
}

} // namespace

void DrazmelTimings::record(const char* name, qint64 micros) {
    Timings& t = timings();
    QMutexLocker guard(&t.mutex);
    t.table[QString::fromLatin1(name)].append(micros);
    if (++t.sinceRollUp <= kRollUpCalls)
        return;
    t.sinceRollUp = 0;
    for (const QString& function : t.table.keys()) {
        QList<qint64>& durations = t.table[function];
        if (durations.size() <= kRollUpCalls)
            continue;
        qint64 sum = 0;
        for (qint64 d : durations)
            sum += d;
        durations.clear();
        t.table[function + QStringLiteral("_1M")].append(sum);
    }
}

QMap<QString, QList<qint64>> DrazmelTimings::table() {
    Timings& t = timings();
    QMutexLocker guard(&t.mutex);
    return t.table;
}

void DrazmelTimings::clear() {
    Timings& t = timings();
    QMutexLocker guard(&t.mutex);
    t.table.clear();
    t.sinceRollUp = 0;
}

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

namespace {

enum class AsciiMatch { same, differs, notAscii };

// Compares `size` bytes of `text` with as many units: the same or not while the bytes are ASCII (an ASCII
// byte decodes to its own unit, so a difference there is one whatever follows), undecided at the first
// byte past it.
AsciiMatch compareAscii(const char* text, const char16_t* units, std::size_t size) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen at a time: the hashes, key images and addresses compared at each update are 64 to 95 long.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(bytes) != 0)
            return AsciiMatch::notAscii;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        const __m128i equal = _mm_and_si128(_mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, zero), low),
                                            _mm_cmpeq_epi16(_mm_unpackhi_epi8(bytes, zero), high));
        if (_mm_movemask_epi8(equal) != 0xffff)
            return AsciiMatch::differs;
    }
#endif
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80)
            return AsciiMatch::notAscii;
        if (units[i] != byte)
            return AsciiMatch::differs;
    }
    return AsciiMatch::same;
}

} // namespace

bool sameText(const QString& earlier, const char* text) noexcept {
    if (text == nullptr)
        return earlier.isEmpty();
    const std::size_t size = std::strlen(text);
    if (static_cast<std::size_t>(earlier.size()) == size) {
        switch (compareAscii(text, reinterpret_cast<const char16_t*>(earlier.constData()), size)) {
        case AsciiMatch::same:
            return true;
        case AsciiMatch::differs:
            return false;
        case AsciiMatch::notAscii:
            break;
        }
    } else {
        // Of another length, only UTF-8 past ASCII can still read as the same units.
        unsigned high = 0;
        for (std::size_t i = 0; i < size; ++i)
            high |= static_cast<unsigned char>(text[i]);
        if ((high & 0x80) == 0)
            return false;
    }
    return QAnyStringView::equal(earlier, QUtf8StringView(text, static_cast<qsizetype>(size)));
}

} // namespace qv::monero
