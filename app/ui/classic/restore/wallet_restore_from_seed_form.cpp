#include "ui/classic/restore/wallet_restore_from_seed_form.h"

#include "core/wallet_name_generator.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "lifecycle/seed_validator.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/restore/blockchain_height_widget.h"
#include "ui/classic/restore/seed_widget.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

bool isMoneroLike(WalletType type) {
    return type == WalletType::monero || type == WalletType::wownero;
}

kit::BaseTextFormField* pickerField(const QString& key, QWidget* parent) {
    kit::BaseTextFormFieldOptions options;
    options.key = key;
    options.readOnly = true;
    options.enableInteractiveSelection = false;
    auto* arrow = new QToolButton;
    arrow->setIcon(QIcon(QStringLiteral(":/assets/images/arrow_bottom_purple_icon.png")));
    arrow->setArrowType(Qt::DownArrow);
    arrow->setAutoRaise(true);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    options.suffixIcon = arrow;
    auto* field = new kit::BaseTextFormField(options, parent);
    field->editor()->setCursor(Qt::PointingHandCursor);
    return field;
}

} // namespace

QWidget* restoreNameRow(kit::BaseTextFormField*& field, const QString& fieldKey, const QString& refreshKey,
                        QWidget* parent) {
    kit::BaseTextFormFieldOptions options;
    options.key = fieldKey;
    options.hintText = S::current().wallet_list_wallet_name();
    const auto validator = std::make_shared<WalletNameValidator>();
    options.validator = [validator](const QString& text) { return (*validator)(text); };
    auto* refresh = new QToolButton;
    refresh->setObjectName(refreshKey);
    refresh->setIcon(QIcon(QStringLiteral(":/assets/images/refresh_icon.png")));
    refresh->setToolTip(QStringLiteral("New name"));
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    options.suffixIcon = refresh;
    field = new kit::BaseTextFormField(options, parent);
    kit::BaseTextFormField* target = field;
    QObject::connect(refresh, &QToolButton::clicked, field, [target] {
        const QString name = generateName();
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        target->setText(name);
    });
    return field;
}

const QStringList& WalletRestoreFromSeedForm::polyseedLanguages() {
    static const QStringList languages = {QStringLiteral("English"),
                                          QStringLiteral("Japanese"),
                                          QStringLiteral("Korean"),
                                          QStringLiteral("Spanish"),
                                          QStringLiteral("French"),
                                          QStringLiteral("Italian"),
                                          QStringLiteral("Czech"),
                                          QStringLiteral("Portuguese"),
                                          QStringLiteral("Chinese (Simplified)"),
                                          QStringLiteral("Chinese (Traditional)")};
    return languages;
}

QString WalletRestoreFromSeedForm::languageLabel(const QString& language) {
    QString name = language;
    name.remove(QStringLiteral("POLYSEED_"));
    return name + QStringLiteral(" (Recovery phrase language)");
}

