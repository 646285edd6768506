#pragma once
// The tail of the MWEB daemon's log, which the MWEB and silent-payments log pages show.

#include <QCoroTask>
#include <QString>

namespace qv {

inline constexpr int kAbbreviatedLogLength = 10000;

// The last 10,000 characters of "logs/debug.log" in the application support directory; empty when the
// file does not exist. Throws QovaException when the file exists but cannot be read.
QCoro::Task<QString> getAbbreviatedLogs(QString applicationSupportDir);

} // namespace qv
