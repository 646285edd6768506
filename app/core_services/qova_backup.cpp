#include "core_services/qova_backup.h"

#include "core_services/off_thread.h"

#include <qvcommon/cipher.h>
#include <qvcommon/hash.h>
#include <qvcommon/random.h>

#include <algorithm>

namespace qv::qova_backup {
namespace {

SecureBytes utf8Secret(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    SecureBytes out(utf8.begin(), utf8.end());
    qvcommon::secureWipe(utf8.data(), std::size_t(utf8.size()));
    return out;
}

ByteView bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

} // namespace

QByteArray VersionParameters::contextText() const {
    return QByteArrayLiteral("Qova Wallet backup v") + QByteArray::number(version);
}

SecureBytes VersionParameters::deriveKey(const QString& password, ByteView salt) const {
    return qvcommon::pbkdf2HmacSha512(utf8Secret(password), salt, iterations, 32);
}

const std::vector<VersionParameters>& getAllVersions() {
    static const std::vector<VersionParameters> versions{{2, 120000}, {3, 1}};
    return versions;
}

const VersionParameters& getVersion(int version) {
    for (const VersionParameters& v : getAllVersions()) {
        if (v.version == version)
            return v;
    }
    throw BadProtocolVersion();
}

qvcommon::Bytes PackageData::checksum() const {
    const QByteArray context = parameters.contextText();
    if (context.size() > 255)
        throw BadAadLength();
    qvcommon::Bytes input;
    input.reserve(2 + std::size_t(context.size()) + salt.size() + nonce.size() + mac.size() +
                  ciphertext.size());
    input.push_back(std::uint8_t(context.size()));
    input.insert(input.end(), context.begin(), context.end());
    input.push_back(parameters.version);
    for (const auto* part : {&salt, &nonce, &mac, &ciphertext})
        input.insert(input.end(), part->begin(), part->end());
    return qvcommon::blake2b(input, kChecksumLength);
}

qvcommon::Bytes PackageData::encode(ByteView checksum) const {
    if (checksum.size() != kChecksumLength)
        throw BadChecksum();
    qvcommon::Bytes out;
    out.reserve(kHeaderLength + ciphertext.size());
    out.push_back(parameters.version);
    out.insert(out.end(), salt.begin(), salt.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    out.insert(out.end(), mac.begin(), mac.end());
    out.insert(out.end(), checksum.begin(), checksum.end());
    out.insert(out.end(), ciphertext.begin(), ciphertext.end());
    return out;
}

PackageData seal(const QString& password, ByteView plaintext, const VersionParameters& parameters,
                 ByteView salt, ByteView nonce) {
    const SecureBytes key = parameters.deriveKey(password, salt);
    const QByteArray context = parameters.contextText();
    const qvcommon::Bytes sealed =
        qvcommon::xchacha20Poly1305Encrypt(key, nonce, plaintext, bytesOf(context));
    PackageData package{parameters, qvcommon::Bytes(salt.begin(), salt.end()),
                        qvcommon::Bytes(nonce.begin(), nonce.end()),
                        qvcommon::Bytes(sealed.end() - qvcommon::kAeadTagSize, sealed.end()),
                        qvcommon::Bytes(sealed.begin(), sealed.end() - qvcommon::kAeadTagSize)};
    return package;
}

std::pair<PackageData, qvcommon::Bytes> encryptRaw(const QString& password, ByteView plaintext,
                                                   bool highEntropyPassphrase, std::optional<int> version) {
    const VersionParameters& parameters = getVersion(highEntropyPassphrase ? 3 : version.value_or(2));
    const qvcommon::Bytes salt = randomBytes(kSaltLength);
    const qvcommon::Bytes nonce = randomBytes(kNonceLength);
    PackageData package = seal(password, plaintext, parameters, salt, nonce);
    qvcommon::Bytes sum = package.checksum();
    return {std::move(package), std::move(sum)};
}

qvcommon::Bytes encrypt(const QString& password, ByteView plaintext, bool highEntropyPassphrase,
                        std::optional<int> version) {
    const auto [package, sum] = encryptRaw(password, plaintext, highEntropyPassphrase, version);
    return package.encode(sum);
}

SecureBytes decrypt(const QString& password, ByteView data) {
    // _parseBytes: the version is judged before the length, so a foreign file says so.
    if (data.empty())
        throw BadDataLength();
    const VersionParameters& parameters = getVersion(data[0]);
    if (data.size() < kHeaderLength)
        throw BadDataLength();
    std::size_t at = 1;
    auto take = [&](std::size_t n) {
        const auto part = data.subspan(at, n);
        at += n;
        return qvcommon::Bytes(part.begin(), part.end());
    };
    PackageData package{parameters, take(kSaltLength), take(kNonceLength), take(kMacLength), {}};
    const auto storedSum = data.subspan(at, kChecksumLength);
    at += kChecksumLength;
    package.ciphertext = take(data.size() - at);
    const qvcommon::Bytes sum = package.checksum();
    if (!std::equal(sum.begin(), sum.end(), storedSum.begin()))
        throw BadChecksum();

    const SecureBytes key = parameters.deriveKey(password, package.salt);
    qvcommon::Bytes sealed = package.ciphertext;
    sealed.insert(sealed.end(), package.mac.begin(), package.mac.end());
    try {
        return qvcommon::xchacha20Poly1305Decrypt(key, package.nonce, sealed,
                                                  bytesOf(parameters.contextText()));
    } catch (const qvcommon::CryptoError&) {
        throw FailedDecryption();
    }
}

QCoro::Task<qvcommon::Bytes> encryptAsync(QString password, qvcommon::Bytes plaintext,
                                          bool highEntropyPassphrase, std::optional<int> version) {
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    auto job = [password = std::move(password), plaintext = std::move(plaintext), highEntropyPassphrase,
                version] { return encrypt(password, plaintext, highEntropyPassphrase, version); };
    co_return co_await offThread<qvcommon::Bytes>(std::move(job));
}

QCoro::Task<SecureBytes> decryptAsync(QString password, qvcommon::Bytes data) {
    auto job = [password = std::move(password), data = std::move(data)] { return decrypt(password, data); };
    co_return co_await offThread<SecureBytes>(std::move(job));
}

qvcommon::Bytes randomBytes(std::size_t count) {
    const SecureBytes r = qvcommon::secureRandom(count);
    return qvcommon::Bytes(r.begin(), r.end());
}

} // namespace qv::qova_backup
