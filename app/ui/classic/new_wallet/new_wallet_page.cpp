#include "ui/classic/new_wallet/new_wallet_page.h"

#include "ui/classic/new_wallet/page_column.h"

#include "app_core/exception_handler.h"
#include "core/wallet_name_generator.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/new_wallet/seed_language.h"
#include "ui/classic/new_wallet/select_button.h"
#include "ui/classic/routing/page_route.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

using kit::ColorRole;

Navigator* topNavigatorOf(const QWidget* widget) {
    Navigator* top = nullptr;
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            top = navigator;
    }
    return top;
}

WalletNameForm::WalletNameForm(std::shared_ptr<WalletNewVM> viewModel,
                               std::shared_ptr<SeedSettingsViewModel> seedSettings, bool isChildWallet,
                               QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_seedSettings(std::move(seedSettings)),
      m_isChildWallet(isChildWallet) {
    setObjectName(QStringLiteral("wallet_name_form"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    WalletNewVM* vm = m_viewModel.get();
    auto* refresh = new QToolButton;
    refresh->setObjectName(
        QStringLiteral("new_wallet_page_wallet_name_textformfield_generate_name_button_key"));
    m_generate = refresh;
    refresh->setText(QStringLiteral("\u21bb"));
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    connect(refresh, &QToolButton::clicked, this, [this] { generateName(); });
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("new_wallet_page_wallet_name_textformfield_key");
    options.hintText = S::current().wallet_name();
    options.suffixIcon = refresh;
    options.validator = [validator = std::make_shared<WalletNameValidator>()](const QString& text) {
        return (*validator)(text);
    };
    m_name = new kit::BaseTextFormField(options, this);
    // Typed and set texts alike reach the view model.
    connect(m_name, &kit::BaseTextFormField::textChanged, this, [vm](const QString& text) {
        if (reactive::untracked([&] { return vm->name.get(); }) != text)
            reactive::runInAction([&] { vm->name.set(text); });
    });
    column->addWidget(m_name);

    if (vm->showLanguageSelector()) {
        if (vm->hasSeedType()) {
            m_seedType = new SelectButton(
                [this] { openSeedTypePicker(); }, QString(),
                SelectButtonOptions{.key = QStringLiteral("new_wallet_page_monero_seed_type_button_key")},
                this);
            column->addWidget(m_seedType);
        }
        m_language = new SeedLanguageSelector(
            QStringLiteral("English"),
            vm->hasSeedType() ? m_seedSettings->moneroSeedType.get() : &MoneroSeedType::legacy(),
            QStringLiteral("new_wallet_page_seed_language_selector_button_key"), 18, this);
        column->addWidget(m_language);
    }
    column->addStretch(1);

    auto* advanced =
        new kit::PrimaryButton(QString(), ColorRole::surfaceContainer, ColorRole::onSurface, this);
    m_advanced = advanced;
    advanced->setObjectName(QStringLiteral("new_wallet_page_advanced_settings_button_key"));
    advanced->setAction([this, vm] {
        RouteMap arguments;
        arguments.insert(QStringLiteral("type"), vm->type());
        arguments.insert(QStringLiteral("useTestnet"),
                         reactive::untracked([&] { return vm->useTestnet.get(); }));
        const std::weak_ptr<WalletNewVM> weak = m_viewModel;
        arguments.insert(QStringLiteral("toggleTestnet"),
                         std::function<void(std::optional<bool>)>([weak](std::optional<bool> value) {
                             if (auto model = weak.lock())
                                 model->toggleUseTestnet(value);
                         }));
        arguments.insert(QStringLiteral("zcashNetwork"), vm->zcashNetwork());
        arguments.insert(QStringLiteral("setZcashNetwork"), std::function<void(int)>([weak](int network) {
                             if (auto model = weak.lock())
                                 model->setZcashNetwork(network);
                         }));
        arguments.insert(QStringLiteral("isChildWallet"), m_isChildWallet);
        pushFrom(this, QStringLiteral("/advanced_privacy_settings"), arguments);
    });
    column->addWidget(advanced);
    m_confirm = new kit::LoadingPrimaryButton(S::current().seed_language_next(), ColorRole::primary,
                                              ColorRole::onPrimary, this);
    m_confirm->setObjectName(QStringLiteral("new_wallet_page_confirm_button_key"));
    m_confirm->setAction([this] { confirm(); });
    column->addWidget(m_confirm);
    retranslate();

    m_autoruns.push_back(reactive::autorun([this, vm] {
        const ExecutionState state = vm->state.get();
        m_confirm->setDisabledState(vm->name.get().trimmed().isEmpty());
        m_confirm->setLoading(state.kind == ExecutionState::Kind::isExecuting);
    }));
    if (m_seedType || m_language) {
        m_autoruns.push_back(reactive::autorun([this] {
            const MoneroSeedType* seedType = m_seedSettings->moneroSeedType.get();
            if (m_seedType)
                m_seedType->setShownText(seedType->title());
            if (m_language && m_seedType)
                m_language->setSeedType(seedType);
        }));
    }
}

WalletNameForm::~WalletNameForm() = default;

void WalletNameForm::retranslate() {
    m_generate->setAccessibleName(S::current().generate_name());
    m_generate->setToolTip(S::current().generate_name());
    m_name->lineEdit()->setPlaceholderText(S::current().wallet_name());
    m_advanced->setText(S::current().advanced_settings());
    m_confirm->setLabel(S::current().seed_language_next());
}

void WalletNameForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void WalletNameForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    installStateReaction();
    // Every visit starts with Polyseed.
    changeSeedType(&MoneroSeedType::polyseed());
}

void WalletNameForm::installStateReaction() {
    const QPointer<Navigator> top = topNavigatorOf(this);
    const QPointer<Navigator> own = navigatorOf(this);
    const QPointer<WalletNameForm> self(this);
    const bool child = m_isChildWallet;
    WalletNewVM* vm = m_viewModel.get();
    m_stateReaction = std::make_shared<reactive::Disposer>(reactive::reaction(
        [vm] { return vm->state.get(); },
        [top, own, self, child](const ExecutionState& state) {
            if (state.kind == ExecutionState::Kind::executedSuccessfully) {
                const QString route = child ? QStringLiteral("/wallet_group_existing_seed_description_page")
                                            : QStringLiteral("/pre_seed_page");
                if (Navigator* navigator = top ? top.data() : own.data())
                    navigator->pushNamed(route);
            } else if (state.kind == ExecutionState::Kind::failure) {
                const QString text = state.text;
                QTimer::singleShot(0, self, [self, text] {
                    if (self)
                        showAlert(self, S::current().new_wallet(), text, {},
                                  QStringLiteral("new_wallet_page_failure_dialog_button_key"));
                });
            }
        }));
}

void WalletNameForm::generateName() {
    const QString name = qv::generateName();
    m_name->lineEdit()->clearFocus();
    m_name->setText(name);
    m_name->lineEdit()->setCursorPosition(static_cast<int>(name.size()));
}

void WalletNameForm::changeSeedType(const MoneroSeedType* seedType) {
    m_seedSettings->setMoneroSeedType(seedType);
    if (m_language)
        m_language->setSelected(QStringLiteral("English"));
}

void WalletNameForm::openSeedTypePicker() {
    QList<const MoneroSeedType*> types{&MoneroSeedType::legacy(), &MoneroSeedType::polyseed()};
    if (m_viewModel->type() != WalletType::wownero)
        types << &MoneroSeedType::bip39();
    const MoneroSeedType* current = reactive::untracked([&] { return m_seedSettings->moneroSeedType.get(); });
    const QPointer<WalletNameForm> self(this);
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::Picker<const MoneroSeedType*> picker;
            picker.items = types;
            picker.options.selectedAtIndex = static_cast<int>(types.indexOf(current));
            picker.displayItem = [](const MoneroSeedType* type, double) { return type->title(); };
            picker.onItemSelected = [self](const MoneroSeedType* type) {
                if (self)
                    self->changeSeedType(type);
            };
            return new kit::PickerWrapperWidget(window, {picker.build()});
        },
        this);
}

