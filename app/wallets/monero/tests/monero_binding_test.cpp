#include "monero_engine_fixture.h"

#include "wallets/monero/monero_exceptions.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::monero;

using MoneroBinding = monero_engine_test::MoneroEngineTest;

TEST_F(MoneroBinding, OpensTheLibraryByItsNameAndFindsTheChecksumsOfThisBuild) {
    EXPECT_TRUE(Drazmel::library().fileName().endsWith(QStringLiteral("libdrazmel.so")));
    EXPECT_NO_THROW(Drazmel::checkChecksums());
}

TEST_F(MoneroBinding, ALibraryInAFolderWithoutItIsAClearError) {
    EXPECT_THROW(NativeLibrary::open(QString::fromLatin1(Drazmel::kLibraryName), m_dir.path()),
                 NativeLibraryError);
}
