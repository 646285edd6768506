#include "core_services/xchacha20_file_utils.h"

#include "core/qova_exception.h"
#include "core_services/off_thread.h"
#include "core_services/qova_backup.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/cipher.h>
#include <qvcommon/thread_state.h>

#include <QCoroFuture>
#include <QFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>

#include <sodium.h>

#include <exception>
#include <optional>

namespace qv {
namespace {

const QString kLegacyFailure =
    QStringLiteral("Failed to decrypt legacy file: invalid password or corrupted data");

qvcommon::ByteView bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

void wipe(QByteArray& a) {
    if (!a.isEmpty() && a.isDetached())
        qvcommon::secureWipe(a.data(), std::size_t(a.size()));
    a.clear();
}

std::optional<QString> strictUtf8(qvcommon::ByteView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// _decodeUtf8: text that is not UTF-8 comes back as one character per byte.
QString decodeUtf8(qvcommon::ByteView bytes) {
    if (auto text = strictUtf8(bytes))
        return *text;
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Salsa20/20 with a 16-byte key: the 32-byte core with the key twice and the "expand 16-byte k"
// constants, as the cipher's definition has it for short keys.
qvcommon::SecureBytes salsa20Key16Xor(qvcommon::ByteView key, qvcommon::ByteView nonce,
                                      qvcommon::ByteView data) {
    static const unsigned char tau[17] = "expand 16-byte k";
    qvcommon::SecureBytes doubled(key.begin(), key.end());
    doubled.insert(doubled.end(), key.begin(), key.end());
    qvcommon::SecureBytes out(data.begin(), data.end());
    unsigned char block[64];
    unsigned char input[16] = {};
    std::copy(nonce.begin(), nonce.end(), input);
    for (std::size_t offset = 0, counter = 0; offset < out.size(); offset += 64, ++counter) {
        for (int i = 0; i < 8; ++i)
            input[8 + i] = static_cast<unsigned char>(std::uint64_t(counter) >> (8 * i));
        crypto_core_salsa20(block, input, doubled.data(), tau);
        for (std::size_t i = 0; i < 64 && offset + i < out.size(); ++i)
            out[offset + i] ^= block[i];
    }
    qvcommon::secureWipe(block, sizeof block);
    return out;
}

// _decode: Base64, then Salsa20 under the key and nonce carried by the password, then UTF-8.
// Every failure is the same legacy failure: the caller cannot tell a wrong password from damage.
QString decodeLegacy(const QByteArray& fileText, const QString& password) {
    const QString keyText = password.left(std::max<qsizetype>(0, password.size() - 12)); // _extractKeys
    const QString nonceText = password.right(12);
    auto decode64 = [](const QByteArray& text) {
        auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            throw QovaException(kLegacyFailure);
        return *result;
    };
    QByteArray keyUtf8 = keyText.toUtf8();
    QByteArray key = decode64(keyUtf8);
    wipe(keyUtf8);
    const QByteArray nonce = decode64(nonceText.toUtf8());
    const QByteArray cipher = decode64(fileText);
    if (nonce.size() != 8 || (key.size() != 16 && key.size() != 32)) {
        wipe(key);
        throw QovaException(kLegacyFailure);
    }
    const qvcommon::SecureBytes plain =
        key.size() == 32 ? qvcommon::salsa20Xor(bytesOf(key), bytesOf(nonce), bytesOf(cipher))
                         : salsa20Key16Xor(bytesOf(key), bytesOf(nonce), bytesOf(cipher));
    wipe(key);
    auto text = strictUtf8(plain);
    if (!text)
        throw QovaException(kLegacyFailure);
    return *text;
}

bool isJson(const QString& text) {
    QJsonParseError error{};
    QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

} // namespace

void XChaCha20MigratingEncryptionFileUtils::writeNow(const QString& path, const QString& password,
                                                     const QString& text) const {
    QByteArray utf8 = text.toUtf8();
    const qvcommon::Bytes container = qova_backup::encrypt(password, bytesOf(utf8), !m_direct);
    wipe(utf8);
    qvfile::writeFileAtomically(path, container);
}

void XChaCha20MigratingEncryptionFileUtils::writeUtf8Now(const QString& path, const QString& password,
                                                         const QByteArray& text) const {
    qvfile::writeFileAtomically(path, qova_backup::encrypt(password, bytesOf(text), !m_direct));
}

QString XChaCha20MigratingEncryptionFileUtils::readNow(const QString& path, const QString& password) const {
    std::exception_ptr containerFailure;
    try {
        const QByteArray bytes = qvfile::readWholeFile(path);
        const qvcommon::SecureBytes plain = qova_backup::decrypt(password, bytesOf(bytes));
        return decodeUtf8(plain);
    } catch (...) {
        containerFailure = std::current_exception();
    }
    const QByteArray bytes = qvfile::readWholeFile(path);
    // A container under a wrong password must say so, not be tried as the older format.
    if (!bytes.isEmpty() && (bytes[0] == 2 || bytes[0] == 3))
        std::rethrow_exception(containerFailure);

    const QString text = decodeLegacy(bytes, password);
    if (text.isEmpty())
        throw QovaException(QStringLiteral("Failed to read data"));
    if (!text.startsWith(QStringLiteral("{\"")))
        throw QovaException(kLegacyFailure);
    if (isJson(text))
        writeNow(path, password, text);
    return text;
}

QCoro::Task<void> XChaCha20MigratingEncryptionFileUtils::write(QString path, QString password, QString text) {
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    auto job = [direct = m_direct, path, password, text] {
        XChaCha20MigratingEncryptionFileUtils(direct).writeNow(path, password, text);
        return true;
    };
    co_await offThread<bool>(std::move(job));
}

QCoro::Task<void> XChaCha20MigratingEncryptionFileUtils::writeUtf8(QString path, QString password,
                                                                   QByteArray text) {
    // The text moves into the job. Where nothing else shares it (a wallet file's text, not a history's,
    // which the history keeps) it is wiped there once written, as write() wipes the copy it makes.
    auto job = [direct = m_direct, path, password, text = std::move(text)]() mutable {
        try {
            XChaCha20MigratingEncryptionFileUtils(direct).writeUtf8Now(path, password, text);
        } catch (...) {
            wipe(text);
            throw;
        }
        wipe(text);
        return true;
    };
    co_await offThread<bool>(std::move(job));
}

QCoro::Task<QString> XChaCha20MigratingEncryptionFileUtils::read(QString path, QString password) {
    auto job = [direct = m_direct, path, password] {
        return XChaCha20MigratingEncryptionFileUtils(direct).readNow(path, password);
    };
    co_return co_await offThread<QString>(std::move(job));
}

std::shared_ptr<XChaCha20MigratingEncryptionFileUtils> encryptionFileUtilsFor(bool direct) {
    return std::make_shared<XChaCha20MigratingEncryptionFileUtils>(direct);
}

} // namespace qv
