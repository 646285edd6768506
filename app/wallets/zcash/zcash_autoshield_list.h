#pragma once
// The process-wide set of transaction ids known to be shielding transactions (auto-shields and sweeps
// of disposable addresses), kept in "autoshield_list.v2.txt" of the Zcash wallet directory, and the
// one normal form every Zcash transaction id is compared in.

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qv::zcashwallet {

class ZcashAutoshieldList {
public:
    // Only hexadecimal digits, in lower case: "0xAB-cd" becomes "0abcd".
    static QString normalizeTxId(const QString& id);

    static bool isAutoshieldTx(const QString& id);
    // Replaces the known ids with the file's when there is a file; a read failure is logged and leaves
    // them as they were.
    static QCoro::Task<void> loadShieldTxs();
    // Adds the id and rewrites the whole file atomically (a crash mid-write keeps the previous list).
    // A write failure reaches the caller; the id stays known in memory.
    static QCoro::Task<void> addShieldedTx(QString id);

    // In the order they became known.
    static QStringList autoshieldTx();

    static QString filePath();
    // The folder of the file; empty restores the Zcash wallet directory.
    static void setDirectory(QString directory);
    // Forgets every id in memory (the file stays).
    static void clearInMemory();
};

} // namespace qv::zcashwallet
