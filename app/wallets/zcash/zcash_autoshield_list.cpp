#include "wallets/zcash/zcash_autoshield_list.h"

#include "core/wallet_directories.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QFileInfo>

namespace qv::zcashwallet {

namespace {

struct State {
    QStringList ordered;
    QSet<QString> known;
    QString directory;
};

State& state() {
    static State s;
    return s;
}

void replaceAll(const QStringList& ids) {
    State& s = state();
    s.ordered.clear();
    s.known.clear();
    for (const QString& id : ids) {
        if (!s.known.contains(id)) {
            s.known.insert(id);
            s.ordered << id;
        }
    }
}

} // namespace

QString ZcashAutoshieldList::normalizeTxId(const QString& id) {
    QString out;
    out.reserve(id.size());
    for (QChar c : id) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f'))
            out += c;
        else if (u >= 'A' && u <= 'F')
            out += QChar(u - 'A' + 'a');
    }
    return out;
}

bool ZcashAutoshieldList::isAutoshieldTx(const QString& id) {
    return state().known.contains(normalizeTxId(id));
}

QStringList ZcashAutoshieldList::autoshieldTx() {
    return state().ordered;
}

QString ZcashAutoshieldList::filePath() {
    const QString dir =
        state().directory.isEmpty() ? pathForWalletTypeDir(WalletType::zcash) : state().directory;
    return QDir(dir).filePath(QStringLiteral("autoshield_list.v2.txt"));
}

void ZcashAutoshieldList::setDirectory(QString directory) {
    state().directory = std::move(directory);
}

void ZcashAutoshieldList::clearInMemory() {
    replaceAll({});
}

QCoro::Task<void> ZcashAutoshieldList::loadShieldTxs() {
    try {
        const QString path = filePath();
        if (!QFileInfo::exists(path))
            co_return;
        const QString text = QString::fromUtf8(qvfile::readWholeFile(path));
        QStringList ids;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString id = normalizeTxId(line);
            if (!id.isEmpty())
                ids << id;
        }
        replaceAll(ids);
    } catch (const std::exception& e) {
        printV(QStringLiteral("loadShieldTxs failed: %1").arg(QString::fromUtf8(e.what())));
    }
    co_return;
}

QCoro::Task<void> ZcashAutoshieldList::addShieldedTx(QString id) {
    State& s = state();
    const QString normalized = normalizeTxId(id);
    if (!normalized.isEmpty() && !s.known.contains(normalized)) {
        s.known.insert(normalized);
        s.ordered << normalized;
    }
    qvfile::writeFileAtomically(filePath(), s.ordered.join(QLatin1Char('\n')).toUtf8());
    co_return;
}

} // namespace qv::zcashwallet
