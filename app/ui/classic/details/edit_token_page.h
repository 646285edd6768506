#pragma once
// Adds a custom token to the current wallet by its contract (the mint on Solana), or shows, re-saves or
// deletes one the wallet has. The contract is looked up to fill the fields the user left empty; a
// verified contract (on the network's built-in list, or on Solana by Jupiter) wears a badge, which
// belongs to the address it was checked for and goes as soon as the field holds another one. Saving
// refuses duplicates, warns about flagged contracts and marks as potential scam the tokens that imitate
// the native coin's or a built-in token's symbol.

#include "ui/classic/details/token_settings_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace qv {

namespace kit {
class AddressTextField;
class BaseTextFormField;
class CheckboxWidget;
class LoadingPrimaryButton;
} // namespace kit

// The rule of the decimals field: a positive whole number.
std::optional<QString> validateTokenDecimals(const QString& text);

class EditTokenPage : public kit::BasePage {
    Q_OBJECT
public:
    EditTokenPage(std::shared_ptr<TokenSettingsModel> model, CryptoCurrency::Ptr token,
                  std::optional<QString> contractAddress, QWidget* parent = nullptr);

    QString title() const override;

    // The buttons' actions.
    void save();
    void deleteOrCancel();
    // The contract field's paste: the clipboard's text replaces the field's, then the look-up runs.
    void pasteText();

    bool showDisclaimer() const { return m_showDisclaimer; }
    bool isEditing() const { return m_isEditing; }
    // The check mark on the icon: the contract in the field is the one found verified.
    bool showsVerifiedBadge() const;
    bool isJupiterVerifiedForCurrentAddress() const;

    kit::AddressTextField* contractField() const { return m_contract; }
    kit::BaseTextFormField* nameField() const { return m_name; }
    kit::BaseTextFormField* symbolField() const { return m_symbol; }
    kit::BaseTextFormField* decimalField() const { return m_decimals; }
    QString iconPath() const { return m_iconPath; }

protected:
    QWidget* body() override;
    void retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A press outside the fields takes the focus from them (the contract field then looks its text up).
    void mousePressEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> getTokenInfo();
    QCoro::Task<void> checkIfTokenIsVerified(QString address);
    QCoro::Task<void> runSave();
    QCoro::Task<void> addStep(QString address, CryptoCurrency::Ptr record);
    QCoro::Task<void> runDelete();
    CryptoCurrency::Ptr tokenRecord(bool potentialScam) const;
    bool potentialScamMark(bool flagged, bool verified);
    QString contractText() const;
    QString givenTokenAddress() const;
    void onContractFocusChanged(bool focused);
    void fillEmptyFields(const CryptoCurrency& found);
    void setShowDisclaimer();
    void refreshVerification();
    // `content` answers the text, asked again when the language changes while the warning is open.
    void showWarning(std::function<QString()> content);
    void showContractWarning(QString address, CryptoCurrency::Ptr record);
    void closeOnce();

    std::shared_ptr<TokenSettingsModel> m_model;
    CryptoCurrency::Ptr m_token;
    std::optional<QString> m_startAddress;
    bool m_isEditing = false;
    bool m_showDisclaimer = false;
    bool m_disclaimerChecked = false;
    // Each verification answer holds only for the address it was asked for.
    bool m_isTokenWhitelisted = false;
    std::optional<QString> m_whitelistCheckedAddress;
    bool m_isJupiterVerified = false;
    std::optional<QString> m_jupiterCheckedAddress;
    QString m_iconPath;
    bool m_closing = false;

    kit::AddressTextField* m_contract = nullptr;
    kit::BaseTextFormField* m_name = nullptr;
    kit::BaseTextFormField* m_symbol = nullptr;
    kit::BaseTextFormField* m_decimals = nullptr;
    QWidget* m_icon = nullptr;
    QLabel* m_jupiterLine = nullptr;
    kit::CheckboxWidget* m_disclaimer = nullptr;
    kit::LoadingPrimaryButton* m_left = nullptr;
    kit::LoadingPrimaryButton* m_right = nullptr;
    std::shared_ptr<QPointer<EditTokenPage>> m_self;
    std::vector<reactive::Disposer> m_effects;
};

} // namespace qv
