#pragma once
// Adds a contact or edits one: a name, a currency and an address. A name typed into the address field
// that a naming system resolves for the chosen currency is offered for confirmation, and the resolved
// address and the name's display name are taken over.

#include "l10n/texts.h"
#include "send/contacts/contact_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

class QLabel;
class QPushButton;

namespace qv {

namespace newui {
class NewSendAddressInput;
}

namespace kit {
class BaseTextFormField;
class PrimaryButton;
} // namespace kit

class ContactPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit ContactPage(std::shared_ptr<ContactViewModel> viewModel, QWidget* parent = nullptr);

    ContactViewModel& viewModel() { return *m_viewModel; }
    // Runs the save steps of the Save button.
    void save();
    // Offers what a typed name resolves to; after a paste and at every save.
    QCoro::Task<> extractParsedAddress();
    void openCurrencyPicker();

protected:
    QString title() const override { return S::current().contact(); }
    QWidget* body() override;
    void retranslate() override;

private:
    // The "Address detected" question; OK takes the resolved address and name over.
    void offerParsedAddress(ParsedAddress parsed);
    void updateAddressInput();
    void updateDisplayName();
    void onStateChanged(const ExecutionState& state);

    std::shared_ptr<ContactViewModel> m_viewModel;
    kit::BaseTextFormField* m_name = nullptr;
    QPushButton* m_currencyButton = nullptr;
    QLabel* m_currencyText = nullptr;
    QWidget* m_addressHolder = nullptr;
    newui::NewSendAddressInput* m_address = nullptr;
    kit::PrimaryButton* m_save = nullptr;
    kit::PrimaryButton* m_reset = nullptr;
    std::vector<reactive::Disposer> m_effects;
};

} // namespace qv
