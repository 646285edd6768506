#include "ui/classic/auth/two_factor_pages.h"

#include "auth/auth_navigation.h"
#include "l10n/texts.h"
#include "settings/settings_enums.h"
#include "ui/classic/auth/auth_flow_support.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

using V = VerboseControlSettings;

const char* const kGuidePath = "/features/advanced/authentication/";

QString arrowRowText(const QString& title) {
    return title + QStringLiteral("   \u203a");
}

// A full-width row with a title and an arrow, followed by a divider.
QPushButton* arrowRow(const QString& title, const QString& key, QWidget* parent) {
    auto* row = new QPushButton(arrowRowText(title), parent);
    row->setObjectName(key);
    row->setFlat(true);
    row->setMinimumHeight(56);
    row->setStyleSheet(QStringLiteral("text-align: left; padding-left: 24px;"));
    kit::setFocusFrame(row, kit::ColorRole::surface);
    return row;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("list_divider"));
    return line;
}

// A label over a value cut with an ellipsis, and a button that copies the value as sensitive data.
QWidget* copyRow(const QString& label, const QString& value, const QString& key, QWidget* context) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* texts = new QVBoxLayout;
    texts->addWidget(makeAuthText(label, key + QStringLiteral("_label"), 12, QFont::Medium, Qt::AlignLeft));
    auto* text = makeAuthText(value, key + QStringLiteral("_value"), 14, QFont::Normal, Qt::AlignLeft);
    text->setWordWrap(false);
    text->setMinimumWidth(1);
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    QPointer<QWidget> page(context);
    auto* copy = new kit::RoundedIconButton(QIcon::fromTheme(QStringLiteral("edit-copy")), [page, value] {
        kit::ClipboardUtil::setSensitiveDataToClipboard(value);
        if (page)
            kit::showBar(page, S::current().copied_to_clipboard());
    });
    copy->setObjectName(key + QStringLiteral("_copy_button"));
    copy->setAccessibleName(S::current().copy());
    layout->addWidget(copy);
    // The value is cut to the width it gets, with an ellipsis (ElidingFilter).
    text->setProperty("fullText", value);
    return row;
}

// Keeps the label's text cut to its width.
class ElidingFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* label = static_cast<QLabel*>(watched);
            const QString full = label->property("fullText").toString();
            label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, label->width()));
        }
        return false;
    }
};

struct SwitchRow {
    V member;
    QString (S::*title)() const;
    const char* key;
};

const SwitchRow kSwitchRows[] = {
    {V::accessWallet, &S::require_for_assessing_wallet, "require_2fa_accessing_wallet"},
    {V::sendsToNonContacts, &S::require_for_sends_to_non_contacts, "require_2fa_sends_to_non_contacts"},
    {V::sendsToContacts, &S::require_for_sends_to_contacts, "require_2fa_sends_to_contacts"},
    {V::sendsToInternalWallets, &S::require_for_sends_to_internal_wallets,
     "require_2fa_sends_to_internal_wallets"},
    {V::exchangesToInternalWallets, &S::require_for_exchanges_to_internal_wallets,
     "require_2fa_exchanges_to_internal_wallets"},
    {V::exchangesToExternalWallets, &S::require_for_exchanges_to_external_wallets,
     "require_2fa_exchanges_to_external_wallets"},
    {V::addingContacts, &S::require_for_adding_contacts, "require_2fa_adding_contacts"},
    {V::creatingNewWallets, &S::require_for_creating_new_wallets, "require_2fa_creating_new_wallets"},
    {V::securityAndBackupSettings, &S::require_for_all_security_and_backup_settings,
     "require_2fa_all_security_and_backup_settings"},
};

QString howToUseText() {
    return QStringLiteral("\u24d8 ") + S::current().how_to_use();
}

// Sets the named labels and buttons of a page from the table again.
void setTexts(QWidget* page, std::initializer_list<std::pair<const char*, QString>> texts) {
    for (const auto& [name, text] : texts) {
        QObject* target = page->findChild<QObject*>(QLatin1String(name));
        if (auto* label = qobject_cast<QLabel*>(target))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->setText(text);
    }
}

} // namespace

// ---- information ----

