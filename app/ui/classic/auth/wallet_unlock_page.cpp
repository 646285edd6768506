#include "ui/classic/auth/wallet_unlock_page.h"

#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/ui_utils.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

void dismiss(QPointer<QLabel>& bar) {
    delete bar.data();
    bar = nullptr;
}

} // namespace

WalletUnlockPage::WalletUnlockPage(std::shared_ptr<WalletUnlockViewModel> viewModel,
                                   AuthPageCompletion callback, bool closable, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_callback(std::move(callback)),
      m_closable(closable),
      m_closer(this, {[this] { dismiss(m_progressBar); }, [this] { dismiss(m_hostBar); }}) {
    setObjectName(QStringLiteral("wallet_unlock_page"));
    m_reaction = reactive::reaction([vm = m_viewModel.get()] { return vm->state.get(); },
                                    [this](const ExecutionState& state) {
                                        // Handled after the frame in which the state changed.
                                        QTimer::singleShot(0, this, [this, state] { onState(state); });
                                    });
}

WalletUnlockPage::~WalletUnlockPage() {
    delete m_progressBar.data();
    delete m_hostBar.data();
}

void WalletUnlockPage::setHostBar(QLabel* bar) {
    delete m_hostBar.data();
    m_hostBar = bar;
}

void WalletUnlockPage::onState(const ExecutionState& state) {
    switch (state.kind) {
    case ExecutionState::Kind::executedSuccessfully:
        if (m_callback)
            m_callback(true, m_closer);
        break;
    case ExecutionState::Kind::isExecuting:
        dismiss(m_progressBar);
        m_progressBar = kit::createBar(S::current().authentication(), this);
        m_progressBar->setObjectName(QStringLiteral("wallet_unlock_progress_bar"));
        m_progressBar->show();
        break;
    case ExecutionState::Kind::failure:
    case ExecutionState::Kind::authenticationBanned:
        dismiss(m_progressBar);
        kit::showBar(this, S::current().failed_authentication(state.text));
        if (m_callback)
            m_callback(false, m_closer);
        break;
    // The send's kinds never reach an authentication page.
    case ExecutionState::Kind::isAwaitingDeviceResponse:
    case ExecutionState::Kind::isDeviceSigningResponse:
    case ExecutionState::Kind::awaitingConfirmation:
    case ExecutionState::Kind::transactionCommitting:
    case ExecutionState::Kind::transactionCommitted:
    case ExecutionState::Kind::initial:
        break;
    }
}

QWidget* WalletUnlockPage::leading() {
    if (!m_closable)
        return nullptr;
    auto* close = new QPushButton;
    close->setObjectName(QStringLiteral("wallet_unlock_close_button"));
    close->setFlat(true);
    close->setFixedSize(37, 47); // the 37-point image, 10 below the bar's top
    close->setAccessibleName(S::current().close());
    auto* image = new kit::AssetImage(QStringLiteral("assets/images/close_button.png"), std::nullopt, close);
    image->setGeometry(0, 10, 37, 37);
    connect(close, &QPushButton::clicked, this, [this] {
        Navigator* navigator = navigatorOf(this);
        if (navigator && navigator->canPop())
            popPageOf(this);
    });
    return close;
}

QWidget* WalletUnlockPage::body() {
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(24, 0, 24, 24);
    auto* centre = new QWidget(body);
    centre->setMinimumWidth(300);
    centre->setMaximumWidth(400);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(makeAuthText(m_viewModel->walletName(), QStringLiteral("wallet_unlock_wallet_name"), 24,
                                   QFont::Medium));
    column->addSpacing(24);
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("enter_wallet_password");
    options.hintText = S::current().enter_wallet_password();
    options.obscureText = true;
    options.textAlign = Qt::AlignCenter;
    options.onChanged = [vm = m_viewModel](const QString& text) { vm->setPassword(text); };
    options.onFieldSubmitted = [this](const QString&) {
        [[maybe_unused]] QCoro::Task<> unlocking = unlock();
    };
    m_field = new kit::BaseTextFormField(options, centre);
    column->addWidget(m_field);
    column->addStretch();
    auto* unlockButton = new kit::PrimaryButton(S::current().unlock(), kit::ColorRole::primary,
                                                kit::ColorRole::onPrimary, centre);
    m_unlockButton = unlockButton;
    unlockButton->setObjectName(QStringLiteral("unlock"));
    unlockButton->setAction([this] { [[maybe_unused]] QCoro::Task<> unlocking = unlock(); });
    column->addWidget(unlockButton);
    outer->addWidget(centre, 1, Qt::AlignHCenter);
    return body;
}

void WalletUnlockPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_field)
        return;
    m_field->lineEdit()->setPlaceholderText(S::current().enter_wallet_password());
    m_unlockButton->setText(S::current().unlock());
}

QCoro::Task<> WalletUnlockPage::unlock() {
    if (m_field)
        m_field->lineEdit()->clearFocus();
    // The view model outlives a page that is closed while the wallet opens.
    const std::shared_ptr<WalletUnlockViewModel> viewModel = m_viewModel;
    co_await viewModel->unlock();
}

} // namespace qv
