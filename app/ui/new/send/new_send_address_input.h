#pragma once
// The recipient field of the send page: the address text with paste, scan and address-book buttons, and
// over it, while the caller's field is not focused, a one-line view of the address and its resolved name.

#include "core/crypto_currency.h"
#include "forms/contact_base.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace qv {
class Navigator;
}

namespace qv::newui {

class SendAddressOverlay;

struct NewSendAddressInputArgs {
    // After a scan, and after a paste with "=" that parses as a URI.
    std::function<void(const QUrl&)> onPaymentUri;
    // After every other paste, also one of an empty clipboard.
    std::function<void(QWidget*)> onPasted;
    // After a picked contact's address replaced the text, then the contact itself.
    std::function<void(QWidget*)> onAddressReplaced;
    std::function<void(const ContactResult&)> onContactSelected;
    std::optional<QString> displayName;
    CryptoCurrency::Ptr currency;
    std::function<void()> onEditingDone;
    // Desktops have no on-screen keyboard, so the inset is always nothing.
    bool padForKeyboard = false;
    // Answers the error text, or none for a valid address; without one the field never shows an error.
    std::function<std::optional<QString>(const QString&)> validator;
    // The caller follows the field's focus: only then the overlay shows while the field is not focused.
    bool callerFocusNode = false;
    std::optional<QString> hintText;
};

class NewSendAddressInput : public QWidget {
    Q_OBJECT
public:
    // The field is the caller's; the input lays it out and keeps it.
    NewSendAddressInput(QLineEdit* controller, NewSendAddressInputArgs args, QWidget* parent = nullptr);

    // Runs the validator over the text and shows its error; true when there is none.
    bool validate();
    void setDisplayName(const std::optional<QString>& displayName);
    // The navigator the scanner and the address book are pushed on; the nearest one when none is set.
    void setNavigator(Navigator* navigator) { m_navigator = navigator; }

    void pasteAddress();
    QCoro::Task<> presentQRScanner();
    void presentAddressBookPicker();

    QLineEdit* field() const { return m_field; }
    // Where the overlay is going: it cross-fades in and out.
    bool overlayShown() const;
    static constexpr int kOverlayFadeMs = 150;
    QString fieldSemanticsLabel() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    Navigator* navigator() const;
    // The focus as an event reports it, before the application's record of it follows.
    void refresh(std::optional<bool> focused = std::nullopt);

    QLineEdit* m_field;
    NewSendAddressInputArgs m_args;
    Navigator* m_navigator = nullptr;
    SendAddressOverlay* m_overlay = nullptr;
    bool m_overlayShown = false;
    QWidget* m_box = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace qv::newui