WalletRestoreFromSeedForm::WalletRestoreFromSeedForm(WalletRestoreFromSeedFormOptions options,
                                                     QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("wallet_restore_from_seed_form"));
    const WalletType type = m_options.type;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(
        restoreNameRow(m_name, QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"),
                       QStringLiteral("wallet_restore_from_seed_wallet_name_refresh_button_key"), this));

    SeedWidgetOptions seed;
    seed.language = m_language;
    seed.type = type;
    seed.onSeedChange = [this](const QString& phrase) { onSeedChange(phrase); };
    seed.textFieldKey = QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key");
    seed.pasteButtonKey = QStringLiteral("wallet_restore_from_seed_wallet_seeds_paste_button_key");
    if (m_options.restoredWallet)
        seed.initialPhrase = m_options.restoredWallet->mnemonicSeed;
    m_seed = new SeedWidget(seed, this);
    column->addWidget(m_seed);

    if (isMoneroLike(type)) {
        m_seedType = pickerField(QStringLiteral("wallet_restore_from_seed_seedtype_picker_button_key"), this);
        m_seedType->editor()->installEventFilter(this);
        const QString title =
            type == WalletType::monero
                ? reactive::untracked([&] { return m_options.seedSettings->moneroSeedType.get(); })->title()
                : MoneroSeedType::polyseed().title();
        m_seedType->setText(title);
        column->addWidget(m_seedType);
    }
    if (m_options.hasSeedLanguageSelector) {
        m_languageField =
            pickerField(QStringLiteral("wallet_restore_from_seed_language_picker_button_key"), this);
        m_languageField->editor()->installEventFilter(this);
        m_languageField->setText(languageLabel(m_language));
        column->addWidget(m_languageField);
    }
    if (m_options.hasBlockchainHeightSelector) {
        BlockchainHeightOptions height;
        height.hasDatePicker = isMoneroLike(type) || type == WalletType::zcash || type == WalletType::zano;
        height.walletType = type;
        height.blockHeightTextFieldKey = QStringLiteral("wallet_restore_from_seed_blockheight_textfield_key");
        height.onHeightOrDateEntered = m_options.onHeightOrDateEntered;
        m_height = new BlockchainHeightWidget(height, this);
        column->addWidget(m_height);
        m_heightShownAutorun = reactive::autorun([this] { m_height->setVisible(!isPolyseed()); });
    }
    column->addStretch();

    m_moneroSeedTypeReaction =
        reactive::reaction([this] { return m_options.seedSettings->moneroSeedType.get(); },
                           [this](const MoneroSeedType* seedType) {
                               if (m_seedType && seedType)
                                   m_seedType->setText(seedType->title());
                               changeLanguage(QStringLiteral("English"), false);
                           });
}

WalletRestoreFromSeedForm::~WalletRestoreFromSeedForm() = default;

bool WalletRestoreFromSeedForm::isPolyseed() const {
    return m_options.seedSettings->moneroSeedType.get() == &MoneroSeedType::polyseed() &&
           isMoneroLike(m_options.type);
}

bool WalletRestoreFromSeedForm::isBip39() const {
    return m_options.seedSettings->moneroSeedType.get() == &MoneroSeedType::bip39() &&
           m_options.type == WalletType::monero;
}

bool WalletRestoreFromSeedForm::showsHeight() const {
    return m_height && !reactive::untracked([&] { return isPolyseed(); });
}

bool WalletRestoreFromSeedForm::validate() {
    return m_name->validate();
}

void WalletRestoreFromSeedForm::resetFields() {
    if (m_height)
        m_height->clear();
    m_name->setText(QString());
}

QList<const MoneroSeedType*> WalletRestoreFromSeedForm::seedTypeChoices() const {
    switch (m_options.type) {
    case WalletType::monero:
        return {&MoneroSeedType::legacy(), &MoneroSeedType::polyseed(), &MoneroSeedType::bip39()};
    case WalletType::wownero:
        return {&MoneroSeedType::legacy(), &MoneroSeedType::polyseed(), &MoneroSeedType::wowneroSeed()};
    default:
        return {&MoneroSeedType::legacy()};
    }
}

void WalletRestoreFromSeedForm::openSeedTypePicker() {
    const bool polyseed = reactive::untracked([&] { return isPolyseed(); });
    const bool bip39 = reactive::untracked([&] { return isBip39(); });
    kit::Picker<const MoneroSeedType*> picker;
    picker.items = seedTypeChoices();
    picker.options.selectedAtIndex = polyseed ? 1 : bip39 ? 2 : 0;
    picker.options.title = QStringLiteral("Seed Type");
    picker.displayItem = [](const MoneroSeedType* const& item, double) { return item->title(); };
    const QPointer<WalletRestoreFromSeedForm> self(this);
    picker.onItemSelected = [self](const MoneroSeedType* const& item) {
        if (self)
            self->changeSeedType(item);
    };
    kit::showPopUp(
        [&picker](QWidget* window) -> QDialog* {
            kit::PickerView* view = picker.build();
            view->setObjectName(QStringLiteral("wallet_restore_seed_type_picker"));
            auto* frame = new kit::PickerWrapperWidget(window, {view});
            QObject::connect(view, &kit::PickerView::closeRequested, frame, &QDialog::accept);
            return frame;
        },
        this);
}

