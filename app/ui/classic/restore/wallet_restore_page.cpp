#include "ui/classic/restore/wallet_restore_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "lifecycle/seed_validator.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/restore/blockchain_height_widget.h"
#include "ui/classic/restore/seed_widget.h"
#include "ui/classic/restore/wallet_restore_from_keys_form.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// An alert with one "OK" that closes it; `key` names the alert ("_alert") and its button ("_ok_button_key").
// The alert asks `texts` again on a language change; its button reads the table's "OK".
void showOkAlert(QWidget* context, const kit::AlertTextsProvider& texts, const QString& key) {
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [texts] {
                    kit::AlertTexts shown = texts();
                    shown.rightButton = S::current().ok();
                    return shown;
                },
                {}, true, key + QStringLiteral("_ok_button_key"));
            alert->setObjectName(key + QStringLiteral("_alert"));
            kit::closeOnPress(alert, key + QStringLiteral("_ok_button_key"));
            return alert;
        },
        context);
}

const QStringList& standardAccountPaths() {
    static const QStringList paths = {QStringLiteral("m/84'/0'/0'"), QStringLiteral("m/86'/0'/0'"),
                                      QStringLiteral("m/44'/0'/0'"), QStringLiteral("m/49'/0'/0'")};
    return paths;
}

constexpr int kScrollBarGap = 12;

QScrollArea* scrolled(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // While the form scrolls, its fields keep a gap from the bar instead of running into it.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, content,
                     [content](int minimum, int maximum) {
                         content->setContentsMargins(0, 0, maximum > minimum ? kScrollBarGap : 0, 0);
                     });
    return scroll;
}

} // namespace

WalletRestorePage::WalletRestorePage(std::shared_ptr<WalletRestoreViewModel> viewModel,
                                     std::shared_ptr<SeedSettingsViewModel> seedSettings,
                                     PassphraseSheetOpener passphraseSheet,
                                     SeedLanguagePickerOpener languagePicker, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_seedSettings(std::move(seedSettings)),
      m_passphraseSheet(std::move(passphraseSheet)), m_languagePicker(std::move(languagePicker)) {
    setObjectName(QStringLiteral("wallet_restore_page"));
}

WalletRestorePage::~WalletRestorePage() = default;

QString WalletRestorePage::title() const {
    return reactive::untracked([&] { return m_viewModel->mode.get(); }) == WalletRestoreMode::seed
               ? S::current().restore_title_from_seed()
               : S::current().restore_title_from_keys();
}

QWidget* WalletRestorePage::middle() {
    QWidget* label = kit::BasePage::middle();
    m_title = qobject_cast<QLabel*>(label);
    return label;
}

void WalletRestorePage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_tabs)
        return;
    m_tabs->setTabText(0, S::current().widgets_seed());
    if (m_hasKeysTab)
        m_tabs->setTabText(1, S::current().keys());
    // The box carries its caption as its own text and in its caption label.
    m_passphraseBox->setText(S::current().wallet_has_passphrase());
    if (auto* caption = m_passphraseBox->findChild<QLabel*>(QStringLiteral("checkbox_caption")))
        caption->setText(S::current().wallet_has_passphrase());
    m_advancedButton->setText(S::current().advanced_settings());
}