Setup2FAInfoPage::Setup2FAInfoPage(std::shared_ptr<Setup2FAViewModel> viewModel, QWidget* parent)
    : kit::InfoPage({S::current().pre_seed_title(), S::current().setup_warning_2fa_text(),
                     S::current().i_understand(), QStringLiteral("setup_2fa_info_page_button_key"),
                     QStringLiteral("assets/images/2fa_warning_light.svg"),
                     QStringLiteral("assets/images/2fa_warning_dark.svg"),
                     [this] {
                         if (!isOnTopPage(this))
                             return;
                         // The page is deleted by the pop: nothing of it is touched afterwards.
                         changeNavigatorLater(this, [](Navigator& navigator) {
                             navigator.pop();
                             navigator.pushNamed(QStringLiteral("/setup_2fa_page"));
                         });
                     }},
                    parent),
      m_viewModel(std::move(viewModel)) {}

QString Setup2FAInfoPage::title() const {
    return S::current().pre_seed_title();
}

void Setup2FAInfoPage::retranslate() {
    kit::InfoPage::retranslate();
    setTexts(this, {{"info_page_description", S::current().setup_warning_2fa_text()},
                    {"setup_2fa_info_page_button_key", S::current().i_understand()}});
}

// ---- introduction ----

void Setup2FAPage::retranslate() {
    TwoFactorPage::retranslate();
    setTexts(this, {{"setup_2fa_description", S::current().setup_2fa_text()}});
}

QWidget* Setup2FAPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 16);
    auto* picture = new kit::AssetImage(QStringLiteral("assets/images/2fa.png"), std::nullopt, body);
    picture->setObjectName(QStringLiteral("setup_2fa_picture"));
    picture->setFixedSize(153, 200); // width to height 0.764
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* text = makeAuthText(S::current().setup_2fa_text(), QStringLiteral("setup_2fa_description"), 14,
                              QFont::Normal, Qt::AlignCenter, body);
    text->setContentsMargins(24, 16, 24, 16);
    column->addWidget(text);
    QPushButton* setup = arrowRow(QStringLiteral("Setup TOTP"), QStringLiteral("setup_totp_row"), body);
    connect(setup, &QPushButton::clicked, this, [this] {
        m_viewModel->generateSecretKey();
        replacePageOf(this, QStringLiteral("/setup_2fa_qr_page"));
    });
    column->addWidget(setup);
    column->addWidget(divider(body));
    QPushButton* guide = arrowRow(QStringLiteral("2FA Guide"), QStringLiteral("setup_2fa_guide_row"), body);
    connect(guide, &QPushButton::clicked, this, [] { openProductGuide(QString::fromLatin1(kGuidePath)); });
    column->addWidget(guide);
    column->addWidget(divider(body));
    column->addStretch();
    return body;
}

// ---- QR code ----

