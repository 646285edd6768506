#include "core_services/key_utils.h"

#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"

#include <array>
#include <cstdint>

namespace qv {
namespace {

using Version = std::array<std::uint8_t, 4>;

constexpr Version zpubVersion{0x04, 0xB2, 0x47, 0x46};
constexpr Version vpubVersion{0x04, 0x5F, 0x1C, 0xF6};
constexpr Version ltubVersion{0x01, 0x9D, 0xA4, 0x62};
constexpr Version xpubVersion{0x04, 0x88, 0xB2, 0x1E};
constexpr Version tpubVersion{0x04, 0x35, 0x87, 0xCF};

struct Replacement {
    Version from;
    Version to;
};

template <std::size_t N>
QString replaceVersion(const QString& key, const std::array<Replacement, N>& table,
                       const char* failurePrefix) {
    try {
        qvcommon::Bytes bytes = qvcommon::base58CheckDecode(key.toStdString());
        if (bytes.size() < 4)
            throw InvalidArgumentError(QStringLiteral("Invalid extended public key length"));
        for (const auto& r : table) {
            if (std::equal(r.from.begin(), r.from.end(), bytes.begin())) {
                std::copy(r.to.begin(), r.to.end(), bytes.begin());
                return QString::fromStdString(qvcommon::base58CheckEncode(bytes));
            }
        }
        return key;
    } catch (const InvalidArgumentError& e) {
        throw InvalidArgumentError(QString::fromLatin1(failurePrefix) + e.message());
    } catch (const std::exception& e) {
        throw InvalidArgumentError(QString::fromLatin1(failurePrefix) + QString::fromUtf8(e.what()));
    }
}

} // namespace

QString convertAnyToXpub(const QString& key) {
    const QString lower = key.toLower();
    if (lower.startsWith(QLatin1String("zpub")))
        return convertZpubToXpub(key);
    if (lower.startsWith(QLatin1String("ltub")))
        return convertLtubToXpub(key);
    return key;
}

QString convertZpubToXpub(const QString& key) {
    static constexpr std::array<Replacement, 2> table{
        {{zpubVersion, xpubVersion}, {vpubVersion, tpubVersion}}};
    return replaceVersion(key, table, "Failed to convert zpub to xpub: ");
}

QString convertLtubToXpub(const QString& key) {
    static constexpr std::array<Replacement, 1> table{{{ltubVersion, xpubVersion}}};
    return replaceVersion(key, table, "Failed to convert ltub to xpub: ");
}

const QByteArray& psbtMagicBytes() {
    static const QByteArray magic("psbt\xff", 5);
    return magic;
}

QByteArray MnemonicBip39::toSeed(const QString& mnemonic, const std::optional<QString>& passphrase) {
    QByteArray phrase = mnemonic.toUtf8();
    QByteArray pass = passphrase.value_or(QString()).toUtf8();
    const qvcommon::SecureBytes seed =
        qvcommon::bip39::toSeed(std::string_view(phrase.constData(), std::size_t(phrase.size())),
                                std::string_view(pass.constData(), std::size_t(pass.size())));
    qvcommon::secureWipe(phrase.data(), std::size_t(phrase.size()));
    qvcommon::secureWipe(pass.data(), std::size_t(pass.size()));
    return QByteArray(reinterpret_cast<const char*>(seed.data()), qsizetype(seed.size()));
}

} // namespace qv
