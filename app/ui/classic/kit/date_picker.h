#pragma once
// The calendar dialog in which the user picks one date between a first and a last date. Cancelling,
// or the dialog going away without a choice, gives none.

#include "ui/classic/kit/modal_overlay.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class QCalendarWidget;
class QPushButton;

namespace qv::kit {

// Element keys: the dialog "date_picker_key", its calendar "date_picker_calendar_key", the buttons
// "date_picker_ok_button_key" and "date_picker_cancel_button_key".
class DatePickerDialog : public ModalOverlay {
    Q_OBJECT
public:
    // The initial date is moved into [firstDate, lastDate]; an empty help text shows no help line.
    DatePickerDialog(QWidget* window, QDate initialDate, QDate firstDate, QDate lastDate,
                     const QString& helpText = {});

    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The date confirmed with OK; none until then and after a cancel.
    std::optional<QDate> pickedDate() const { return m_picked; }

private:
    QCalendarWidget* m_calendar;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::optional<QDate> m_picked;
};

// Shows the picker over the context's window and completes with the confirmed date, or none when the
// user cancels or the context is gone.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initialDate, QDate firstDate,
                                                 QDate lastDate, QString helpText = {});

} // namespace qv::kit
