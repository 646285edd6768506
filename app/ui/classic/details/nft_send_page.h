#pragma once
// Sends one Solana NFT of the current wallet: the recipient, the authentication the two-factor settings
// ask for, a confirmation with the fee, the broadcast. The page closes with true once "Transaction sent!"
// is acknowledged; a cancelled confirmation returns it to where it was, the recipient kept.

#include "assets/nft_view_model.h"
#include "auth/auth_service.h"
#include "send/view_model/nft_send_view_model.h"
#include "ui/classic/details/nft_details_page.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/web_image.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>

#include <functional>

namespace qv {

namespace kit {
class AddressTextField;
class LoadingPrimaryButton;
} // namespace kit

// A label over its value, both centred; the value takes at most two lines. The label is read from the
// table again on each language change; the name ends the row's object name.
class ConfirmationRow : public QWidget {
    Q_OBJECT
public:
    ConfirmationRow(const QString& name, std::function<QString()> label, const QString& value,
                    QWidget* parent = nullptr);
    QString label() const { return m_label->text(); }
    QString value() const { return m_value; }

protected:
    void changeEvent(QEvent* event) override;

private:
    std::function<QString()> m_labelText;
    QLabel* m_label;
    QString m_value;
};

struct NFTSendConfirmationContent {
    std::optional<QString> name;
    std::optional<QString> mintAddress;
    QString recipient;
    QString fee;
    // Present only when the transfer has to create the recipient's token account.
    std::optional<QString> creationFee;
};

class NFTSendConfirmation : public QWidget {
    Q_OBJECT
public:
    explicit NFTSendConfirmation(const NFTSendConfirmationContent& content, QWidget* parent = nullptr);
    // "An extra <fee> is needed to create a token account for the recipient, …".
    static QString creationFeeNote(const QString& fee);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_note = nullptr;
    QString m_creationFee;
};

class NFTSendPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kRoute = "/nft_send_page";
    static constexpr const char* kRecipientFieldName = "nft_send_recipient_field";
    static constexpr const char* kSendButtonName = "nft_send_button";
    static constexpr const char* kConfirmAlertName = "nft_send_confirm_alert";
    static constexpr const char* kConfirmCancelName = "nft_send_confirm_cancel_button";
    static constexpr const char* kConfirmSendName = "nft_send_confirm_send_button";
    static constexpr const char* kSentAlertName = "nft_send_sent_alert";
    static constexpr const char* kSentOkName = "nft_send_sent_ok_button";
    static constexpr const char* kErrorAlertName = "nft_send_error_alert";
    static constexpr const char* kErrorOkName = "nft_send_error_ok_button";

    NFTSendPage(std::shared_ptr<NFTSendViewModel> viewModel, std::shared_ptr<AuthService> authService,
                NFTSendPageArguments arguments, kit::WebImageLoaderPtr loader = nullptr,
                QWidget* parent = nullptr);

    kit::AddressTextField* recipientField() const { return m_recipient; }
    kit::LoadingPrimaryButton* sendButton() const { return m_button; }
    // The send steps of one press.
    void onSendPressed();

    // The recipient-account creation fee as the note writes it: 8 fractional digits and the symbol.
    static QString creationFeeText(const Money& fee);

protected:
    QString title() const override;
    void retranslate() override;
    bool transparentBackground() const override { return true; }
    QWidget* rootWrapper(QWidget* page) override;
    QWidget* body() override;

private:
    static bool isMounted(const QPointer<NFTSendPage>& page);
    static QCoro::Task<> authenticateAndSend(QPointer<NFTSendPage> page, std::shared_ptr<NFTSendViewModel> vm,
                                             std::shared_ptr<AuthService> auth, SolanaNFTAssetModel asset,
                                             QString recipient);
    static QCoro::Task<> createAndConfirm(QPointer<NFTSendPage> page, std::shared_ptr<NFTSendViewModel> vm,
                                          SolanaNFTAssetModel asset, QString recipient);
    static QCoro::Task<bool> confirm(QPointer<NFTSendPage> page, NFTSendConfirmationContent content);
    static QCoro::Task<> commit(QPointer<NFTSendPage> page, std::shared_ptr<NFTSendViewModel> vm);
    static void showError(QWidget* page, const QString& message);

    std::shared_ptr<NFTSendViewModel> m_viewModel;
    std::shared_ptr<AuthService> m_auth;
    NFTSendPageArguments m_arguments;
    kit::WebImageLoaderPtr m_loader;
    kit::AddressTextField* m_recipient = nullptr;
    kit::LoadingPrimaryButton* m_button = nullptr;
    reactive::Disposer m_autorun;
};

} // namespace qv
