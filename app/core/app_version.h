#pragma once
// The application's version: the project version the build names, the one source of every text that
// shows or records it (backups, error reports, about texts).

#include <QString>

namespace qv {

QString appVersion();

} // namespace qv