QWidget* WalletRestorePage::body() {
    WalletRestoreViewModel& vm = *m_viewModel;
    const WalletType type = vm.type();
    m_hasKeysTab = vm.availableModes().contains(WalletRestoreMode::keys);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 24);

    m_tabs = new QTabBar(body);
    m_tabs->setObjectName(QStringLiteral("wallet_restore_tab_bar"));
    m_tabs->setExpanding(false);
    m_tabs->addTab(S::current().widgets_seed());
    if (m_hasKeysTab)
        m_tabs->addTab(S::current().keys());
    column->addWidget(m_tabs, 0, Qt::AlignLeft);
    m_views = new QStackedWidget(body);
    column->addWidget(m_views, 1);

    const std::optional<RestoredWallet>& record = vm.restoredWallet();
    WalletRestoreFromSeedFormOptions seed;
    seed.type = type;
    seed.hasSeedLanguageSelector = vm.hasSeedLanguageSelector();
    seed.hasBlockchainHeightSelector = vm.hasBlockchainHeightSelector();
    seed.seedSettings = m_seedSettings;
    seed.restoredWallet = record;
    seed.isValidPolyseed = [model = m_viewModel.get()](const QString& phrase) {
        return model->polyseedCheck && model->polyseedCheck(phrase);
    };
    seed.languagePicker = m_languagePicker;
    seed.onHeightOrDateEntered = [this](bool entered) {
        if (isValidSeed())
            m_viewModel->isButtonEnabled.set(entered);
    };
    seed.onSeedChange = [this](const QString& phrase) {
        validateOnChange(m_viewModel->isPolyseed(phrase));
        showOffsetQuestion();
    };
    seed.onLanguageChange = [this](const QString& language) {
        validateOnChange(language.startsWith(QStringLiteral("POLYSEED_")));
    };
    m_seedForm = new WalletRestoreFromSeedForm(seed, m_views);
    m_views->addWidget(scrolled(m_seedForm, m_views));
    if (m_hasKeysTab) {
        WalletRestoreFromKeysFormOptions keys;
        keys.type = type;
        keys.hasRestoreFromPrivateKey = vm.hasRestoreFromPrivateKey();
        keys.onlyViewKeyRestore = vm.onlyViewKeyRestore();
        keys.hasBlockchainHeightSelector = vm.hasBlockchainHeightSelector();
        keys.restoredWallet = record;
        keys.onPrivateKeyEntered = [this](bool entered) { m_viewModel->isButtonEnabled.set(entered); };
        keys.onPrivateKeyChanged = [this, type](const QString& text) {
            if (type == WalletType::nano || type == WalletType::banano)
                m_viewModel->isButtonEnabled.set(text.size() == 64 || text.size() == 128);
        };
        keys.onViewKeyEntered = [this, type](bool entered) {
            if (m_viewModel->onlyViewKeyRestore() || type == WalletType::litecoin)
                m_viewModel->isButtonEnabled.set(entered);
        };
        m_keysForm = new WalletRestoreFromKeysForm(keys, m_views);
        m_views->addWidget(scrolled(m_keysForm, m_views));
    }
    const bool startOnKeys =
        m_hasKeysTab && reactive::untracked([&] { return vm.mode.get(); }) != WalletRestoreMode::seed;
    m_tabs->setCurrentIndex(startOnKeys ? 1 : 0);
    m_views->setCurrentIndex(startOnKeys ? 1 : 0);

    m_passphraseBox = new kit::StandardCheckbox(
        reactive::untracked([&] { return vm.hasPassphrase.get(); }),
        S::current().wallet_has_passphrase(),
        [this](bool value) { m_viewModel->hasPassphrase.set(value); }, {}, body);
    m_passphraseBox->setObjectName(QStringLiteral("wallet_restore_has_passphrase_checkbox_key"));
    column->addWidget(m_passphraseBox);
    m_offsetQuestion = new QLabel(
        QStringLiteral("Were these 25 words shown with a passphrase? Then they restore this wallet only with "
                       "that passphrase as their seed offset: tick \u201cThis wallet has a passphrase\u201d "
                       "and enter it."),
        body);
    m_offsetQuestion->setObjectName(QStringLiteral("wallet_restore_seed_offset_question"));
    m_offsetQuestion->setWordWrap(true);
    m_offsetQuestion->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    m_offsetQuestion->hide();
    column->addWidget(m_offsetQuestion);

    auto* advanced =
        new kit::PrimaryButton(S::current().advanced_settings(), kit::ColorRole::surfaceContainer,
                               kit::ColorRole::onSurface, body);
    advanced->setObjectName(QStringLiteral("wallet_restore_advanced_settings_button_key"));
    m_advancedButton = advanced;
    advanced->setAction([this] {
        const std::shared_ptr<WalletRestoreViewModel> model = m_viewModel;
        RouteMap arguments;
        arguments.insert(QStringLiteral("isFromRestore"), true);
        arguments.insert(QStringLiteral("type"), model->type());
        arguments.insert(QStringLiteral("useTestnet"),
                         reactive::untracked([&] { return model->useTestnet.get(); }));
        arguments.insert(QStringLiteral("toggleTestnet"),
                         std::function<void(std::optional<bool>)>(
                             [model](std::optional<bool> value) { model->toggleUseTestnet(value); }));
        arguments.insert(QStringLiteral("zcashNetwork"), model->zcashNetwork());
        arguments.insert(QStringLiteral("setZcashNetwork"),
                         std::function<void(int)>([model](int network) { model->setZcashNetwork(network); }));
        pushFrom(this, QStringLiteral("/advanced_privacy_settings"), arguments);
    });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(advanced, 400));

    m_button = new kit::LoadingPrimaryButton(S::current().restore(), kit::ColorRole::primary,
                                             kit::ColorRole::onPrimary, body);
    m_button->setObjectName(QStringLiteral("wallet_restore_seed_or_key_restore_button_key"));
    m_button->setAction([this] { onRestorePressed(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_button, 400));
    setDefaultButton(m_button);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_views->setCurrentIndex(index);
        m_viewModel->mode.set(index == 0 ? WalletRestoreMode::seed : WalletRestoreMode::keys);
    });
    m_reactions.push_back(reactive::autorun([this] {
        const WalletRestoreMode mode = m_viewModel->mode.get();
        const int wanted = mode == WalletRestoreMode::seed || !m_hasKeysTab ? 0 : 1;
        if (m_tabs->currentIndex() != wanted)
            m_tabs->setCurrentIndex(wanted);
        if (m_title)
            m_title->setText(mode == WalletRestoreMode::seed ? S::current().restore_title_from_seed()
                                                             : S::current().restore_title_from_keys());
    }));
    m_reactions.push_back(reactive::autorun([this] {
        m_passphraseBox->setVisible(m_viewModel->passphraseAvailable.get());
        showOffsetQuestion();
        m_passphraseBox->setValue(m_viewModel->hasPassphrase.get());
        m_button->setText(m_viewModel->hasPassphrase.get() ? S::current().add_passphrase()
                                                           : S::current().restore());
        m_button->setDisabledState(!m_viewModel->isButtonEnabled.get());
        m_button->setLoading(m_viewModel->state.get().kind == ExecutionState::Kind::isExecuting);
    }));
    m_reactions.push_back(reactive::reaction([this] { return m_viewModel->state.get(); },
                                             [this](const ExecutionState& state) {
                                                 if (state.kind == ExecutionState::Kind::failure)
                                                     showFailure(state.text);
                                             }));
    // A change of tab starts over: no button, no typed password, empty name and height fields.
    m_reactions.push_back(reactive::reaction([this] { return m_viewModel->mode.get(); },
                                             [this](WalletRestoreMode) {
                                                 reactive::runInAction([&] {
                                                     m_viewModel->isButtonEnabled.set(false);
                                                     m_viewModel->walletPassword.set(std::nullopt);
                                                     m_viewModel->repeatedWalletPassword.set(std::nullopt);
                                                 });
                                                 m_seedForm->resetFields();
                                                 if (m_keysForm)
                                                     m_keysForm->resetFields();
                                             }));
    return body;
}

