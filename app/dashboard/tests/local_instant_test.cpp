// A local time's instant as the history orders it is the instant QDateTime gives, in zones with and without
// daylight saving, across their changes both ways, the repeated hour and the skipped one included. Each
// zone is checked in a process of its own, which starts with that zone as the system's.

#include "dashboard/local_instant.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace qv {
namespace {

// Ends the process with 0 when every checked time agreed, else names the first that did not and ends with 1.
[[noreturn]] void checkInZone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
    int checked = 0;
    const auto fail = [](const QDateTime& date, qint64 got) {
        std::fprintf(stderr, "%s: %lld instead of %lld\n", qPrintable(date.toString(Qt::ISODateWithMs)),
                     static_cast<long long>(got), static_cast<long long>(date.toMSecsSinceEpoch()));
        std::exit(1);
    };
    // Every quarter of an hour of three years, made from instants as the engines make them.
    const qint64 from = QDateTime(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    for (qint64 at = from; at < from + 3 * 366 * 86'400'000LL; at += 900'000) {
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(at);
        if (localInstant(date) != date.toMSecsSinceEpoch())
            fail(date, localInstant(date));
        ++checked;
    }
    // Wall times named by date and time, whose daylight state QDateTime works out itself, the skipped and
    // repeated hours of every change among them; before 1970 and far ahead as well.
    for (int day = 0; day < 3 * 366; ++day)
        for (int minutes = 0; minutes < 24 * 60; minutes += 30) {
            const QDateTime date(QDate(2023, 1, 1).addDays(day), QTime(0, 0).addSecs(minutes * 60));
            if (localInstant(date) != date.toMSecsSinceEpoch())
                fail(date, localInstant(date));
            ++checked;
        }
    for (const QDateTime& date : {QDateTime(QDate(1969, 7, 20), QTime(20, 17)),
                                  QDateTime(QDate(2090, 6, 1), QTime(12, 0)), QDateTime()}) {
        if (localInstant(date) != date.toMSecsSinceEpoch())
            fail(date, localInstant(date));
        ++checked;
    }
    // Times of other specs pass through.
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    if (localInstant(utc) != 1'700'000'000'000)
        fail(utc, localInstant(utc));
    std::exit(checked > 100'000 ? 0 : 1);
}

class LocalInstantDeathTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LocalInstantDeathTest, AgreesWithQDateTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkInZone(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalInstantDeathTest,
                         ::testing::Values("Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                                           "America/Sao_Paulo", "UTC"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/')
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace qv