QWidget* Setup2FAQRPage::body() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->addWidget(makeAuthText(S::current().scan_qr_on_device(), QStringLiteral("setup_2fa_qr_scan_text"),
                                   16, QFont::Bold));

    const QString url = m_viewModel->totpAuthUrl.get();
    const QColor ink = kit::ThemeX::color(kit::ColorRole::onSurface);
    kit::QrImageOptions options;
    options.size = 200;
    options.foregroundColor = ink;
    options.backgroundColor = Qt::transparent;
    auto* frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("setup_2fa_qr_frame"));
    frame->setStyleSheet(QStringLiteral("#setup_2fa_qr_frame { border: 3px solid %1; }").arg(ink.name()));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(5, 5, 5, 5);
    auto* qr = new kit::QrImage(url, options, frame);
    qr->setObjectName(QStringLiteral("setup_2fa_qr_image"));
    qr->setFixedSize(options.size, options.size);
    frameLayout->addWidget(qr);
    column->addWidget(frame, 0, Qt::AlignHCenter);

    column->addWidget(makeAuthText(S::current().add_secret_code(), QStringLiteral("setup_2fa_qr_secret_text"),
                                   16, QFont::Bold));
    auto* eliding = new ElidingFilter(content);
    QWidget* secretRow = copyRow(S::current().totp_secret_code(), m_viewModel->totpSecretKey.get(),
                                 QStringLiteral("totp_secret"), this);
    QWidget* urlRow = copyRow(S::current().totp_auth_url(), url, QStringLiteral("totp_auth_url"), this);
    for (QWidget* row : {secretRow, urlRow}) {
        for (auto* label : row->findChildren<QLabel*>()) {
            if (label->property("fullText").isValid())
                label->installEventFilter(eliding);
        }
        column->addWidget(divider(content));
        column->addWidget(row);
    }
    column->addWidget(divider(content));

    auto* howTo = new QPushButton(howToUseText(), content);
    howTo->setObjectName(QStringLiteral("setup_2fa_how_to_use"));
    howTo->setFlat(true);
    QFont underlined = howTo->font();
    underlined.setUnderline(true);
    howTo->setFont(underlined);
    kit::setFocusFrame(howTo, kit::ColorRole::surface);
    connect(howTo, &QPushButton::clicked, this,
            [] { openProductGuide(QString::fromLatin1(kGuidePath) + QStringLiteral("#enabling-qova-2fa")); });
    column->addWidget(howTo, 0, Qt::AlignHCenter);
    column->addStretch();

    auto* proceed = new kit::PrimaryButton(S::current().continue_text(), kit::ColorRole::primary,
                                           kit::ColorRole::onPrimary);
    proceed->setObjectName(QStringLiteral("setup_2fa_qr_continue_button"));
    proceed->setAction([this] {
        replacePageOf(this, QStringLiteral("/totp_auth_code_page"), TotpAuthArgumentsModel{true, {}});
    });
    return new kit::ScrollableWithBottomSection(content, proceed, nullptr, {}, QMargins(24, 0, 24, 24));
}

void Setup2FAQRPage::retranslate() {
    TwoFactorPage::retranslate();
    const S& s = S::current();
    setTexts(this, {{"setup_2fa_qr_scan_text", s.scan_qr_on_device()},
                    {"setup_2fa_qr_secret_text", s.add_secret_code()},
                    {"totp_secret_label", s.totp_secret_code()},
                    {"totp_auth_url_label", s.totp_auth_url()},
                    {"setup_2fa_how_to_use", howToUseText()},
                    {"setup_2fa_qr_continue_button", s.continue_text()}});
    for (const char* name : {"totp_secret_copy_button", "totp_auth_url_copy_button"})
        if (auto* copy = findChild<QWidget*>(QLatin1String(name)))
            copy->setAccessibleName(s.copy());
}

// ---- control ----

void Modify2FAPage::retranslate() {
    TwoFactorPage::retranslate();
    const S& s = S::current();
    setTexts(this, {{"disable_2fa_row", arrowRowText(s.disable_qova_2fa())},
                    {"preset_2fa_title", s.qova_2fa_preset()}});
    for (const SwitchRow& row : kSwitchRows)
        setTexts(this, {{row.key, (s.*row.title)()}});
}

void Modify2FAPage::confirmDisable() {
    const std::shared_ptr<Setup2FAViewModel> viewModel = m_viewModel;
    const QPointer<Modify2FAPage> page(this);
    // The alert closes itself from its buttons; it exists only once built.
    auto alert = std::make_shared<QPointer<QDialog>>();
    auto cancel = [alert] {
        if (*alert)
            (*alert)->close();
    };
    auto disable = [alert, viewModel, page] {
        viewModel->setUseTOTP2FA(false);
        if (*alert)
            (*alert)->close();
        changeNavigatorLater(page, [](Navigator& navigator) {
            navigator.pushNamedAndRemoveUntil(QStringLiteral("/dashboard"), {}, {});
        });
    };
    kit::showPopUp(
        [alert, cancel, disable](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("disable_2fa_cancel_button");
            options.alertRightActionButtonKey = QStringLiteral("disable_2fa_confirm_button");
            auto* dialog = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.disable_qova_2fa(), s.question_to_disable_2fa(), s.cancel(),
                                           s.disable()};
                },
                cancel, disable, options);
            *alert = dialog;
            return dialog;
        },
        this);
}

