#pragma once
// Sharing from a page. This desktop has no share sheet: a text goes to the clipboard with the
// "Copied to Clipboard" bar, and a file (or bytes under a given name) is offered through the save
// dialog of fileDialogs() and written atomically. A cancelled dialog is no error.

#include <QByteArray>
#include <QString>

class QWidget;

namespace qv::kit::ShareUtil {

void share(QWidget* context, const QString& text);
// True when the user chose a place and the copy is there; false when the dialog was cancelled.
// Throws qvfile::FileError when the copy cannot be written (the chosen place keeps what it held).
bool shareFile(QWidget* context, const QString& filePath, const QString& title = {});
bool sharePng(QWidget* context, const QByteArray& bytes, const QString& fileName, const QString& title = {});

} // namespace qv::kit::ShareUtil