void WalletRestorePage::pushToNextWidget() {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void WalletRestorePage::popWidget() {
    m_seedSettings->setPassphrase(std::nullopt);
}

bool WalletRestorePage::isValidSeed() const {
    const QString phrase = m_seedForm->seedWidget()->text();
    std::optional<QString> heightText;
    if (m_seedForm->showsHeight())
        heightText = m_seedForm->heightWidget()->heightField()->text();
    return isAcceptedRestorePhrase(phrase, m_viewModel->type(), m_viewModel->isPolyseed(phrase),
                                   m_seedForm->seedWidget()->words(), heightText);
}

void WalletRestorePage::validateOnChange(bool isPolyseedFlag) {
    if (isPolyseedFlag || !m_viewModel->hasBlockchainHeightSelector()) {
        m_viewModel->isButtonEnabled.set(isValidSeed());
        return;
    }
    BlockchainHeightWidget* height = m_seedForm->heightWidget();
    if (height && !height->heightField()->text().isEmpty())
        m_viewModel->isButtonEnabled.set(isValidSeed());
}

void WalletRestorePage::showOffsetQuestion() {
    // The 25 words a Monero wallet with a passphrase shows carry it as their seed offset; nothing in the
    // words tells, so the user is asked.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const bool twentyFive = m_viewModel->type() == WalletType::monero &&
                            m_viewModel->passphraseAvailable.get() &&
                            m_seedForm->seedWidget()->text().split(blanks, Qt::SkipEmptyParts).size() == 25;
    m_offsetQuestion->setVisible(twentyFive);
}

RestoreCredentialMap WalletRestorePage::credentials() const {
    const WalletRestoreViewModel& vm = *m_viewModel;
    RestoreCredentialMap map;
    const WalletRestoreMode mode = reactive::untracked([&] { return vm.mode.get(); });
    if (mode == WalletRestoreMode::seed) {
        map.insert(QStringLiteral("seed"), m_seedForm->seedWidget()->text());
        if (vm.hasBlockchainHeightSelector())
            map.insert(QStringLiteral("height"),
                       m_seedForm->showsHeight() ? m_seedForm->heightWidget()->height() : -1);
        map.insert(QStringLiteral("passphrase"),
                   reactive::untracked([&] { return m_seedSettings->passphrase.get(); }));
        map.insert(QStringLiteral("name"), m_seedForm->nameField()->text());
    } else if (m_keysForm) {
        const WalletRestoreFromKeysForm& keys = *m_keysForm;
        map.insert(QStringLiteral("name"), keys.nameField()->text());
        const auto put = [&map](const char* key, const kit::BaseTextFormField* field) {
            if (field)
                map.insert(QString::fromLatin1(key), field->text());
        };
        if (vm.hasRestoreFromPrivateKey()) {
            put("private_key", keys.privateKeyField());
            if (vm.hasBlockchainHeightSelector() && keys.heightWidget())
                map.insert(QStringLiteral("height"), keys.heightWidget()->height());
        } else {
            put("viewKey", keys.viewKeyField());
            if (!vm.onlyViewKeyRestore()) {
                put("address", keys.addressField());
                put("spendKey", keys.spendKeyField());
                put("scanSecret", keys.scanSecretField());
                put("spendPubkey", keys.spendPubkeyField());
                if (keys.heightWidget())
                    map.insert(QStringLiteral("height"), keys.heightWidget()->height());
            }
        }
    }
    map.insert(QStringLiteral("derivationInfo"), m_derivationInfo);
    map.insert(QStringLiteral("walletType"), vm.type());
    return map;
}

void WalletRestorePage::onRestorePressed() {
    if (m_busy)
        return;
    if (reactive::untracked([&] { return m_viewModel->hasPassphrase.get(); })) {
        // Never restore without the passphrase the user said the wallet has.
        if (!m_passphraseSheet)
            return;
        const QPointer<WalletRestorePage> self(this);
        m_passphraseSheet(this, [self](const QString& passphrase) {
            if (!self)
                return;
            self->m_seedSettings->setPassphrase(passphrase);
            ExceptionHandler::runGuarded(self->confirmForm());
        });
        return;
    }
    ExceptionHandler::runGuarded(confirmForm());
}

std::optional<DerivationInfo>
WalletRestorePage::pickDerivation(const QList<DerivationInfo>& candidates,
                                  const std::optional<DerivationInfo>& commonDefault, bool& needsChoice) {
    needsChoice = false;
    int used = 0;
    int lastUsed = -1;
    QStringList paths;
    for (int i = 0; i < candidates.size(); ++i) {
        if (candidates[i].transactionsCount <= 0)
            continue;
        ++used;
        lastUsed = i;
        if (candidates[i].derivationPath && !candidates[i].derivationPath->isEmpty())
            paths.append(*candidates[i].derivationPath);
    }
    bool allStandard = !paths.isEmpty();
    for (const QString& path : paths)
        allStandard = allStandard && standardAccountPaths().contains(path);
    if (used >= 2 && !allStandard) {
        needsChoice = true;
        return std::nullopt;
    }
    if (used == 1)
        return candidates[lastUsed];
    if (candidates.size() == 1)
        return candidates.first();
    return commonDefault;
}

QCoro::Task<> WalletRestorePage::confirmForm() {
    if (m_busy)
        co_return;
    m_busy = true;
    pushToNextWidget();
    const QPointer<WalletRestorePage> self(this);
    const std::shared_ptr<WalletRestoreViewModel> vm = m_viewModel;
    const std::shared_ptr<SeedSettingsViewModel> seedSettings = m_seedSettings;
    const auto finish = [&self] {
        if (self)
            self->m_busy = false;
    };

    const WalletRestoreMode mode = reactive::untracked([&] { return vm->mode.get(); });
    QString name;
    if (mode == WalletRestoreMode::seed) {
        if (!m_seedForm->validate()) {
            finish();
            co_return;
        }
        name = m_seedForm->nameField()->text();
    } else if (mode == WalletRestoreMode::keys && m_keysForm) {
        if (!m_keysForm->validate()) {
            finish();
            co_return;
        }
        name = m_keysForm->nameField()->text();
    } else {
        // A scanned code of transaction ids has no form here to restore from.
        vm->state.set(ExecutionState::failure(QStringLiteral("This restore code cannot be restored here")));
        finish();
        co_return;
    }
    bool taken = false;
    try {
        taken = vm->nameExists(name);
    } catch (...) {
        finish();
        throw;
    }
    if (taken) {
        showNameTaken();
        finish();
        co_return;
    }
    vm->state.set(ExecutionState{ExecutionState::Kind::isExecuting, {}});

    QList<DerivationInfo> candidates;
    try {
        const RestoreCredentialMap probe = credentials();
        candidates = co_await vm->getDerivationInfo(probe);
    } catch (const std::exception& e) {
        vm->state.set(ExecutionState::failure(QString::fromUtf8(e.what())));
        finish();
        co_return;
    }
    if (!self)
        co_return;
    bool needsChoice = false;
    std::optional<DerivationInfo> pick =
        pickDerivation(candidates, vm->getCommonRestoreDerivation(), needsChoice);
    if (needsChoice) {
        Navigator* navigator = navigatorOf(this);
        std::any chosen;
        if (navigator) {
            const QString route = QStringLiteral("/restore_wallet_choose_derivation");
            chosen = co_await pushForResult(navigator, route, std::any(candidates));
        }
        if (!self)
            co_return;
        pick = route_args::optional<DerivationInfo>(chosen);
        if (!pick) {
            // Leaving the choice without one ends the restore quietly: nothing is made.
            vm->state.set(ExecutionState::initialState());
            finish();
            co_return;
        }
    }
    m_derivationInfo = pick;
    // The sequence names the wallet's record and files by the view model's name before it reads the
    // inputs: it must be the typed one, or the wallet would be stored under a generated name.
    reactive::runInAction([&] { vm->name.set(name); });
    const RestoreCredentialMap inputs = credentials();
    co_await vm->create(inputs);
    seedSettings->setPassphrase(std::nullopt);
    finish();
}

void WalletRestorePage::showFailure(const QString& text) {
    const QPointer<WalletRestorePage> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            // The failure's own text stays as it came.
            showOkAlert(
                self, [text] { return kit::AlertTexts{S::current().new_wallet(), text}; },
                QStringLiteral("wallet_restore_failure"));
    });
}

void WalletRestorePage::showNameTaken() {
    showOkAlert(
        this, [] { return kit::AlertTexts{QString(), S::current().wallet_name_exists()}; },
        QStringLiteral("wallet_restore_name_exists"));
}

} // namespace qv
