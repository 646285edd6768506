#pragma once
// The field into which the user types or brings a recipient address: the standard text field with a
// row of small buttons over its right end that paste from the clipboard, pick a contact from the
// address book, or pick one of the user's own wallet addresses. The caller chooses which of them the
// field offers; they always appear in the same order.

#include "core/crypto_currency.h"
#include "forms/contact_base.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/theme_definitions.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace qv {
class Navigator;
}

namespace qv::kit {

// `qrCode` adds no button of its own; it still takes its share of the reserved width.
enum class AddressTextFieldOption { paste, qrCode, addressBook, walletAddresses };

// "AddressTextFieldOption." and the member's name.
QString addressTextFieldOptionText(AddressTextFieldOption option);

struct AddressTextFieldOptions {
    QString addressKey = {};                           // identity of the text box
    std::optional<QString> placeholder = std::nullopt; // default: "Address"
    std::optional<TextStyle> textStyle = std::nullopt; // default: body style at 16 in onSurfaceVariant
    std::optional<TextStyle> hintStyle = std::nullopt; // default: as the text style
    ColorRole fillColor = ColorRole::surfaceContainer;
    ColorRole buttonColor = ColorRole::surfaceContainerLow; // background of the wallet-addresses button
    ColorRole iconColor = ColorRole::onSurfaceVariant;
    QString copyImagePath = QStringLiteral("assets/images/paste_ios.png");
    std::function<std::optional<QString>(const QString&)> validator = {};
    // Handed to the address-book picker, so that it offers the contacts of this currency.
    CryptoCurrency::Ptr selectedCurrency = nullptr;
    // After every paste, also when the clipboard held no text; given the field.
    std::function<void(QWidget*)> onPushPasteButton = {};
    std::function<void(const ContactResult&)> onSelectedContact = {};
};

class AddressTextField : public QWidget {
    Q_OBJECT
public:
    // Each entry of `options` reserves this much width at the right end of the text box.
    static constexpr int kWidthPerOption = 44;
    static constexpr int kButtonSize = 34;

    AddressTextField(std::vector<AddressTextFieldOption> options, AddressTextFieldOptions fieldOptions = {},
                     QWidget* parent = nullptr);

    BaseTextFormField* field() const { return m_field; }
    QString text() const;
    // Replaces the whole text; the text field's listeners see the change.
    void setText(const QString& text);

    // The navigator the pickers are pushed on; the nearest one around the field when none is set.
    void setNavigator(Navigator* navigator);

    // The button actions.
    void pasteAddress();
    void presentAddressBookPicker();
    void presentWalletAddressPicker();

    // The row of buttons over the text box.
    QWidget* buttonRow() const { return m_row; }
    int reservedWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Navigator* navigator() const;
    QPushButton* addButton(const QString& name, const QString& iconPath, ColorRole background,
                           const QString& label, void (AddressTextField::*action)());
    void layOutButtons(bool mobile);
    void placeRow();
    void tintIcons();

    std::vector<AddressTextFieldOption> m_options;
    AddressTextFieldOptions m_fieldOptions;
    BaseTextFormField* m_field = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    std::vector<QPushButton*> m_buttons;
    QPointer<Navigator> m_navigator;
    reactive::Disposer m_layoutAutorun;
};

} // namespace qv::kit
