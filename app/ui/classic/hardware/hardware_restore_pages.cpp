#include "ui/classic/hardware/hardware_restore_pages.h"

#include "app_core/exception_handler.h"
#include "core/crypto_currency.h"
#include "core/wallet_name_generator.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/page_sections.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/new_wallet/select_button.h"
#include "ui/classic/restore/blockchain_height_widget.h"
#include "ui/new/hardware/text_controller.h"

#include <qvreactive/reaction.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString& ledgerConnectionError() {
    static const QString text = QStringLiteral("Failed to connect to your Ledger. Please try again.");
    return text;
}

// Shows a one-action alert over whatever is on top of the window.
void showErrorAlert(QPointer<QWidget> where, const QString& text, std::function<void()> onOk) {
    if (!where)
        return;
    kit::showPopUp(
        [text, onOk](QWidget* window) -> QDialog* {
            const QString key = QStringLiteral("hardware_restore_error_alert_ok");
            auto* alert = new kit::AlertWithOneAction(
                window,
                [text] {
                    return kit::AlertTexts{S::current().error(), text, {}, S::current().ok()};
                },
                {}, true, key);
            alert->setObjectName(QStringLiteral("hardware_restore_error_alert"));
            kit::closeOnPress(alert, key, onOk);
            return alert;
        },
        where);
}

} // namespace

HardwareRestorePage::HardwareRestorePage(std::shared_ptr<WalletHardwareRestoreViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {}

QWidget* HardwareRestorePage::leading() {
    return kit::BasePage::leading();
}

void HardwareRestorePage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_next)
        return;
    m_generate->setAccessibleName(S::current().generate_name());
    m_generate->setToolTip(S::current().generate_name());
    m_name->lineEdit()->setPlaceholderText(S::current().wallet_name());
    m_next->setText(S::current().seed_language_next());
}

void SelectHardwareWalletAccountPage::retranslate() {
    HardwareRestorePage::retranslate();
    if (!m_prompt)
        return;
    m_prompt->setText(S::current().select_hw_account_below());
    m_loadMore->setLabel(S::current().load_more());
}

void MoneroHardwareWalletOptionsPage::retranslate() {
    HardwareRestorePage::retranslate();
    if (m_passphraseRow)
        m_passphraseRow->setShownText(S::current().passphrase_raw());
}

QWidget* HardwareRestorePage::buildBody(QWidget* middle, std::function<void()> onNext) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 10, 24, 10);
    column->setSpacing(20);

    WalletHardwareRestoreViewModel* vm = m_viewModel.get();
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("hardware_restore_generate_name_button"));
    m_generate = refresh;
    refresh->setIcon(QIcon(QStringLiteral(":/assets/images/refresh_icon.png")));
    refresh->setIconSize(QSize(20, 20));
    refresh->setFixedSize(34, 34);
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setStyleSheet(QStringLiteral("QToolButton { border-radius: 6px; }"));
    connect(refresh, &QToolButton::clicked, this, [this] { generateName(); });
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("hardware_restore_wallet_name_field");
    options.hintText = S::current().wallet_name();
    options.suffixIcon = refresh;
    options.validator = [validator = std::make_shared<WalletNameValidator>()](const QString& text) {
        return (*validator)(text);
    };
    m_name = new kit::BaseTextFormField(options, content);
    connect(m_name, &kit::BaseTextFormField::textChanged, this, [vm](const QString& text) {
        if (reactive::untracked([&] { return vm->name.get(); }) != text)
            reactive::runInAction([&] { vm->name.set(text); });
    });
    column->addWidget(m_name);
    column->addWidget(middle);
    column->addStretch();

    m_next = new kit::PrimaryButton(QString(), kit::ColorRole::primary, kit::ColorRole::onPrimary);
    m_next->setObjectName(QStringLiteral("hardware_restore_next_button"));
    m_next->setAction(std::move(onNext));
    m_nextAutorun = reactive::autorun([this, vm] { m_next->setDisabledState(vm->name.get().isEmpty()); });
    setDefaultButton(m_next);
    return new kit::ScrollableWithBottomSection(kit::ResponsiveLayoutUtil::centredRow(content, 448),
                                                kit::ResponsiveLayoutUtil::centredRow(m_next, 400), nullptr, {},
                                                QMargins(24, 0, 24, 24));
}

