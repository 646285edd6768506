#include "ui/classic/details/edit_token_page.h"

#include "app_core/exception_handler.h"
#include "core/qova_exception.h"
#include "core_services/text_normalization.h"
#include "forms/address_validator.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/info_boxes.h"
#include "ui/classic/kit/page_sections.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/token_image_widget.h"
#include "ui/classic/kit/ui_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv {

namespace {

using kit::ColorRole;

std::optional<QString> requiredText(const QString& text) {
    if (text.isEmpty())
        return S::current().field_required();
    return std::nullopt;
}

QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const QovaException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

// The empty icon: a dashed rounded square.
class DashedSquare : public QWidget {
public:
    explicit DashedSquare(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("edit_token_icon_placeholder"));
        setFixedSize(75, 75);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(kit::ThemeX::color(ColorRole::outline), 1.5, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
};

// The small check mark at the icon's lower right.
class VerifiedBadge : public QWidget {
public:
    explicit VerifiedBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("edit_token_verified_badge"));
        setFixedSize(22, 22);
        setAccessibleName(QStringLiteral("Verified"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::ThemeX::color(ColorRole::surface), 2));
        p.setBrush(kit::ThemeX::color(ColorRole::primary));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QPainterPath tick;
        tick.moveTo(6.5, 11.5);
        tick.lineTo(9.5, 14.5);
        tick.lineTo(15.5, 8);
        p.setPen(
            QPen(kit::ThemeX::color(ColorRole::onPrimary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
};

} // namespace

std::optional<QString> validateTokenDecimals(const QString& text) {
    if (text.isEmpty())
        return S::current().field_required();
    bool whole = false;
    // Read as the int the token keeps: a larger count would be saved as 0 decimals.
    const int value = text.toInt(&whole);
    // A negative count of decimals means nothing: refused like any other text that is not one.
    if (!whole || value < 0)
        return S::current().invalid_input();
    if (value == 0)
        return S::current().decimals_cannot_be_zero();
    return std::nullopt;
}

EditTokenPage::EditTokenPage(std::shared_ptr<TokenSettingsModel> model, CryptoCurrency::Ptr token,
                             std::optional<QString> contractAddress, QWidget* parent)
    : kit::BasePage(parent), m_model(std::move(model)), m_token(std::move(token)),
      m_startAddress(std::move(contractAddress)), m_self(std::make_shared<QPointer<EditTokenPage>>(this)) {
    setObjectName(QStringLiteral("edit_token_page"));
}

QString EditTokenPage::title() const {
    return !m_token && !m_startAddress ? S::current().add_token() : S::current().edit_token();
}

// The form keeps its widgets and what was typed; only their texts are set again.
void EditTokenPage::retranslate() {
    kit::BasePage::retranslate();
    const S& s = S::current();
    if (auto* warning = findChild<kit::WarningBox*>(QStringLiteral("edit_token_warning_box")))
        warning->contentLabel()->setText(s.add_token_warning());
    if (auto* strong = findChild<kit::WarningBox*>(QStringLiteral("edit_token_strong_warning")))
        strong->contentLabel()->setText(s.tokens_strong_warning());
    else if (auto* line = findChild<QLabel*>(QStringLiteral("edit_token_strong_warning")))
        line->setText(s.tokens_strong_warning());
    if (m_jupiterLine)
        m_jupiterLine->setText(s.token_verified_on_jupiter());
    if (m_contract)
        m_contract->field()->setHintText(s.contract_address());
    if (m_name)
        m_name->setHintText(s.token_name());
    if (m_symbol)
        m_symbol->setHintText(s.token_symbol());
    if (m_decimals)
        m_decimals->setHintText(s.token_decimal());
    if (m_disclaimer) {
        m_disclaimer->setText(s.add_token_disclaimer_check());
        if (auto* caption = m_disclaimer->findChild<QLabel*>())
            caption->setText(s.add_token_disclaimer_check());
    }
    if (m_left)
        m_left->setLabel(m_token ? s.delete_() : s.cancel());
    if (m_right)
        m_right->setLabel(s.save());
}

QWidget* EditTokenPage::body() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("edit_token_form"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(16);

    auto* warning = new kit::WarningBox(S::current().add_token_warning(), true, true, {}, content);
    warning->setObjectName(QStringLiteral("edit_token_warning_box"));
    column->addWidget(warning);

    m_icon = new QWidget(content);
    m_icon->setObjectName(QStringLiteral("edit_token_icon"));
    m_icon->setFixedSize(75, 75);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_jupiterLine = kit::styledLabel(S::current().token_verified_on_jupiter(),
                                     kit::TextStyle{14, 500, 0, kit::ThemeX::color(ColorRole::primary)},
                                     QStringLiteral("edit_token_jupiter_verified"), content);
    m_jupiterLine->setAlignment(Qt::AlignCenter);
    m_jupiterLine->hide();
    column->addWidget(m_jupiterLine);

    const CryptoCurrency::Ptr native = m_model->nativeToken();
    const auto rule = native ? std::make_shared<AddressValidator>(native) : nullptr;
    kit::AddressTextFieldOptions contractOptions;
    contractOptions.addressKey = QStringLiteral("edit_token_contract_address");
    contractOptions.placeholder = S::current().contract_address();
    contractOptions.validator = [rule](const QString& text) -> std::optional<QString> {
        if (!rule)
            return std::nullopt;
        return (*rule)(text);
    };
    const auto self = m_self;
    contractOptions.onPushPasteButton = [self](QWidget*) {
        if (*self)
            (*self)->pasteText();
    };
    m_contract = new kit::AddressTextField({kit::AddressTextFieldOption::paste}, contractOptions, content);
    m_contract->setObjectName(QStringLiteral("edit_token_contract_field"));
    column->addWidget(m_contract);
    m_contract->field()->editor()->installEventFilter(this);
    connect(m_contract->field(), &kit::BaseTextFormField::textChanged, this,
            [this] { refreshVerification(); });

    const QString strong = S::current().tokens_strong_warning();
    if (m_token) {
        auto* box = new kit::WarningBox(strong, true, false, {}, content);
        box->setObjectName(QStringLiteral("edit_token_strong_warning"));
        column->addWidget(box);
    } else {
        auto* line =
            kit::styledLabel(strong, kit::TextStyle{14, 600, 0, kit::ThemeX::color(ColorRole::error)},
                             QStringLiteral("edit_token_strong_warning"), content);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    auto* divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("edit_token_divider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(kit::ThemeX::color(ColorRole::outlineVariant).name()));
    column->addWidget(divider);

    m_name = new kit::BaseTextFormField({.key = QStringLiteral("edit_token_name_field"),
                                         .hintText = S::current().token_name(),
                                         .textInputAction = kit::TextInputAction::next,
                                         .validator = requiredText},
                                        content);
    column->addWidget(m_name);
    m_symbol = new kit::BaseTextFormField({.key = QStringLiteral("edit_token_symbol_field"),
                                           .hintText = S::current().token_symbol(),
                                           .textInputAction = kit::TextInputAction::next,
                                           .validator = requiredText},
                                          content);
    column->addWidget(m_symbol);
    m_decimals = new kit::BaseTextFormField({.key = QStringLiteral("edit_token_decimal_field"),
                                             .hintText = S::current().token_decimal(),
                                             .keyboardType = kit::KeyboardType::number,
                                             .textInputAction = kit::TextInputAction::done,
                                             .validator = validateTokenDecimals},
                                            content);
    column->addWidget(m_decimals);
    column->addStretch();

    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("edit_token_bottom"));
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(24, 0, 24, 24);
    bottomColumn->setSpacing(16);
    m_disclaimer = new kit::CheckboxWidget(
        false,
        S::current().add_token_disclaimer_check(),
        [this](bool value) { m_disclaimerChecked = value; }, bottom);
    m_disclaimer->setObjectName(QStringLiteral("edit_token_disclaimer"));
    m_disclaimer->hide();
    bottomColumn->addWidget(m_disclaimer);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_left = m_token ? new kit::LoadingPrimaryButton(S::current().delete_(), ColorRole::errorContainer,
                                                     ColorRole::error, bottom)
                     : new kit::LoadingPrimaryButton(S::current().cancel(), ColorRole::surfaceContainer,
                                                     ColorRole::onSurface, bottom);
    m_left->setObjectName(QStringLiteral("edit_token_left_button"));
    m_left->setAction([this] { deleteOrCancel(); });
    buttons->addWidget(m_left, 1);
    m_right = new kit::LoadingPrimaryButton(S::current().save(), ColorRole::primary, ColorRole::onPrimary,
                                            bottom);
    m_right->setObjectName(QStringLiteral("edit_token_save_button"));
    m_right->setAction([this] { save(); });
    buttons->addWidget(m_right, 1);
    bottomColumn->addLayout(buttons);

    TokenSettingsModel* model = m_model.get();
    m_effects.push_back(reactive::autorun([this, model] { m_left->setLoading(model->isDeletingToken()); },
                                          {.name = "edit token delete busy"}));
    m_effects.push_back(reactive::autorun(
        [this, model] {
            m_right->setLoading(model->isAddingToken() || model->isValidatingContractAddress());
        },
        {.name = "edit token save busy"}));

    // Start-up: the given token fills the fields, a given address is looked up.
    if (m_token) {
        m_contract->setText(m_model->getTokenAddressBasedOnWallet(*m_token).value_or(QString()));
        m_name->setText(m_token->name());
        m_symbol->setText(m_token->title());
        m_decimals->setText(QString::number(m_token->decimals()));
        m_iconPath = m_token->iconPath().value_or(QString());
        m_isEditing = true;
        ExceptionHandler::runGuarded(checkIfTokenIsVerified(contractText()));
    } else if (m_startAddress) {
        m_contract->setText(*m_startAddress);
        ExceptionHandler::runGuarded(getTokenInfo());
    }
    refreshVerification();
    return new kit::ScrollableWithBottomSection(content, bottom);
}

bool EditTokenPage::eventFilter(QObject* watched, QEvent* event) {
    if (m_contract && watched == m_contract->field()->editor() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        onContractFocusChanged(event->type() == QEvent::FocusIn);
    return kit::BasePage::eventFilter(watched, event);
}

void EditTokenPage::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    kit::BasePage::mousePressEvent(event);
}

void EditTokenPage::onContractFocusChanged(bool focused) {
    if (!focused)
        ExceptionHandler::runGuarded(getTokenInfo());
    const QString text = contractText();
    if (!text.isEmpty() && (!m_token || text != givenTokenAddress()))
        setShowDisclaimer();
}

QString EditTokenPage::contractText() const {
    return m_contract ? m_contract->text() : QString();
}

QString EditTokenPage::givenTokenAddress() const {
    return m_token ? m_model->getTokenAddressBasedOnWallet(*m_token).value_or(QString()) : QString();
}

void EditTokenPage::setShowDisclaimer() {
    m_showDisclaimer = true;
    if (m_disclaimer)
        m_disclaimer->show();
}

void EditTokenPage::pasteText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty())
        return;
    m_contract->setText(text);
    ExceptionHandler::runGuarded(getTokenInfo());
    setShowDisclaimer();
}

bool EditTokenPage::isJupiterVerifiedForCurrentAddress() const {
    return m_isJupiterVerified && m_jupiterCheckedAddress == contractText();
}

bool EditTokenPage::showsVerifiedBadge() const {
    return (m_isTokenWhitelisted && m_whitelistCheckedAddress == contractText()) ||
           isJupiterVerifiedForCurrentAddress();
}

void EditTokenPage::refreshVerification() {
    if (!m_icon)
        return;
    // The icon is made again: its path or its badge changed.
    for (QWidget* child : m_icon->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->deleteLater();
    if (m_iconPath.isEmpty()) {
        (new DashedSquare(m_icon))->show();
    } else {
        auto* image = new kit::TokenImageWidget(m_iconPath, 75, {}, m_icon);
        image->setObjectName(QStringLiteral("edit_token_icon_image"));
        image->setGeometry(0, 0, 75, 75);
        image->show();
        if (showsVerifiedBadge()) {
            auto* badge = new VerifiedBadge(m_icon);
            badge->move(75 - badge->width(), 75 - badge->height());
            badge->show();
            badge->raise();
        }
    }
    m_jupiterLine->setVisible(isJupiterVerifiedForCurrentAddress());
}

void EditTokenPage::fillEmptyFields(const CryptoCurrency& found) {
    // What the user typed is never replaced.
    if (m_name->text().isEmpty())
        m_name->setText(found.name());
    if (m_symbol->text().isEmpty())
        m_symbol->setText(found.title());
    if (m_decimals->text().isEmpty())
        m_decimals->setText(QString::number(found.decimals()));
    if (m_iconPath.isEmpty())
        m_iconPath = found.iconPath().value_or(QString());
    refreshVerification();
}

QCoro::Task<void> EditTokenPage::getTokenInfo() {
    const auto self = m_self;
    const std::shared_ptr<TokenSettingsModel> model = m_model;
    const QString address = contractText();
    if (address.isEmpty())
        co_return;
    auto lookUp = model->getToken(address);
    const CryptoCurrency::Ptr found = co_await std::move(lookUp);
    if (!*self)
        co_return;
    if (found)
        (*self)->fillEmptyFields(*found);
    auto check = (*self)->checkIfTokenIsVerified((*self)->contractText());
    co_await std::move(check);
}

QCoro::Task<void> EditTokenPage::checkIfTokenIsVerified(QString address) {
    const auto self = m_self;
    const std::shared_ptr<TokenSettingsModel> model = m_model;
    if (address.isEmpty())
        co_return;
    const bool whitelisted = model->checkIfTokenIsWhitelisted(address);
    if (!*self)
        co_return;
    (*self)->m_isTokenWhitelisted = whitelisted;
    (*self)->m_whitelistCheckedAddress = address;
    (*self)->refreshVerification();
    auto jupiter = model->checkIfTokenIsVerifiedOnJupiter(address);
    const std::optional<bool> verified = co_await std::move(jupiter);
    // An answer for an address the field no longer holds is dropped.
    if (!*self || (*self)->contractText() != address)
        co_return;
    (*self)->m_isJupiterVerified = verified.value_or(false);
    (*self)->m_jupiterCheckedAddress = address;
    (*self)->refreshVerification();
}

void EditTokenPage::save() {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    ExceptionHandler::runGuarded(runSave());
}

bool EditTokenPage::potentialScamMark(bool flagged, bool verified) {
    bool mark = flagged;
    if (verified)
        return mark;
    const QString symbol = normalizeHomoglyphs(m_symbol->text().trimmed().toUpper());
    const CryptoCurrency::Ptr native = m_model->nativeToken();
    if (native && symbol == native->title().toUpper())
        mark = true;
    if (m_model->checkIfTokenSymbolMatchesDefaultToken(symbol))
        mark = true;
    return mark;
}

CryptoCurrency::Ptr EditTokenPage::tokenRecord(bool potentialScam) const {
    CryptoCurrency::Fields fields;
    fields.raw = -1;
    fields.name = m_name->text();
    fields.title = m_symbol->text().toUpper();
    fields.decimals = m_decimals->text().toInt();
    if (!m_iconPath.isEmpty())
        fields.iconPath = m_iconPath;
    fields.enabled = false;
    fields.isPotentialScam = potentialScam;
    return std::make_shared<const CryptoCurrency>(std::move(fields));
}

QCoro::Task<void> EditTokenPage::runSave() {
    const auto self = m_self;
    const std::shared_ptr<TokenSettingsModel> model = m_model;
    // Every field shows its message, not only the first failing one.
    bool valid = m_contract->field()->validate();
    valid = m_name->validate() && valid;
    valid = m_symbol->validate() && valid;
    valid = m_decimals->validate() && valid;
    if (!valid)
        co_return;
    if (m_showDisclaimer && !m_disclaimerChecked)
        co_return;
    const QString address = contractText();
    if (!m_isEditing && model->checkIfTokenIsAlreadyAdded(address)) {
        showWarning([] { return S::current().token_already_exists(); });
        co_return;
    }
    const bool verified = model->checkIfTokenIsWhitelisted(address) || isJupiterVerifiedForCurrentAddress();
    bool flagged = false;
    if (!verified) {
        auto scamCheck = model->checkIfERC20TokenContractAddressIsAPotentialScamAddress(address);
        flagged = co_await std::move(scamCheck);
        if (!*self)
            co_return;
    }
    const CryptoCurrency::Ptr record = (*self)->tokenRecord((*self)->potentialScamMark(flagged, verified));
    if (flagged) {
        (*self)->showContractWarning(address, record);
        co_return;
    }
    auto add = (*self)->addStep(address, record);
    co_await std::move(add);
}

QCoro::Task<void> EditTokenPage::addStep(QString address, CryptoCurrency::Ptr record) {
    const auto self = m_self;
    const std::shared_ptr<TokenSettingsModel> model = m_model;
    std::exception_ptr failure;
    try {
        auto add = model->addToken(address, record);
        co_await std::move(add);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*self)
        co_return;
    if (failure)
        (*self)->showWarning([text = failureText(failure)] { return text; });
    else
        (*self)->closeOnce();
}

void EditTokenPage::deleteOrCancel() {
    if (!m_token) {
        closeOnce();
        return;
    }
    ExceptionHandler::runGuarded(runDelete());
}

QCoro::Task<void> EditTokenPage::runDelete() {
    const auto self = m_self;
    const std::shared_ptr<TokenSettingsModel> model = m_model;
    // A failure goes to the global handler and the page stays.
    auto remove = model->deleteToken(m_token);
    co_await std::move(remove);
    if (*self)
        (*self)->closeOnce();
}

void EditTokenPage::closeOnce() {
    if (m_closing)
        return;
    m_closing = popPageOf(this);
}

void EditTokenPage::showWarning(std::function<QString()> content) {
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto holder = std::make_shared<QPointer<QDialog>>();
            auto* alert = new kit::AlertWithOneAction(
                window,
                [content] {
                    return kit::AlertTexts{S::current().warning(), content(), {}, S::current().ok()};
                },
                [holder] {
                    if (*holder)
                        (*holder)->accept();
                },
                true, QStringLiteral("edit_token_warning_ok_button"));
            *holder = alert;
            alert->setObjectName(QStringLiteral("edit_token_warning_alert"));
            return alert;
        },
        this);
}

void EditTokenPage::showContractWarning(QString address, CryptoCurrency::Ptr record) {
    const auto self = m_self;
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto holder = std::make_shared<QPointer<QDialog>>();
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.warning(), s.contract_warning(), s.cancel(), s.continue_text()};
                },
                [holder] {
                    if (*holder)
                        (*holder)->reject();
                },
                [holder, self, address, record] {
                    if (*holder)
                        (*holder)->accept();
                    if (*self)
                        ExceptionHandler::runGuarded((*self)->addStep(address, record));
                });
            *holder = alert;
            alert->setObjectName(QStringLiteral("edit_token_contract_warning"));
            return alert;
        },
        this);
}

} // namespace qv
