#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace qv {

// Writes and reads a file encrypted under a wallet's password. The wallet core only passes a
// utility around; the encrypted file container and its implementation belong to the core services.
class EncryptionFileUtils {
public:
    virtual ~EncryptionFileUtils() = default;
    // Completes when the new file is in place; a failed write leaves the previous file as it was.
    virtual QCoro::Task<void> write(QString path, QString password, QString text) = 0;
    // The same for a text already in UTF-8, as a long file is made: it is not converted twice.
    virtual QCoro::Task<void> writeUtf8(QString path, QString password, QByteArray text) {
        // Named: GCC 12 destroys temporaries of a co_await expression twice.
        QString decoded = QString::fromUtf8(text);
        co_await write(std::move(path), std::move(password), std::move(decoded));
    }
    virtual QCoro::Task<QString> read(QString path, QString password) = 0;
};

} // namespace qv
