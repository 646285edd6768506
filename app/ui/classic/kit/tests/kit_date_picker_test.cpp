#include "ui/classic/kit/date_picker.h"

#include "kit_window_test.h"
#include "wait_until.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoroTask>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

using KitDatePickerTest = test::KitWindowTest;

// Starts the picker and hands back its dialog and, once it has ended, its answer.
struct Pick {
    std::optional<std::optional<QDate>> answer;
    QCoro::Task<> run(QWidget* context, QDate initial, QDate first, QDate last) {
        answer = co_await showDatePicker(context, initial, first, last);
    }
};

DatePickerDialog* openPicker(QWidget& window) {
    QApplication::processEvents();
    return window.findChild<DatePickerDialog*>(QStringLiteral("date_picker_key"));
}

TEST_F(KitDatePickerTest, OkGivesTheSelectedDateWithinTheBounds) {
    const QDate first(2014, 5, 1);
    const QDate last(2026, 3, 10);
    Pick pick;
    auto task = pick.run(&window, QDate(2026, 3, 9), first, last);
    DatePickerDialog* dialog = openPicker(window);
    ASSERT_NE(dialog, nullptr);
    QCalendarWidget* calendar = dialog->calendar();
    EXPECT_EQ(calendar->objectName(), QStringLiteral("date_picker_calendar_key"));
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 9));
    EXPECT_EQ(calendar->minimumDate(), first);
    EXPECT_EQ(calendar->maximumDate(), last);
    // Dates outside the range cannot be selected.
    calendar->setSelectedDate(QDate(2014, 4, 30));
    EXPECT_EQ(calendar->selectedDate(), first);
    calendar->setSelectedDate(QDate(2030, 1, 1));
    EXPECT_EQ(calendar->selectedDate(), last);
    calendar->setSelectedDate(QDate(2020, 2, 29));
    dialog->findChild<QPushButton*>(QStringLiteral("date_picker_ok_button_key"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return pick.answer.has_value(); }));
    EXPECT_EQ(*pick.answer, std::optional<QDate>(QDate(2020, 2, 29)));
}

TEST_F(KitDatePickerTest, CancelAndAClosedDialogGiveNone) {
    for (bool viaCancel : {true, false}) {
        Pick pick;
        auto task = pick.run(&window, QDate(2020, 1, 1), QDate(2014, 5, 1), QDate(2026, 1, 1));
        DatePickerDialog* dialog = openPicker(window);
        ASSERT_NE(dialog, nullptr);
        dialog->calendar()->setSelectedDate(QDate(2019, 6, 1));
        if (viaCancel)
            dialog->findChild<QPushButton*>(QStringLiteral("date_picker_cancel_button_key"))->click();
        else
            delete dialog;
        ASSERT_TRUE(test::waitUntil([&] { return pick.answer.has_value(); })) << viaCancel;
        EXPECT_EQ(*pick.answer, std::nullopt) << viaCancel;
        QApplication::processEvents();
    }
}

TEST_F(KitDatePickerTest, AnInitialDateOutsideTheRangeStartsAtItsNearestEnd) {
    DatePickerDialog early(&window, QDate(2010, 1, 1), QDate(2014, 5, 1), QDate(2026, 1, 1));
    EXPECT_EQ(early.calendar()->selectedDate(), QDate(2014, 5, 1));
    DatePickerDialog late(&window, QDate(2030, 1, 1), QDate(2014, 5, 1), QDate(2026, 1, 1));
    EXPECT_EQ(late.calendar()->selectedDate(), QDate(2026, 1, 1));
    EXPECT_EQ(late.findChild<QWidget*>(QStringLiteral("date_picker_help_text")), nullptr);
}

TEST_F(KitDatePickerTest, AHiddenContextOpensNothing) {
    QWidget hidden;
    Pick pick;
    auto task = pick.run(&hidden, QDate(2020, 1, 1), QDate(2014, 5, 1), QDate(2026, 1, 1));
    ASSERT_TRUE(test::waitUntil([&] { return pick.answer.has_value(); }));
    EXPECT_EQ(*pick.answer, std::nullopt);
}

} // namespace
} // namespace qv::kit
