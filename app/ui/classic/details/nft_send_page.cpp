#include "ui/classic/details/nft_send_page.h"

#include "app_core/exception_handler.h"
#include "core/crypto_currency.h"
#include "forms/address_validator.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_auth_navigator.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/nft_image_box.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* centred(const QString& text, kit::TextSlot slot, kit::ColorRole role, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", kit::textSlotName(slot));
    label->setProperty("foregroundRole", kit::colorRoleName(role));
    if (weight)
        label->setProperty("textWeight", weight);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// At most two lines of the value, broken anywhere (an address has no spaces), an ellipsis at the end of a
// longer one.
QString twoLines(const QString& text, const QFontMetrics& metrics, int width) {
    if (width <= 0 || metrics.horizontalAdvance(text) <= width)
        return text;
    int cut = 0;
    while (cut < text.size() && metrics.horizontalAdvance(text.left(cut + 1)) <= width)
        ++cut;
    const QString rest = text.mid(cut);
    return text.left(cut) + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

class ValueLabel : public QLabel {
public:
    ValueLabel(QString value, QWidget* parent) : QLabel(parent), m_value(std::move(value)) {
        // The label takes the width it is given and breaks the value itself.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAlignment(Qt::AlignCenter);
        setText(m_value);
        setToolTip(m_value);
    }
    // Room for the second line is kept from the start: the alert is laid out before the label knows its
    // width. A value that fits the narrowest alert's content keeps one line.
    void polishHeight() {
        const QFontMetrics metrics = fontMetrics();
        setMinimumHeight(metrics.horizontalAdvance(m_value) > kNarrowestContent
                             ? 2 * metrics.lineSpacing() + 2
                             : metrics.lineSpacing() + 2);
    }
    static constexpr int kNarrowestContent = 280;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Polish)
            polishHeight();
        return QLabel::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = twoLines(m_value, fontMetrics(), width());
        if (shown != text())
            setText(shown);
    }

private:
    QString m_value;
};

// The image of the NFT on the send page: full width, one 3.5th of the window's height.
class SendImage : public NFTImageBox {
public:
    SendImage(const std::optional<QString>& address, kit::WebImageLoaderPtr loader, QWidget* parent)
        : NFTImageBox(address, 24, true, std::move(loader), parent) {
        setObjectName(QStringLiteral("nft_send_image"));
        setMinimumHeight(100);
    }

protected:
    void showEvent(QShowEvent* event) override {
        NFTImageBox::showEvent(event);
        setFixedHeight(int(window()->height() / 3.5));
    }
};

} // namespace

ConfirmationRow::ConfirmationRow(const QString& name, std::function<QString()> label, const QString& value,
                                 QWidget* parent)
    : QWidget(parent), m_labelText(std::move(label)), m_value(value) {
    setObjectName(QStringLiteral("nft_confirmation_row_") + name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_label = centred(m_labelText(), kit::TextSlot::bodySmall, kit::ColorRole::onSurfaceVariant, 0, this);
    auto* shown = new ValueLabel(value, this);
    shown->setObjectName(QStringLiteral("nft_confirmation_value"));
    shown->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    shown->setProperty("textWeight", 600);
    column->addWidget(m_label);
    column->addWidget(shown);
}

void ConfirmationRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_label->setText(m_labelText());
}

QString NFTSendConfirmation::creationFeeNote(const QString& fee) {
    return S::current().recipient_account_creation_fee(fee);
}

void NFTSendConfirmation::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_note)
        m_note->setText(creationFeeNote(m_creationFee));
}

