// Every image a page names is shipped: a missing one shows the error placeholder in its place.
#include "page_images.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <iterator>

namespace qv {
namespace {

TEST(PageImages, EveryImageAPageNamesIsShippedAsAResource) {
    // The list is read from the pages' code; a handful would mean it was not.
    EXPECT_GT(std::size(kPageImages), 20u);
    for (const char* path : kPageImages)
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + QLatin1String(path))) << path;
}

} // namespace
} // namespace qv
