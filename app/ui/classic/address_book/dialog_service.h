#pragma once
// The address book's two confirmations: a contact's name and address with the offer to copy it, and
// the question before a contact is removed. Each answers true only through its own confirming button;
// cancel, Escape or a press outside the card answer false. Neither acts by itself.

#include "forms/contact_base.h"

#include <QCoroTask>
#include <QWidget>

class QDialog;

namespace qv {

class DialogService {
public:
    static QCoro::Task<bool> showNameAndAddressDialog(QWidget* context, const ContactBase& contact);
    static QCoro::Task<bool> showAlertDialog(QWidget* context);

    // The dialogs themselves, shown; what they answer reaches `answer` once (false when dismissed).
    static QDialog* openNameAndAddressDialog(QWidget* context, const ContactBase& contact,
                                             std::function<void(bool)> answer);
    static QDialog* openRemoveDialog(QWidget* context, std::function<void(bool)> answer);
};

// Done when the dialog has finished or is gone; at once for none.
QCoro::Task<> dialogClosed(QDialog* dialog);

} // namespace qv
