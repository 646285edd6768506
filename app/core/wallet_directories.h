#pragma once
// Where a wallet's files live: A/wallets/<type directory>/<name>/<name>, A being the application
// directory. The type directory is the type's display name in lower case, spaces kept.

#include "file_system_error.h"
#include "qova_exception.h"
#include "wallet_type.h"

#include <QString>

namespace qv {

class WalletNotFoundException : public QovaException {
public:
    using QovaException::QovaException;
};
class WalletExistsException : public QovaException {
public:
    using QovaException::QovaException;
};
class WalletOpenException : public QovaException {
public:
    using QovaException::QovaException;
};

// The directory name of a type ("bitcoin cash"); empty for none.
QString walletTypeDirName(WalletType type);

// Throws ArgumentException for a name that would leave its type directory (see below).
void requireWalletName(const QString& name);

// Each creates the directory it names (with its parents) when missing, and throws FileSystemError
// when it cannot. A wallet name that would leave its type directory (empty, ".", "..", or holding a
// slash or a NUL) is refused with ArgumentException.
QString pathForWalletTypeDir(WalletType type);
QString pathForWalletDir(const QString& name, WalletType type);
// The wallet's base path: the directory, "/" and the name again (the wallet directory is created).
QString pathForWallet(const QString& name, WalletType type);

// Copies the wallet directory of currentName to newName and renames the files named after the
// wallet (the base file and its ".keys" and ".keys.backup"); the old directory stays. Throws
// WalletNotFoundException when there is no such wallet directory and WalletExistsException when
// the new name is taken, both before anything is copied.
void copyWalletFilesTo(const QString& currentName, const QString& newName, WalletType type);

} // namespace qv
