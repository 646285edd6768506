#pragma once
// The dialog in which the user pastes a WalletConnect link: a title, a line of help, a field with a
// paste icon that reads the clipboard, and "Confirm", which closes the dialog with the field's text. A
// tap outside closes it with no text.

#include "ui/classic/kit/alerts.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QAbstractButton;

namespace qv::kit {
class BaseTextFormField;
}

namespace qv::newui {

// The dialog's content: the line of help and the field with its paste icon.
class EnterWalletConnectURIWidget : public QWidget {
    Q_OBJECT
public:
    // `controller` holds the text; it stays the owner's.
    explicit EnterWalletConnectURIWidget(kit::BaseTextFormField* controller, QWidget* parent = nullptr);
    QAbstractButton* pasteButton() const { return m_paste; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    // The clipboard's plain text replaces the field's, unless the clipboard holds none.
    void paste();

    kit::BaseTextFormField* m_controller;
    QAbstractButton* m_paste;
};

// The alert around the content; the field lives exactly as long as the dialog.
class EnterWalletConnectURIWrapperWidget : public kit::BaseAlertDialog {
    Q_OBJECT
public:
    static constexpr const char* kConfirmButtonName = "wc_enter_uri_confirm_button";

    explicit EnterWalletConnectURIWrapperWidget(QWidget* window);
    kit::BaseTextFormField* controller() const { return m_controller; }
    EnterWalletConnectURIWidget* content() const { return m_content; }
    // The field's text (possibly empty) once "Confirm" closed the dialog; none before, or when it
    // closed otherwise.
    std::optional<QString> result() const { return m_result; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    kit::BaseTextFormField* m_controller;
    EnterWalletConnectURIWidget* m_content;
    std::optional<QString> m_result;
};

// Opens the dialog over the context and waits for it: the field's text on "Confirm"; none when it was
// closed by a tap outside, or when the context is not shown.
QCoro::Task<std::optional<QString>> enterWalletConnectURI(QPointer<QWidget> context);

// The error alert of the paste flow: "Error", the text and "OK", which closes it; a tap outside does not.
// The text is asked again on every language change.
QDialog* showInvalidUriAlert(QWidget* context, std::function<QString()> text);

// The paste flow up to pairing: the dialog, then the pairing link read from its text. No text shows the
// alert "URI is null", a text that is no URI with a scheme "Invalid input"; both give none.
QCoro::Task<std::optional<QUrl>> askPairingUri(QPointer<QWidget> context);

} // namespace qv::newui
