#pragma once
// The product pages' review dialog before a send.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace qv {

// The kit's two-action alert over the context's window: the cancelling button closes it, the accepting
// one accepts it (the dialog's result is true for that button only). `content`, when given, makes the
// widget shown in place of the body text.
QDialog* showCorvaneReview(QWidget* context, const QString& title, const QString& body, const QString& cancel,
                           const QString& accept, const QString& cancelKey, const QString& acceptKey,
                           const std::function<QWidget*()>& content = {});

// Gives the dialog and each of its labels the address font, so the addresses its texts hold draw their "0x"
// as typed (Inter's contextual alternate turns an x between digits into a multiplication sign). A label
// takes its style's font rather than the dialog's, hence each one.
void drawAddressesAsTyped(QWidget* dialog);

} // namespace qv
