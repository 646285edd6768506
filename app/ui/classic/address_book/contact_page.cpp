#include "ui/classic/address_book/contact_page.h"

#include "app_core/exception_handler.h"
#include "forms/address_validator.h"
#include "forms/contact_name_validator.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/send/new_send_address_input.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

QString currencyText(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return QStringLiteral(" ");
    QString text = currency->title() + QLatin1Char(' ');
    if (currency->tag())
        text += QLatin1Char('(') + *currency->tag() + QLatin1Char(')');
    return text;
}

} // namespace

ContactPage::ContactPage(std::shared_ptr<ContactViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("contact_page"));
}

QWidget* ContactPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("contact_page_form"));
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(20);

    const auto nameRule = std::make_shared<ContactNameValidator>();
    m_name = new kit::BaseTextFormField(
        {.key = QStringLiteral("contact_page_name_textfield_key"),
         .hintText = S::current().contact_name(),
         .validator = [nameRule](const QString& text) { return (*nameRule)(text); }},
        form);
    m_name->setText(m_viewModel->name.get());
    connect(m_name, &kit::BaseTextFormField::textChanged, this,
            [this](const QString& text) { reactive::runInAction([&] { m_viewModel->name.set(text); }); });
    fields->addWidget(m_name);

    // A field that takes no typing: pressing it opens the currency picker.
    m_currencyButton = new QPushButton(form);
    m_currencyButton->setObjectName(QStringLiteral("contact_page_currency_picker_button_key"));
    m_currencyButton->setAccessibleName(S::current().settings_currency());
    m_currencyButton->setCursor(Qt::PointingHandCursor);
    m_currencyButton->setMinimumHeight(52);
    m_currencyButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainer).name())
            .arg(kit::ThemeX::color(kit::ColorRole::primary).name()));
    auto* currencyRow = new QHBoxLayout(m_currencyButton);
    currencyRow->setContentsMargins(16, 0, 16, 0);
    m_currencyText = new QLabel(m_currencyButton);
    m_currencyText->setObjectName(QStringLiteral("contact_page_currency_text"));
    m_currencyText->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    m_currencyText->setAttribute(Qt::WA_TransparentForMouseEvents);
    currencyRow->addWidget(m_currencyText, 1);
    auto* arrow = new kit::QovaImageWidget(
        QStringLiteral("assets/images/arrow_bottom_purple_icon.png"),
        {.height = 8, .color = kit::ThemeX::color(kit::ColorRole::primary)}, m_currencyButton);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    currencyRow->addWidget(arrow);
    connect(m_currencyButton, &QPushButton::clicked, this, [this] { openCurrencyPicker(); });
    fields->addWidget(m_currencyButton);

    m_addressHolder = new QWidget(form);
    auto* addressColumn = new QVBoxLayout(m_addressHolder);
    addressColumn->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(m_addressHolder);
    fields->addStretch();
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    auto* reset = new kit::PrimaryButton(S::current().reset(), kit::ColorRole::surfaceContainer,
                                         kit::ColorRole::primary, body);
    reset->setObjectName(QStringLiteral("contact_page_reset_button_key"));
    reset->setAction([this] {
        m_viewModel->reset();
        m_name->setText(QString());
        if (m_address)
            m_address->field()->setText(QString());
    });
    buttons->addWidget(reset, 1);
    m_reset = reset;
    m_save =
        new kit::PrimaryButton(S::current().save(), kit::ColorRole::primary, kit::ColorRole::onPrimary, body);
    m_save->setObjectName(QStringLiteral("contact_page_save_button_key"));
    m_save->setAction([this] { save(); });
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);

    m_effects.push_back(
        reactive::autorun([this] { m_currencyText->setText(currencyText(m_viewModel->currency.get())); }));
    m_effects.push_back(reactive::autorun([this] { m_save->setDisabledState(!m_viewModel->isReady.get()); }));
    // The address input is made for the chosen currency: its rule and its picker follow it.
    m_effects.push_back(reactive::reaction([this] { return m_viewModel->currency.get(); },
                                           [this](const CryptoCurrency::Ptr&) { updateAddressInput(); },
                                           {.name = "contact page currency", .fireImmediately = true}));
    m_effects.push_back(reactive::reaction([this] { return m_viewModel->state.get(); },
                                           [this](const ExecutionState& state) { onStateChanged(state); },
                                           {.name = "contact page state"}));
    m_effects.push_back(reactive::reaction([this] { return m_viewModel->address.get(); },
                                           [this](const QString& address) {
                                               if (m_address && m_address->field()->text() != address)
                                                   m_address->field()->setText(address);
                                               updateDisplayName();
                                           },
                                           {.name = "contact page address"}));
    m_effects.push_back(reactive::reaction([this] { return m_viewModel->displayName.get(); },
                                           [this](const QString&) { updateDisplayName(); },
                                           {.name = "contact page display name"}));
    return body;
}