NFTSendConfirmation::NFTSendConfirmation(const NFTSendConfirmationContent& content, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("nft_send_confirmation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (content.name && !content.name->isEmpty())
        column->addWidget(new ConfirmationRow(
            QStringLiteral("name"), [] { return S::current().name(); }, *content.name, this));
    if (content.mintAddress && !content.mintAddress->isEmpty())
        column->addWidget(new ConfirmationRow(
            QStringLiteral("mint_address"), [] { return S::current().mint_address(); }, *content.mintAddress, this));
    column->addWidget(new ConfirmationRow(
        QStringLiteral("address"), [] { return S::current().address(); }, content.recipient, this));
    column->addWidget(new ConfirmationRow(
        QStringLiteral("estimated_fee"), [] { return S::current().send_estimated_fee(); }, content.fee, this));
    if (content.creationFee) {
        m_creationFee = *content.creationFee;
        m_note = centred(creationFeeNote(m_creationFee), kit::TextSlot::bodySmall, kit::ColorRole::onSurfaceVariant,
                         0, this);
        m_note->setObjectName(QStringLiteral("nft_send_creation_fee_note"));
        column->addWidget(m_note);
    }
}

namespace {

// The view model's refusals arrive in English; those the table has follow the language, any other
// failure's own text stays as it came.
QString inCurrentLanguage(const QString& message) {
    using Text = QString (S::*)() const;
    static constexpr Text kRefusals[] = {&S::nft_send_not_an_nft, &S::solana_no_associated_token_account_exception,
                                         &S::solana_sign_spl_token_transaction_rent_exception,
                                         &S::solana_create_associated_token_account_exception};
    for (const Text text : kRefusals) {
        if (message == (S::base().*text)())
            return (S::current().*text)();
    }
    return message;
}

// Built outside the coroutines that show them.
NftToSend nftToSend(const SolanaNFTAssetModel& asset) {
    return {asset.mint.value_or(QString()), asset.name.value_or(QStringLiteral("NFT"))};
}

// Accepted by "Send", rejected by "Cancel" or by going away.
QDialog* confirmAlert(QWidget* window, const NFTSendConfirmationContent& content) {
    auto holder = std::make_shared<QPointer<QDialog>>();
    kit::TwoActionsOptions options;
    options.alertContentTextWidget = new NFTSendConfirmation(content);
    options.alertLeftActionButtonKey = QString::fromLatin1(NFTSendPage::kConfirmCancelName);
    options.alertRightActionButtonKey = QString::fromLatin1(NFTSendPage::kConfirmSendName);
    auto* alert = new kit::AlertWithTwoActions(
        window,
        [] {
            const S& s = S::current();
            return kit::AlertTexts{s.confirm_sending(), {}, s.cancel(), s.send()};
        },
        [holder] {
            if (*holder)
                (*holder)->reject();
        },
        [holder] {
            if (*holder)
                (*holder)->accept();
        },
        options);
    alert->setObjectName(QString::fromLatin1(NFTSendPage::kConfirmAlertName));
    *holder = alert;
    return alert;
}

QDialog* sentAlert(QWidget* window) {
    const QString key = QString::fromLatin1(NFTSendPage::kSentOkName);
    auto* alert = new kit::AlertWithOneAction(
        window, [] { return kit::AlertTexts{QString(), S::current().transaction_sent(), {}, S::current().ok()}; },
        {}, true, key);
    alert->setObjectName(QString::fromLatin1(NFTSendPage::kSentAlertName));
    kit::closeOnPress(alert, key);
    return alert;
}

} // namespace

NFTSendPage::NFTSendPage(std::shared_ptr<NFTSendViewModel> viewModel,
                         std::shared_ptr<AuthService> authService, NFTSendPageArguments arguments,
                         kit::WebImageLoaderPtr loader, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_auth(std::move(authService)),
      m_arguments(std::move(arguments)), m_loader(std::move(loader)) {
    setObjectName(QStringLiteral("nft_send_page"));
}

QString NFTSendPage::creationFeeText(const Money& fee) {
    return fee.toStringWithSymbol(8, false);
}

QWidget* NFTSendPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

QString NFTSendPage::title() const {
    return S::current().send();
}

void NFTSendPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_recipient)
        m_recipient->field()->setHintText(S::current().recipient_address());
    if (m_button)
        m_button->setLabel(S::current().send());
}

QWidget* NFTSendPage::body() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    const SolanaNFTAssetModel& asset = m_arguments.nftAsset;

    column->addWidget(new SendImage(asset.imageUrl, m_loader, content));
    column->addSpacing(16);
    QString title = QStringLiteral("---");
    if (asset.name && !asset.name->isEmpty())
        title = *asset.name;
    else if (asset.symbol)
        title = *asset.symbol;
    auto* heading = centred(title, kit::TextSlot::titleLarge, kit::ColorRole::onSurface, 700, content);
    heading->setObjectName(QStringLiteral("nft_send_title"));
    column->addWidget(heading);
    column->addSpacing(24);

    kit::AddressTextFieldOptions options;
    options.addressKey = QString::fromLatin1(kRecipientFieldName);
    options.placeholder = S::current().recipient_address();
    const CryptoCurrency::Ptr sol = CryptoCurrency::deserialize(currency_raw::sol);
    options.selectedCurrency = sol;
    // Blanks around a pasted address are dropped before sending, so they do not make it invalid.
    options.validator = [sol](const QString& text) { return AddressValidator(sol)(text.trimmed()); };
    m_recipient =
        new kit::AddressTextField({kit::AddressTextFieldOption::paste, kit::AddressTextFieldOption::qrCode},
                                  std::move(options), content);
    m_recipient->setObjectName(QString::fromLatin1(kRecipientFieldName));
    column->addWidget(m_recipient);
    column->addSpacing(24);

    m_button = new kit::LoadingPrimaryButton(S::current().send(), kit::ColorRole::primary,
                                             kit::ColorRole::onPrimary, content);
    m_button->setObjectName(QString::fromLatin1(kSendButtonName));
    m_button->setAction([this] { onSendPressed(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_button, 400));
    column->addStretch(1);
    setDefaultButton(m_button);
    scroll->setWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(content));

    m_autorun = reactive::autorun([this] { m_button->setLoading(m_viewModel->state.get().isExecuting()); });
    return scroll;
}