void HardwareRestorePage::generateName() {
    const QString name = qv::generateName();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    m_name->setText(name);
    reactive::runInAction([&] { m_viewModel->name.set(name); });
    m_name->lineEdit()->setCursorPosition(static_cast<int>(name.size()));
}

void HardwareRestorePage::installEffects() {
    if (m_effectsInstalled)
        return;
    m_effectsInstalled = true;
    const std::shared_ptr<WalletHardwareRestoreViewModel> vm = m_viewModel;
    m_errorReaction = reactive::reaction([vm] { return vm->error.get(); },
                                         [this, vm](const std::optional<QString>& error) {
                                             if (!error)
                                                 return;
                                             // The alert goes over what is on top once this page may be gone.
                                             QPointer<QWidget> where(navigatorOf(this));
                                             if (!where)
                                                 where = window();
                                             if (*error == ledgerConnectionError())
                                                 popPageOf(this);
                                             const QString text = *error;
                                             QTimer::singleShot(0, [where, text, vm] {
                                                 showErrorAlert(where, text, [vm] {
                                                     reactive::runInAction([&] { vm->error.set(std::nullopt); });
                                                 });
                                             });
                                         });
}

SelectHardwareWalletAccountPage::SelectHardwareWalletAccountPage(
    std::shared_ptr<WalletHardwareRestoreViewModel> viewModel, QWidget* parent)
    : HardwareRestorePage(std::move(viewModel), parent) {
    setObjectName(QStringLiteral("select_hardware_wallet_account_page"));
}

QString SelectHardwareWalletAccountPage::accountLabel(const HardwareAccountData& account) {
    const QString address = QString::fromStdString(account.address);
    return QStringLiteral("%1 - %2...%3").arg(account.accountIndex).arg(address.left(6), address.right(6));
}

QWidget* SelectHardwareWalletAccountPage::body() {
    auto* middle = new QWidget;
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* prompt = new QLabel(middle);
    m_prompt = prompt;
    prompt->setObjectName(QStringLiteral("select_hardware_wallet_account_prompt"));
    prompt->setWordWrap(true);
    prompt->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    column->addWidget(prompt);
    m_accounts = new QWidget(middle);
    m_accountRows = new QVBoxLayout(m_accounts);
    m_accountRows->setContentsMargins(0, 0, 0, 0);
    m_accountRows->setSpacing(10);
    column->addWidget(m_accounts);
    m_loadMore = new kit::LoadingPrimaryButton(S::current().load_more(), kit::ColorRole::surfaceContainer,
                                               kit::ColorRole::onSurface, middle);
    m_loadMore->setObjectName(QStringLiteral("select_hardware_wallet_account_load_more_button"));
    m_loadMore->setAction([this] { loadMore(); });
    column->addWidget(m_loadMore);

    QWidget* built = buildBody(middle, [this] { ExceptionHandler::runGuarded(m_viewModel->create()); });
    WalletHardwareRestoreViewModel* vm = m_viewModel.get();
    m_accountsAutorun = reactive::autorun([this, vm] {
        vm->availableAccounts.size();
        vm->selectedAccount.get();
        rebuildAccounts();
    });
    m_loadingAutorun = reactive::autorun([this, vm] { m_loadMore->setLoading(vm->isLoadingMoreAccounts.get()); });
    installEffects();
    if (reactive::untracked([&] { return vm->availableAccounts.size(); }) == 0)
        loadMore();
    return built;
}

void SelectHardwareWalletAccountPage::loadMore() {
    reactive::runInAction([&] { m_viewModel->isLoadingMoreAccounts.set(true); });
    ExceptionHandler::runGuarded(m_viewModel->getNextAvailableAccounts());
}