void ContactPage::updateAddressInput() {
    const CryptoCurrency::Ptr currency = reactive::untracked([&] { return m_viewModel->currency.get(); });
    if (m_address) {
        m_address->setParent(nullptr);
        m_address->deleteLater();
        m_address = nullptr;
    }
    if (!currency)
        return;
    const auto rule = std::make_shared<AddressValidator>(currency);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("contact_page_address_input_key"));
    field->setText(reactive::untracked([&] { return m_viewModel->address.get(); }));
    const QPointer<ContactPage> self(this);
    const auto extract = [self] {
        if (self)
            ExceptionHandler::runGuarded(self->extractParsedAddress());
    };
    newui::NewSendAddressInputArgs args;
    args.currency = currency;
    args.validator = [rule](const QString& text) { return (*rule)(text); };
    args.onPasted = [extract](QWidget*) { extract(); };
    args.onPaymentUri = [extract](const QUrl&) { extract(); };
    // The page follows the field's focus: the resolved name covers the address while it has none.
    args.callerFocusNode = true;
    m_address = new newui::NewSendAddressInput(field, std::move(args), m_addressHolder);
    m_address->setObjectName(QStringLiteral("contact_page_address_input"));
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        reactive::runInAction([&] {
            // Typing over a resolved address drops the name that came with it.
            if (text != m_viewModel->address.get())
                m_viewModel->displayName.set(QString());
            m_viewModel->address.set(text);
        });
    });
    m_addressHolder->layout()->addWidget(m_address);
    updateDisplayName();
}

void ContactPage::updateDisplayName() {
    if (!m_address)
        return;
    const QString name = reactive::untracked([&] { return m_viewModel->displayName.get(); });
    m_address->setDisplayName(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

void ContactPage::openCurrencyPicker() {
    const std::vector<CryptoCurrency::Ptr>& all = m_viewModel->currencies();
    const CryptoCurrency::Ptr current = m_viewModel->currency.get();
    int selected = -1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (current && all[i] == current)
            selected = static_cast<int>(i);
    }
    const QPointer<ContactPage> self(this);
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* picker = new kit::CurrencyPicker(
                QList<CryptoCurrency::Ptr>(all.begin(), all.end()), selected, S::current().please_select(),
                S::current().search_currency(), [self](const CryptoCurrency::Ptr& chosen) {
                    if (self)
                        reactive::runInAction([&] { self->m_viewModel->currency.set(chosen); });
                });
            auto* wrapper = new kit::PickerWrapperWidget(window, {picker}, true);
            wrapper->setObjectName(QStringLiteral("contact_page_currency_picker"));
            connect(picker->picker(), &kit::PickerView::closeRequested, wrapper, &QDialog::accept);
            return wrapper;
        },
        this);
}

void ContactPage::save() {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Not waited for: its confirmation comes on its own, and the user saves again after taking it.
    ExceptionHandler::runGuarded(extractParsedAddress());
    bool valid = m_name->validate();
    if (m_address)
        valid = m_address->validate() && valid;
    if (!valid)
        return;
    ExceptionHandler::runGuarded(m_viewModel->save());
}

QCoro::Task<> ContactPage::extractParsedAddress() {
    // Only heap-held guards live across the wait: the page may be gone when the look-up answers.
    const auto self = std::make_shared<QPointer<ContactPage>>(this);
    const std::shared_ptr<ContactViewModel> viewModel = m_viewModel;
    std::optional<ParsedAddress> parsed = co_await viewModel->extractParsedAddress();
    if (parsed && *self)
        (*self)->offerParsedAddress(std::move(*parsed));
}

void ContactPage::offerParsedAddress(ParsedAddress parsed) {
    const AddressSourceInfo& source = addressSourceInfo(parsed.source);
    const std::shared_ptr<ContactViewModel> viewModel = m_viewModel;
    const QString content = QStringLiteral("You will be sending funds to\n") + parsed.name +
                            QStringLiteral(" (") + source.label + QStringLiteral(")");
    const QString image = parsed.profileImageUrl.isEmpty() ? source.iconPath : parsed.profileImageUrl;
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto holder = std::make_shared<QPointer<QDialog>>();
            auto* dialog = new kit::AlertWithOneAction(
                window,
                [content, name = parsed.profileName] {
                    return kit::AlertTexts{
                        S::current().address_detected(), content, {}, S::current().ok(), name};
                },
                [holder, viewModel, parsed] {
                    viewModel->applyParsedAddress(parsed);
                    if (*holder)
                        (*holder)->accept();
                },
                true, QStringLiteral("contact_page_address_detected_ok_button"), image);
            *holder = dialog;
            dialog->setObjectName(QStringLiteral("contact_page_address_detected"));
            return dialog;
        },
        this);
}

void ContactPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_save)
        return;
    m_name->lineEdit()->setPlaceholderText(S::current().contact_name());
    m_currencyButton->setAccessibleName(S::current().settings_currency());
    m_reset->setText(S::current().reset());
    m_save->setText(S::current().save());
}

void ContactPage::onStateChanged(const ExecutionState& state) {
    if (state.kind == ExecutionState::Kind::executedSuccessfully) {
        popPageOf(this);
        return;
    }
    if (state.kind != ExecutionState::Kind::failure)
        return;
    const QString message = state.text;
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto holder = std::make_shared<QPointer<QDialog>>();
            auto* alert = new kit::AlertWithOneAction(
                window,
                [message] {
                    return kit::AlertTexts{S::current().contact(), message, {}, S::current().ok()};
                },
                [holder] {
                    if (*holder)
                        (*holder)->accept();
                },
                true, QStringLiteral("contact_page_failure_ok_button"));
            *holder = alert;
            alert->setObjectName(QStringLiteral("contact_page_failure"));
            return alert;
        },
        this);
}

} // namespace qv