bool NFTSendPage::isMounted(const QPointer<NFTSendPage>& page) {
    return page && navigatorOf(page);
}

void NFTSendPage::onSendPressed() {
    const bool executing = reactive::untracked([&] { return m_viewModel->state.get().isExecuting(); });
    if (m_viewModel->isSendInProgress() || executing)
        return;
    if (!m_recipient || !m_recipient->field()->validate())
        return;
    m_viewModel->markSendStarted();
    ExceptionHandler::runGuarded(
        authenticateAndSend(this, m_viewModel, m_auth, m_arguments.nftAsset, m_recipient->text().trimmed()));
}

QCoro::Task<> NFTSendPage::authenticateAndSend(QPointer<NFTSendPage> page,
                                               std::shared_ptr<NFTSendViewModel> vm,
                                               std::shared_ptr<AuthService> auth, SolanaNFTAssetModel asset,
                                               QString recipient) {
    auto context = std::make_shared<PageAuthNavigator>(page.data());
    const bool twoFactor = vm->shouldRequireTOTP2FAFor(recipient);
    auto onSuccess = [page, vm, asset, recipient](bool authenticated) {
        if (authenticated && isMounted(page))
            ExceptionHandler::runGuarded(createAndConfirm(page, vm, asset, recipient));
        else
            vm->reset();
    };
    try {
        QCoro::Task<> guard =
            auth->authenticateAction(*context, twoFactor, std::nullopt, std::any(), std::move(onSuccess));
        co_await std::move(guard);
    } catch (...) {
        vm->markSendSettled();
        throw;
    }
    vm->markSendSettled();
}

QCoro::Task<> NFTSendPage::createAndConfirm(QPointer<NFTSendPage> page, std::shared_ptr<NFTSendViewModel> vm,
                                            SolanaNFTAssetModel asset, QString recipient) {
    NftToSend nft = nftToSend(asset);
    QCoro::Task<> create = vm->createTransaction(std::move(nft), recipient);
    co_await std::move(create);
    if (!isMounted(page))
        co_return;
    const ExecutionState state = reactive::untracked([&] { return vm->state.get(); });
    if (state.kind == ExecutionState::Kind::failure) {
        showError(page, state.text);
        co_return;
    }
    const auto pending = reactive::untracked([&] { return vm->pendingTransaction.get(); });
    if (!pending)
        co_return;
    NFTSendConfirmationContent content;
    content.name = asset.name;
    content.mintAddress = asset.mint;
    content.recipient = recipient;
    content.fee = pending->feeFormatted();
    if (const std::optional<Money> creation = pending->additionalCost())
        content.creationFee = creationFeeText(*creation);
    QCoro::Task<bool> asked = confirm(page, std::move(content));
    const bool confirmed = co_await std::move(asked);
    if (!isMounted(page))
        co_return;
    if (confirmed) {
        QCoro::Task<> sending = commit(page, vm);
        co_await std::move(sending);
    } else {
        vm->reset();
    }
}

QCoro::Task<bool> NFTSendPage::confirm(QPointer<NFTSendPage> page, NFTSendConfirmationContent content) {
    QDialog* shown = kit::showPopUp(
        [&content](QWidget* window) -> QDialog* { return confirmAlert(window, content); }, page);
    if (!shown)
        co_return false;
    QCoro::Task<bool> answered = kit::dialogAccepted(shown);
    co_return co_await std::move(answered);
}

QCoro::Task<> NFTSendPage::commit(QPointer<NFTSendPage> page, std::shared_ptr<NFTSendViewModel> vm) {
    QCoro::Task<> committing = vm->commitTransaction();
    co_await std::move(committing);
    if (!isMounted(page))
        co_return;
    const ExecutionState state = reactive::untracked([&] { return vm->state.get(); });
    if (state.kind == ExecutionState::Kind::failure) {
        showError(page, state.text);
        co_return;
    }
    QDialog* sent = kit::showPopUp(&sentAlert, page);
    QCoro::Task<bool> closed = kit::dialogAccepted(sent);
    co_await std::move(closed);
    if (isMounted(page))
        popPageOf(page.data(), true);
}

void NFTSendPage::showError(QWidget* page, const QString& message) {
    kit::showPopUp(
        [message](QWidget* window) -> QDialog* {
            const QString key = QString::fromLatin1(kErrorOkName);
            auto* alert = new kit::AlertWithOneAction(
                window,
                [message] {
                    return kit::AlertTexts{S::current().error(), inCurrentLanguage(message), {}, S::current().ok()};
                },
                {}, true, key);
            alert->setObjectName(QString::fromLatin1(kErrorAlertName));
            kit::closeOnPress(alert, key);
            return alert;
        },
        page);
}

} // namespace qv
