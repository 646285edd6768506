#pragma once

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
    virtual QCoro::Task<QString> read(QString path, QString password) = 0;
};

} // namespace qv