void WalletNameForm::confirm() {
    if (m_confirming)
        return;
    ExceptionHandler::runGuarded(runConfirm());
}

QCoro::Task<> WalletNameForm::runConfirm() {
    m_confirming = true;
    // The creation may replace this page (the dashboard takes the stack): hold what the rest needs.
    const QPointer<WalletNameForm> self(this);
    const std::shared_ptr<WalletNewVM> vm = m_viewModel;
    const std::shared_ptr<reactive::Disposer> keepReaction = m_stateReaction;
    struct Clear {
        QPointer<WalletNameForm> form;
        ~Clear() {
            if (form)
                form->m_confirming = false;
        }
    } clear{self};
    if (!m_name->validate())
        co_return;
    const QString name = m_name->text();
    if (vm->nameExists(name)) {
        showAlert(
            this, QString(),
            QStringLiteral("A wallet with that name already exists. Please choose a different name or rename "
                           "the other wallet first."),
            {}, QStringLiteral("new_wallet_page_name_exists_dialog_button_key"));
        co_return;
    }
    std::any options;
    if (vm->hasLanguageSelector()) {
        const QString language = m_language ? m_language->selected() : QStringLiteral("English");
        const MoneroSeedType* seedType =
            reactive::untracked([&] { return m_seedSettings->moneroSeedType.get(); });
        options = NewWalletSeedOptions{language, seedType->raw()};
    }
    reactive::runInAction([&] { vm->name.set(name); });
    QCoro::Task<> creating = vm->create(std::move(options));
    co_await std::move(creating);
}

NewWalletPage::NewWalletPage(std::shared_ptr<WalletNewVM> viewModel,
                             std::shared_ptr<SeedSettingsViewModel> seedSettings, bool isChildWallet,
                             QString picture, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_seedSettings(std::move(seedSettings)),
      m_isChildWallet(isChildWallet), m_picture(std::move(picture)) {
    setObjectName(QStringLiteral("new_wallet_page"));
}

QWidget* NewWalletPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

QWidget* NewWalletPage::body() {
    auto* body = new QWidget;
    QVBoxLayout* layout = centredColumn(body);
    QWidget* column = layout->parentWidget();
    auto* picture = new kit::AssetImage(m_picture, std::nullopt, column);
    picture->setObjectName(QStringLiteral("new_wallet_page_picture"));
    picture->setFixedSize(120, 120);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    m_form = new WalletNameForm(m_viewModel, m_seedSettings, m_isChildWallet, column);
    // Return confirms the name, as Next does.
    setDefaultButton(m_form->confirmButton());
    layout->addWidget(m_form, 1);
    return body;
}

void NewWalletPage::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    kit::BasePage::mousePressEvent(event);
}

} // namespace qv