void WalletRestoreFromSeedForm::openLanguagePicker() {
    if (!m_options.languagePicker)
        return;
    const MoneroSeedType* seedType =
        reactive::untracked([&] { return m_options.seedSettings->moneroSeedType.get(); });
    const QPointer<WalletRestoreFromSeedForm> self(this);
    m_options.languagePicker(this, m_language, seedType, [self](const QString& language) {
        if (!self)
            return;
        const bool flag = reactive::untracked([&] { return self->isPolyseed() || self->isBip39(); });
        self->changeLanguage(language, flag);
    });
}

void WalletRestoreFromSeedForm::changeSeedType(const MoneroSeedType* seedType) {
    m_options.seedSettings->setMoneroSeedType(seedType);
    if (m_seedType)
        m_seedType->setText(seedType->title());
    const bool flag = reactive::untracked([&] { return isPolyseed() || isBip39(); });
    changeLanguage(QStringLiteral("English"), flag);
}

void WalletRestoreFromSeedForm::changeLanguage(const QString& language, bool isPolyseedFlag) {
    const QString effective = isPolyseedFlag ? QStringLiteral("POLYSEED_") + language : language;
    m_language = effective;
    m_seed->changeSeedLanguage(effective);
    if (m_languageField)
        m_languageField->setText(languageLabel(effective));
    if (m_options.onLanguageChange)
        m_options.onLanguageChange(effective);
}

std::optional<QString> WalletRestoreFromSeedForm::polyseedLanguageOf(const QStringList& words) {
    for (const QString& language : polyseedLanguages()) {
        auto found = m_polyseedWords.find(language);
        if (found == m_polyseedWords.end()) {
            const QStringList list =
                SeedValidator::getWordList(QStringLiteral("POLYSEED_") + language, m_options.type);
            found = m_polyseedWords.insert(language, QSet<QString>(list.begin(), list.end()));
        }
        bool all = true;
        for (const QString& word : words) {
            if (!found->contains(word)) {
                all = false;
                break;
            }
        }
        if (all)
            return language;
    }
    return std::nullopt;
}

void WalletRestoreFromSeedForm::onSeedChange(const QString& phrase) {
    const WalletType type = m_options.type;
    const QStringList parts = phrase.split(QLatin1Char(' '));
    if (isMoneroLike(type) &&
        (parts.size() == 12 || (m_options.isValidPolyseed && m_options.isValidPolyseed(phrase)))) {
        if (const std::optional<QString> language = polyseedLanguageOf(parts)) {
            changeSeedType(type == WalletType::monero && parts.size() == 12 ? &MoneroSeedType::bip39()
                                                                            : &MoneroSeedType::polyseed());
            changeLanguage(*language, true);
        } else {
            printV(QStringLiteral("The phrase's words are in no Polyseed language"));
        }
    }
    if (type == WalletType::wownero && parts.size() == 14) {
        changeSeedType(&MoneroSeedType::wowneroSeed());
        changeLanguage(QStringLiteral("English"));
    }
    if (m_options.onSeedChange)
        m_options.onSeedChange(phrase);
}

void WalletRestoreFromSeedForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_name)
        m_name->setHintText(S::current().wallet_list_wallet_name());
    QWidget::changeEvent(event);
}

bool WalletRestoreFromSeedForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (m_seedType && watched == m_seedType->editor()) {
            openSeedTypePicker();
            return true;
        }
        if (m_languageField && watched == m_languageField->editor()) {
            openLanguagePicker();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
