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

// Over the parts where they lie: a chunk of a backup is not copied to be summed.
qvcommon::Bytes checksumOf(const VersionParameters& parameters, ByteView salt, ByteView nonce, ByteView mac,
                           ByteView ciphertext) {
    const QByteArray context = parameters.contextText();
    if (context.size() > 255)
        throw BadAadLength();
    const std::uint8_t contextLength = std::uint8_t(context.size());
    return qvcommon::blake2bOfParts({ByteView(&contextLength, 1), bytesOf(context),
                                     ByteView(&parameters.version, 1), salt, nonce, mac, ciphertext},
                                    kChecksumLength);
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
    return checksumOf(parameters, salt, nonce, mac, ciphertext);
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

qvcommon::Bytes encrypt(const QString& password, ByteView plaintext, bool highEntropyPassphrase,
                        std::optional<int> version) {
    // The package of seal() under a random salt and nonce, written straight into its byte format: one
    // buffer for a large payload.
    const VersionParameters& parameters = getVersion(highEntropyPassphrase ? 3 : version.value_or(2));
    qvcommon::Bytes out(kHeaderLength + plaintext.size());
    const std::span<std::uint8_t> all(out);
    const auto salt = all.subspan(1, kSaltLength);
    const auto nonce = all.subspan(1 + kSaltLength, kNonceLength);
    const auto mac = all.subspan(1 + kSaltLength + kNonceLength, kMacLength);
    const auto sum = all.subspan(kHeaderLength - kChecksumLength, kChecksumLength);
    const auto ciphertext = all.subspan(kHeaderLength);
    out[0] = parameters.version;
    const qvcommon::Bytes saltBytes = randomBytes(kSaltLength);
    const qvcommon::Bytes nonceBytes = randomBytes(kNonceLength);
    std::copy(saltBytes.begin(), saltBytes.end(), salt.begin());
    std::copy(nonceBytes.begin(), nonceBytes.end(), nonce.begin());
    const SecureBytes key = parameters.deriveKey(password, salt);
    qvcommon::xchacha20Poly1305EncryptDetached(key, nonce, plaintext, ciphertext, mac,
                                               bytesOf(parameters.contextText()));
    const qvcommon::Bytes checksum = checksumOf(parameters, salt, nonce, mac, ciphertext);
    std::copy(checksum.begin(), checksum.end(), sum.begin());
    return out;
}

namespace {

// A container's parts where they lie (a 24 MiB chunk is not copied on its way to the cipher), once its
// version, length and checksum have been checked.
struct CheckedContainer {
    const VersionParameters& parameters;
    ByteView salt;
    ByteView nonce;
    ByteView mac;
    ByteView ciphertext;
};

CheckedContainer checkContainer(ByteView data) {
    // _parseBytes: the version is judged before the length, so a foreign file says so.
    if (data.empty())
        throw BadDataLength();
    const VersionParameters& parameters = getVersion(data[0]);
    if (data.size() < kHeaderLength)
        throw BadDataLength();
    CheckedContainer c{parameters, data.subspan(1, kSaltLength), data.subspan(1 + kSaltLength, kNonceLength),
                       data.subspan(1 + kSaltLength + kNonceLength, kMacLength), data.subspan(kHeaderLength)};
    const ByteView storedSum = data.subspan(kHeaderLength - kChecksumLength, kChecksumLength);
    const qvcommon::Bytes sum = checksumOf(parameters, c.salt, c.nonce, c.mac, c.ciphertext);
    if (!std::equal(sum.begin(), sum.end(), storedSum.begin()))
        throw BadChecksum();
    return c;
}

SecureBytes openChecked(const CheckedContainer& c, ByteView key) {
    try {
        return qvcommon::xchacha20Poly1305DecryptDetached(key, c.nonce, c.ciphertext, c.mac,
                                                          bytesOf(c.parameters.contextText()));
    } catch (const qvcommon::CryptoError&) {
        throw FailedDecryption();
    }
}

} // namespace

SecureBytes decrypt(const QString& password, ByteView data) {
    const CheckedContainer c = checkContainer(data);
    return openChecked(c, c.parameters.deriveKey(password, c.salt));
}

PreparedKey prepareKey(const QString& password, ByteView header) {
    if (header.size() < kKeyHeaderLength)
        throw BadDataLength();
    const VersionParameters& parameters = getVersion(header[0]);
    const ByteView salt = header.subspan(1, kSaltLength);
    return {parameters.version, qvcommon::Bytes(salt.begin(), salt.end()),
            parameters.deriveKey(password, salt)};
}

SecureBytes decryptWithKey(const PreparedKey& key, ByteView data) {
    const CheckedContainer c = checkContainer(data);
    if (key.version != c.parameters.version ||
        !std::equal(key.salt.begin(), key.salt.end(), c.salt.begin(), c.salt.end()))
        throw KeyMismatch();
    return openChecked(c, key.key);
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
