#pragma once
// The application directory of a test: a folder of its own while it runs, the default again when it
// ends. The folder must be absolute, so that nothing the application writes, moves or wipes below its
// directory can land below the current one.

#include "core/app_directory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

namespace qv::test {

// Points QOVA_WALLET_DIR and the application's root at the folder; refuses a relative or empty one.
inline ::testing::AssertionResult useAppDirectory(const QString& folder) {
    if (!QDir::isAbsolutePath(folder))
        return ::testing::AssertionFailure() << "not an absolute folder: \"" << folder.toStdString() << '"';
    qputenv("QOVA_WALLET_DIR", folder.toUtf8());
    setRootDirFromEnv();
    return ::testing::AssertionSuccess();
}

inline void leaveAppDirectory() {
    qunsetenv("QOVA_WALLET_DIR");
    setRootDirFromEnv();
}

} // namespace qv::test
