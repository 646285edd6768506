#pragma once
// The application directory of a test: a folder of its own while it runs, the default again when it
// ends. The folder must be absolute, so that nothing the application writes, moves or wipes below its
// directory can land below the current one.

#include "core/app_directory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

namespace qv::test {

// Names the folder in QOVA_WALLET_DIR only, for code under test that reads the variable itself;
// refuses a relative or empty one.
inline ::testing::AssertionResult nameAppDirectory(const QString& folder) {
    if (!QDir::isAbsolutePath(folder))
        return ::testing::AssertionFailure() << "not an absolute folder: \"" << folder.toStdString() << '"';
    qputenv("QOVA_WALLET_DIR", folder.toUtf8());
    return ::testing::AssertionSuccess();
}

// Names the folder and points the application's root at it.
inline ::testing::AssertionResult useAppDirectory(const QString& folder) {
    if (auto named = nameAppDirectory(folder); !named)
        return named;
    setRootDirFromEnv();
    return ::testing::AssertionSuccess();
}

inline void leaveAppDirectory() {
    qunsetenv("QOVA_WALLET_DIR");
    setRootDirFromEnv();
}

} // namespace qv::test
