#include "ui/classic/kit/date_picker.h"

#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace qv::kit {

namespace {

// Carries the end of the dialog into the awaiting coroutine, also when the dialog is destroyed first.
class PickWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<QDate> result;
    bool done = false;
    void finish(std::optional<QDate> date) {
        if (done)
            return;
        result = date;
        done = true;
        Q_EMIT completed();
    }
Q_SIGNALS:
    void completed();
};

} // namespace

DatePickerDialog::DatePickerDialog(QWidget* window, QDate initialDate, QDate firstDate, QDate lastDate,
                                   const QString& helpText)
    : ModalOverlay(window, true) {
    setObjectName(QStringLiteral("date_picker_key"));
    auto* card = new AlertCard(this);
    card->setObjectName(QStringLiteral("date_picker_card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    if (!helpText.isEmpty()) {
        auto* help = new QLabel(helpText, card);
        help->setObjectName(QStringLiteral("date_picker_help_text"));
        column->addWidget(help);
    }
    m_calendar = new QCalendarWidget(card);
    m_calendar->setObjectName(QStringLiteral("date_picker_calendar_key"));
    m_calendar->setDateRange(firstDate, lastDate);
    m_calendar->setSelectedDate(qBound(firstDate, initialDate, lastDate));
    m_calendar->setGridVisible(false);
    column->addWidget(m_calendar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_cancel = new QPushButton(S::current().cancel(), card);
    m_cancel->setObjectName(QStringLiteral("date_picker_cancel_button_key"));
    m_ok = new QPushButton(S::current().ok(), card);
    m_ok->setObjectName(QStringLiteral("date_picker_ok_button_key"));
    m_ok->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_ok);
    column->addLayout(row);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(card, 0, Qt::AlignCenter);
    setPanel(card);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_picked = m_calendar->selectedDate();
        accept();
    });
    // A double click on a day confirms it, as on the platform's pickers.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        m_picked = date;
        accept();
    });
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initialDate, QDate firstDate,
                                                 QDate lastDate, QString helpText) {
    const std::function<QDialog*(QWidget*)> builder = [&](QWidget* window) -> QDialog* {
        return new DatePickerDialog(window, initialDate, firstDate, lastDate, helpText);
    };
    QPointer<QDialog> dialog = showPopUp(builder, context);
    if (!dialog)
        co_return std::nullopt;
    auto waiter = std::make_shared<PickWaiter>();
    auto* picker = static_cast<DatePickerDialog*>(dialog.data());
    QObject::connect(picker, &QDialog::finished, waiter.get(),
                     [waiter, picker] { waiter->finish(picker->pickedDate()); });
    QObject::connect(picker, &QObject::destroyed, waiter.get(), [waiter] { waiter->finish(std::nullopt); });
    if (!waiter->done)
        co_await qCoro(waiter.get(), &PickWaiter::completed);
    co_return waiter->result;
}

} // namespace qv::kit

#include "date_picker.moc"
