#pragma once
// "/sign_page": signs a message with the current wallet or verifies someone's signature. The sign and
// verify forms are two pages side by side (both kept, so their texts survive switching); the page on
// show decides what the one button does.

#include "core/wallet_type.h"
#include "send/view_model/sign_view_model.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QPointer>

#include <memory>
#include <optional>

class QStackedWidget;

namespace qv::kit {
class AddressTextField;
class BaseTextFormField;
class LoadingPrimaryButton;
} // namespace qv::kit

namespace qv {

class SignForm : public QWidget {
    Q_OBJECT
public:
    SignForm(WalletType type, bool includeAddress, std::optional<int> chainId, QWidget* parent = nullptr);
    void retranslate();
    kit::AddressTextField* message() const { return m_message; }
    // None when the wallet signs without an address.
    kit::AddressTextField* address() const { return m_address; }
    kit::BaseTextFormField* signature() const { return m_signature; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kit::AddressTextField* m_message;
    kit::AddressTextField* m_address = nullptr;
    kit::BaseTextFormField* m_signature;
};

class VerifyForm : public QWidget {
    Q_OBJECT
public:
    VerifyForm(WalletType type, std::optional<int> chainId, QWidget* parent = nullptr);
    void retranslate();
    kit::AddressTextField* message() const { return m_message; }
    kit::AddressTextField* address() const { return m_address; }
    kit::AddressTextField* signature() const { return m_signature; }

private:
    kit::AddressTextField* m_message;
    kit::AddressTextField* m_address;
    kit::AddressTextField* m_signature;
};

class SignPage : public kit::BasePage {
    Q_OBJECT
public:
    SignPage(std::shared_ptr<SignViewModel> viewModel, WalletType type, std::optional<int> chainId,
             QWidget* parent = nullptr);
    ~SignPage() override;

    SignForm* signForm() const { return m_signForm; }
    VerifyForm* verifyForm() const { return m_verifyForm; }
    int currentPage() const;
    void setCurrentPage(int index);
    kit::LoadingPrimaryButton* actionButton() const { return m_button; }

protected:
    QString title() const override;
    QWidget* body() override;
    void retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEffects();
    void onState(const ExecutionState& state);
    void confirm();
    // An OK alert asking `texts` again on each language change.
    void showAlert(const kit::AlertTextsProvider& texts, const QString& key);

    std::shared_ptr<SignViewModel> m_viewModel;
    WalletType m_type;
    std::optional<int> m_chainId;
    QStackedWidget* m_pages = nullptr;
    SignForm* m_signForm = nullptr;
    VerifyForm* m_verifyForm = nullptr;
    QList<QWidget*> m_dots;
    kit::LoadingPrimaryButton* m_button = nullptr;
    bool m_effectsInstalled = false;
    int m_pressX = -1;
    reactive::Disposer m_buttonAutorun;
    reactive::Disposer m_stateReaction;
};

} // namespace qv
