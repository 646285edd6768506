#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"

#include "core/qova_exception.h"
#include "core_services/text_normalization.h"

#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/random.h>

namespace qv {
namespace {

constexpr int kBitsPerWord = 11;
constexpr int kStrengthBits = 264;
constexpr const char* kSegwitPrefix = "100";
// One digest in 4,096 starts with "100"; a source that misses this many times in a row is broken.
constexpr int kMaxPasses = 100000;
// A real source gives a BIP-39 phrase that is also a segwit phrase once in 4,096 draws: this many in a
// row mean the source is broken.
constexpr int kMaxBip39Draws = 16;

qvcommon::ByteView view(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

// The phrase's copies made here are wiped: most phrases tried while generating are refused.
QString versionDigest(const QString& phrase) {
    QString normalized = normalizeElectrumText(phrase);
    QByteArray text = normalized.toUtf8();
    const auto mac = qvcommon::hmacSha512(qvcommon::view("Seed version"), view(text));
    text.fill('\0');
    normalized.fill(QChar(0));
    return QString::fromStdString(qvcommon::toHex(mac));
}

// floor(8·size / 11) words, from the lowest bits of the big-endian number the bytes spell, read straight
// from the bytes so that no other copy of them is made.
QString wordsOf(const std::uint8_t* data, std::size_t size) {
    const std::size_t count = 8 * size / kBitsPerWord;
    const std::size_t first = 8 * size - kBitsPerWord * count;
    const QStringList& list = englishWordlist();
    QStringList words;
    for (std::size_t w = 0; w < count; ++w) {
        int index = 0;
        for (std::size_t bit = first + w * kBitsPerWord; bit < first + (w + 1) * kBitsPerWord; ++bit)
            index = index << 1 | (data[bit / 8] >> (7 - bit % 8) & 1);
        words << list.at(index);
    }
    return words.join(QLatin1Char(' '));
}

QByteArray passwordBytes(const QString& phrase) {
    QByteArray out;
    for (const char32_t c : phrase.toUcs4()) {
        if (c <= 0xFF)
            out.append(static_cast<char>(c));
        else
            out.append(QString::fromUcs4(&c, 1).toUtf8());
    }
    return out;
}

} // namespace

const QStringList& englishWordlist() {
    static const QStringList list = [] {
        QStringList words;
        words.reserve(2048);
        for (const auto w : qvcommon::wordlists::english)
            words << QString::fromUtf8(w.data(), qsizetype(w.size()));
        return words;
    }();
    return list;
}

QString normalizeElectrumText(const QString& text) {
    // Spacing never changes a phrase: runs of white space count as one blank.
    return normalizeText(text).simplified();
}

void maskBytes(QByteArray& bytes, int bits) {
    const int k = bits / 8;
    const int n = int(bytes.size()) - k - 1;
    if (n < 0)
        return;
    bytes[n] = static_cast<char>(static_cast<std::uint8_t>(bytes[n]) & ((1 << (bits % 8)) - 1));
    for (int i = n - 1; i >= 0; --i)
        bytes[i] = 0;
}

QString bufferToBin(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size() * 8);
    for (const char b : bytes)
        for (int bit = 7; bit >= 0; --bit)
            out += (static_cast<std::uint8_t>(b) >> bit & 1) ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

QString encode(QByteArray& bytes) {
    maskBytes(bytes, kBitsPerWord * int(8 * bytes.size() / kBitsPerWord));
    return wordsOf(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

QList<bool> prefixMatches(const QString& phrase, const QStringList& prefixes) {
    const QString digest = versionDigest(phrase);
    QList<bool> out;
    for (const auto& prefix : prefixes)
        out << digest.startsWith(prefix.toLower());
    return out;
}

QCoro::Task<bool> checkIfMnemonicIsElectrum2(QString phrase) {
    co_return isElectrumSegwitPhrase(phrase);
}

bool isElectrumSegwitPhrase(const QString& phrase) {
    return prefixMatches(phrase, {QString::fromLatin1(kSegwitPrefix)}).front();
}

bool matchesAnyPrefix(const QString& phrase) {
    const auto answers = prefixMatches(phrase, {QString::fromLatin1(kSegwitPrefix), QStringLiteral("eb")});
    return answers.contains(true);
}

bool validateMnemonic(const QString& phrase) {
    try {
        return matchesAnyPrefix(phrase);
    } catch (...) {
        return false;
    }
}

QCoro::Task<QString> generateElectrumMnemonic(SecureBytesSource source) {
    if (!source)
        source = [](std::size_t count) { return qvcommon::secureRandom(count); };
    const std::size_t byteCount = (kStrengthBits + 7) / 8;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const qvcommon::SecureBytes bytes = source(byteCount);
        if (bytes.size() != byteCount)
            throw QovaException(QStringLiteral("The secure random source gave %1 bytes instead of %2")
                                    .arg(bytes.size())
                                    .arg(byteCount));
        // 264 bits of 33 bytes make exactly 24 words: no bit to mask.
        QString phrase = wordsOf(bytes.data(), bytes.size());
        if (isElectrumSegwitPhrase(phrase))
            co_return phrase;
        phrase.fill(QChar(0));
    }
    throw QovaException(QStringLiteral("The secure random source never gave a usable seed"));
}

QString generateBip39Mnemonic(int entropyBytes, const SecureBytesSource& source) {
    const SecureBytesSource draw =
        source ? source : SecureBytesSource([](std::size_t count) { return qvcommon::secureRandom(count); });
    for (int pass = 0; pass < kMaxBip39Draws; ++pass) {
        const qvcommon::SecureBytes entropy = draw(std::size_t(entropyBytes));
        if (entropy.size() != std::size_t(entropyBytes))
            throw QovaException(QStringLiteral("The secure random source gave %1 bytes instead of %2")
                                    .arg(entropy.size())
                                    .arg(entropyBytes));
        const qvcommon::SecureString words = qvcommon::bip39::entropyToMnemonic(entropy);
        QString phrase = QString::fromUtf8(words.data(), qsizetype(words.size()));
        if (!isElectrumSegwitPhrase(phrase))
            return phrase;
        phrase.fill(QChar(0));
    }
    throw QovaException(QStringLiteral("The secure random source never gave a usable seed"));
}

QCoro::Task<QByteArray> mnemonicToSeedBytes(QString phrase, QString passphrase) {
    const QByteArray password = passwordBytes(normalizeElectrumText(phrase));
    const QByteArray salt = QByteArrayLiteral("electrum") + normalizeElectrumText(passphrase).toUtf8();
    const auto seed = qvcommon::pbkdf2HmacSha512(view(password), view(salt), 2048, 64);
    co_return QByteArray(reinterpret_cast<const char*>(seed.data()), qsizetype(seed.size()));
}

} // namespace qv