QWidget* Modify2FAPage::body() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 16);

    QPushButton* disable =
        arrowRow(S::current().disable_qova_2fa(), QStringLiteral("disable_2fa_row"), content);
    connect(disable, &QPushButton::clicked, this, &Modify2FAPage::confirmDisable);
    column->addWidget(disable);
    column->addWidget(divider(content));

    // The preset choice: None is not offered, and with None stored no choice is marked.
    auto* presetRow = new QWidget(content);
    auto* presetLayout = new QHBoxLayout(presetRow);
    presetLayout->setContentsMargins(24, 8, 24, 8);
    presetLayout->addWidget(makeAuthText(S::current().qova_2fa_preset(), QStringLiteral("preset_2fa_title"),
                                         14, QFont::Medium, Qt::AlignLeft | Qt::AlignVCenter));
    for (const Qova2FAPresetsOptions* preset :
         {&Qova2FAPresetsOptions::narrow(), &Qova2FAPresetsOptions::normal(),
          &Qova2FAPresetsOptions::aggressive()}) {
        auto* choice = new QPushButton(preset->title(), presetRow);
        choice->setObjectName(QStringLiteral("preset_2fa_") + preset->title().toLower());
        choice->setCheckable(true);
        kit::setFocusFrame(choice, kit::ColorRole::surface);
        connect(choice, &QPushButton::clicked, this, [this, preset, choice] {
            m_viewModel->selectQovaPreset(*preset);
            // The mark follows the stored preset, not the click.
            choice->setChecked(m_viewModel->selectedQova2FAPreset.get() == preset);
        });
        m_watchers.push_back(reactive::autorun([vm = m_viewModel.get(), preset, choice] {
            choice->setChecked(vm->selectedQova2FAPreset.get() == preset);
        }));
        presetLayout->addWidget(choice);
    }
    column->addWidget(presetRow);

    for (const SwitchRow& row : kSwitchRows) {
        auto* toggle = new QCheckBox((S::current().*row.title)(), content);
        toggle->setObjectName(QString::fromLatin1(row.key));
        toggle->setLayoutDirection(Qt::RightToLeft); // the switch at the row's end
        toggle->setMinimumHeight(48);
        toggle->setContentsMargins(24, 0, 24, 0);
        const V member = row.member;
        connect(toggle, &QCheckBox::clicked, this,
                [this, member](bool on) { m_viewModel->toggleControl(member, on); });
        m_watchers.push_back(reactive::autorun(
            [vm = m_viewModel.get(), member, toggle] { toggle->setChecked(vm->isRequired(member)); }));
        column->addWidget(toggle);
        column->addWidget(divider(content));
    }
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("modify_2fa_controls"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// ---- pop-up ----

PopUpCancellableAlertDialog::PopUpCancellableAlertDialog(QWidget* window, const QString& contentText,
                                                         const QString& buttonText,
                                                         std::function<void()> action)
    : kit::ModalOverlay(window, false) {
    setObjectName(QStringLiteral("popup_cancellable_alert"));
    auto* card = new kit::AlertCard(this);
    card->setObjectName(QStringLiteral("popup_cancellable_card"));
    card->setFixedWidth(340);
    card->setStyleSheet(QStringLiteral("#popup_cancellable_card { border-radius: 30px; background: %1; }")
                            .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainer).name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(makeAuthText(contentText, QStringLiteral("popup_cancellable_text"), 16, QFont::Normal,
                                   Qt::AlignCenter));
    auto* button =
        new kit::PrimaryButton(buttonText, kit::ColorRole::primary, kit::ColorRole::onPrimary, card);
    button->setObjectName(QStringLiteral("popup_cancellable_button"));
    button->setAction(action);
    column->addWidget(button);
    setPanel(card);
    m_card = card;
    auto* close = new kit::AlertCloseButton(action, this);
    close->setObjectName(QStringLiteral("popup_cancellable_close_button"));
    m_close = close;
    coverParent();
    place();
}

void PopUpCancellableAlertDialog::resizeEvent(QResizeEvent* event) {
    kit::ModalOverlay::resizeEvent(event);
    place();
}

void PopUpCancellableAlertDialog::place() {
    m_card->adjustSize();
    const int x = (width() - m_card->width()) / 2;
    m_card->move(x, 280);
    m_close->move((width() - m_close->width()) / 2, 280 + m_card->height() + 24);
}

} // namespace qv
