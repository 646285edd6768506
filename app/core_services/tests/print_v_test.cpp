#include "core_services/print_v.h"

#include "core/qova_exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct WalletBase {
    static std::source_location save() { return std::source_location::current(); }
};
template <class T> struct Box {
    std::source_location put() { return std::source_location::current(); }
};
std::source_location load() {
    return std::source_location::current();
}
constexpr int loadLine = __LINE__ - 2;

QString readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

TEST(CustomTrace, NamesTheClassOfAMethodOrTheFunction) {
    struct Case {
        std::source_location location;
        const char* expected;
    };
    const Case cases[] = {
        {WalletBase::save(), "WalletBase"},
        {Box<int>().put(), "Box"},
        {load(), "load"},
        // a lambda reports the function around it, here a test's method
        {[] { return std::source_location::current(); }(),
         "CustomTrace_NamesTheClassOfAMethodOrTheFunction_Test"},
    };
    for (const auto& c : cases) {
        const CustomTrace trace = CustomTrace::fromLocation(c.location);
        ASSERT_TRUE(trace.functionName.has_value()) << c.location.function_name();
        EXPECT_EQ(*trace.functionName, c.expected) << c.location.function_name();
    }
}

TEST(CustomTrace, FileIsThePathInsideTheApplicationSources) {
    const CustomTrace trace = CustomTrace::fromLocation(load());
    EXPECT_EQ(trace.fileName, QStringLiteral("core_services/tests/print_v_test.cpp"));
    EXPECT_EQ(trace.lineNumber, loadLine);
    EXPECT_TRUE(trace.columnNumber.has_value());
}

TEST(PrintV, LineFormat) {
    CustomTrace trace;
    trace.fileName = QStringLiteral("qv_core/a.cpp");
    trace.functionName = QStringLiteral("load");
    trace.lineNumber = 12;
    trace.columnNumber = 5;
    EXPECT_EQ(formatLogLine("x", LogLevel::info, trace), "[INFO] qv_core/a.cpp#12:5 load: x");
    EXPECT_EQ(formatLogLine("x", LogLevel::error, trace), "[ERROR] qv_core/a.cpp#12:5 load: x");
    EXPECT_EQ(formatLogLine("x", LogLevel::info, CustomTrace{}), "[INFO] null#null:null null: x");
    trace.columnNumber.reset();
    EXPECT_EQ(formatLogLine("x", LogLevel::info, trace), "[INFO] qv_core/a.cpp#12:null load: x");
}

TEST(PrintV, AppendsToAFileCreatingItsFolders) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/log.txt");
    printV("first", path);
    printV(42, path, LogLevel::error);
    const QStringList lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("[INFO] core_services/tests/print_v_test.cpp#"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" PrintV_AppendsToAFileCreatingItsFolders_Test: first"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("[ERROR] ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(": 42"));
    EXPECT_EQ(lines[2], "");
}

TEST(PrintV, UnwritableFileIsAnError) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path under a regular file can never be created.
    EXPECT_THROW(printV("x", dir.filePath("file/log.txt")), QovaException);
}

} // namespace
} // namespace qv
