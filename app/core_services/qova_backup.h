#pragma once
// The versioned byte container of every encrypted wallet file, ".keys" file and encrypted backup chunk:
//   version (1) | salt (16) | nonce (24) | Poly1305 tag (16) | BLAKE2b-512 checksum (64) | ciphertext
// The key is PBKDF2-HMAC-SHA-512 of the password and salt; the cipher is XChaCha20-Poly1305 with the
// version's context text as associated data; the checksum covers everything but itself.

#include <qvcommon/bytes.h>

#include <QCoroTask>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace qv::qova_backup {

using qvcommon::ByteView;
using qvcommon::SecureBytes;

// Failures of the container carry no text of their own; what() names the kind.
class QovaBackupError : public std::exception {};
class BadChecksum : public QovaBackupError {
public:
    const char* what() const noexcept override { return "BadChecksum"; }
};
class BadDataLength : public QovaBackupError {
public:
    const char* what() const noexcept override { return "BadDataLength"; }
};
class BadProtocolVersion : public QovaBackupError {
public:
    const char* what() const noexcept override { return "BadProtocolVersion"; }
};
// A wrong password, or data altered together with its checksum.
class FailedDecryption : public QovaBackupError {
public:
    const char* what() const noexcept override { return "FailedDecryption"; }
};
class BadAadLength : public QovaBackupError {
public:
    const char* what() const noexcept override { return "BadAadLength"; }
};
// A key prepared from another header than the one of the container it is asked to open.
class KeyMismatch : public QovaBackupError {
public:
    const char* what() const noexcept override { return "KeyMismatch"; }
};

inline constexpr std::size_t kSaltLength = 16;
inline constexpr std::size_t kNonceLength = 24;
inline constexpr std::size_t kMacLength = 16;
inline constexpr std::size_t kChecksumLength = 64;
inline constexpr std::size_t kHeaderLength = 1 + kSaltLength + kNonceLength + kMacLength + kChecksumLength;

struct VersionParameters {
    std::uint8_t version;
    std::uint32_t iterations;

    // "Qova Wallet backup v" and the version number.
    QByteArray contextText() const;
    SecureBytes deriveKey(const QString& password, ByteView salt) const;
};

// Version 2 (120000 iterations, for passwords a person types) and version 3 (one iteration, for the
// system's long generated passwords), in that order.
const std::vector<VersionParameters>& getAllVersions();
// Throws BadProtocolVersion for any other number.
const VersionParameters& getVersion(int version);

struct PackageData {
    VersionParameters parameters;
    qvcommon::Bytes salt;
    qvcommon::Bytes nonce;
    qvcommon::Bytes mac;
    qvcommon::Bytes ciphertext;

    // BLAKE2b-512 of: context length, context text, version, salt, nonce, MAC, ciphertext.
    qvcommon::Bytes checksum() const;
    // Throws BadChecksum when the checksum is not 64 bytes.
    qvcommon::Bytes encode(ByteView checksum) const;
};

// Version 3 when highEntropyPassphrase, else `version`, else 2.
qvcommon::Bytes encrypt(const QString& password, ByteView plaintext, bool highEntropyPassphrase = false,
                        std::optional<int> version = std::nullopt);
// The package under a given salt and nonce; encrypt() draws both at random. For reproducible checks.
PackageData seal(const QString& password, ByteView plaintext, const VersionParameters& parameters,
                 ByteView salt, ByteView nonce);

// Throws BadDataLength, BadProtocolVersion, BadChecksum or FailedDecryption.
SecureBytes decrypt(const QString& password, ByteView data);

// A container's key derived before the container is opened, with the version and salt it came from: the
// chunks of a backup derive theirs in parallel ahead of opening them one after another.
struct PreparedKey {
    std::uint8_t version = 0;
    qvcommon::Bytes salt;
    SecureBytes key;
};
inline constexpr std::size_t kKeyHeaderLength = 1 + kSaltLength;
// From the first kKeyHeaderLength bytes of a container (more are ignored). Throws BadDataLength when
// they are fewer, BadProtocolVersion for an unknown version.
PreparedKey prepareKey(const QString& password, ByteView header);
// decrypt() with a prepared key: the same checks in the same order, then KeyMismatch when the container's
// version or salt is not the one the key was derived from.
SecureBytes decryptWithKey(const PreparedKey& key, ByteView data);

// The same two on a worker thread: a version-2 derivation takes long enough to stall the event loop.
QCoro::Task<qvcommon::Bytes> encryptAsync(QString password, qvcommon::Bytes plaintext,
                                          bool highEntropyPassphrase = false,
                                          std::optional<int> version = std::nullopt);
QCoro::Task<SecureBytes> decryptAsync(QString password, qvcommon::Bytes data);

qvcommon::Bytes randomBytes(std::size_t count);

} // namespace qv::qova_backup
