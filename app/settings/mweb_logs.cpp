#include "settings/mweb_logs.h"

#include "core/qova_exception.h"

#include <QFile>

namespace qv {

QCoro::Task<QString> getAbbreviatedLogs(QString applicationSupportDir) {
    QFile file(applicationSupportDir + QStringLiteral("/logs/debug.log"));
    if (!file.exists())
        co_return QString();
    if (!file.open(QIODevice::ReadOnly))
        throw QovaException(QStringLiteral("Cannot read the log: %1").arg(file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    co_return text.size() <= kAbbreviatedLogLength ? text : text.right(kAbbreviatedLogLength);
}

} // namespace qv