void SelectHardwareWalletAccountPage::rebuildAccounts() {
    reactive::untracked([&] {
        while (QLayoutItem* item = m_accountRows->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
            delete item;
        }
        const std::vector<HardwareAccountData> accounts = m_viewModel->availableAccounts.values();
        const std::optional<HardwareAccountData> selected = m_viewModel->selectedAccount.get();
        const QString icon = getCryptoCurrencyIconForWalletListItem(m_viewModel->type());
        for (const HardwareAccountData& account : accounts) {
            SelectButtonOptions options;
            options.image = icon;
            options.isSelected = selected && *selected == account;
            options.showTrailingIcon = false;
            options.height = 54;
            options.key = QStringLiteral("select_hardware_wallet_account_%1").arg(account.accountIndex);
            const std::shared_ptr<WalletHardwareRestoreViewModel> vm = m_viewModel;
            auto* button = new SelectButton(
                [vm, account] { reactive::runInAction([&] { vm->selectedAccount.set(account); }); },
                accountLabel(account), options, m_accounts);
            m_accountRows->addWidget(button);
        }
    });
}

QList<SelectButton*> SelectHardwareWalletAccountPage::accountButtons() const {
    QList<SelectButton*> buttons;
    for (int i = 0; i < m_accountRows->count(); ++i) {
        if (auto* button = qobject_cast<SelectButton*>(m_accountRows->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

MoneroHardwareWalletOptionsPage::MoneroHardwareWalletOptionsPage(
    std::shared_ptr<WalletHardwareRestoreViewModel> viewModel, PassphraseOpener openPassphrase, QWidget* parent)
    : HardwareRestorePage(std::move(viewModel), parent), m_openPassphrase(std::move(openPassphrase)),
      m_passphrase(std::make_shared<newui::TextController>()) {
    setObjectName(QStringLiteral("monero_hardware_wallet_options_page"));
}

QWidget* MoneroHardwareWalletOptionsPage::body() {
    auto* middle = new QWidget;
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    BlockchainHeightOptions heightOptions;
    heightOptions.hasDatePicker = true;
    heightOptions.walletType = WalletType::monero;
    m_height = new BlockchainHeightWidget(heightOptions, middle);
    column->addWidget(m_height);
    const bool passphraseAvailable = reactive::untracked([&] { return m_viewModel->passphraseAvailable.get(); });
    if (passphraseAvailable && m_openPassphrase) {
        SelectButtonOptions options;
        options.key = QStringLiteral("monero_hardware_wallet_options_passphrase");
        auto* row = new SelectButton([this] { m_openPassphrase(this, m_passphrase); },
                                     S::current().passphrase_raw(), options, middle);
        m_passphraseRow = row;
        column->addWidget(row);
    }
    QWidget* built = buildBody(middle, [this] { ExceptionHandler::runGuarded(confirm()); });
    installEffects();
    return built;
}

QCoro::Task<> MoneroHardwareWalletOptionsPage::confirm() {
    const QPointer<MoneroHardwareWalletOptionsPage> self(this);
    const std::shared_ptr<WalletHardwareRestoreViewModel> vm = m_viewModel;
    m_proceedAlert = kit::showPopUp(
        [](QWidget* window) -> QDialog* {
            const QString key = QStringLiteral("monero_hardware_wallet_proceed_cancel");
            auto* alert = new kit::AlertWithOneAction(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{
                        s.proceed_on_device(), s.proceed_on_device_description(), {}, s.cancel()};
                },
                {}, true, key);
            alert->setObjectName(QStringLiteral("monero_hardware_wallet_proceed_alert"));
            kit::closeOnPress(alert, key);
            return alert;
        },
        this);
    HardwareRestoreOptions options;
    options.insert(QStringLiteral("height"), m_height ? m_height->height() : -1);
    const QString passphrase = m_passphrase->text();
    if (reactive::untracked([&] { return vm->passphraseAvailable.get(); }) && !passphrase.isEmpty())
        options.insert(QStringLiteral("passphrase"), passphrase);
    QCoro::Task<> creating = vm->create(std::any(options));
    co_await std::move(creating);
    const ExecutionState state = reactive::untracked([&] { return vm->state.get(); });
    if (!self || state.kind != ExecutionState::Kind::failure)
        co_return;
    // A failed creation: the device prompt goes, the failure is said, the page stays.
    if (self->m_proceedAlert)
        self->m_proceedAlert->close();
    showErrorAlert(QPointer<QWidget>(self.data()), state.text, {});
}

} // namespace qv
