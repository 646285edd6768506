#include "ui/classic/new_wallet/advanced_privacy_settings_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/new_wallet/passphrase_fields.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/classic/settings/node_form.h"
#include "ui/classic/settings/settings_cells.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

using kit::ColorRole;

namespace {

// A fiat or swap API mode as the text table names it.
template <class Mode> QString apiModeText(const Mode& mode) {
    if (&mode == &Mode::enabled())
        return S::current().enabled();
    if (&mode == &Mode::torOnly())
        return S::current().tor_only();
    return S::current().disabled();
}

} // namespace

QString testnetElectrumHost() {
    return QStringLiteral(QV_TESTNET_ELECTRUM_HOST);
}

AdvancedPrivacySettingsPage::AdvancedPrivacySettingsPage(
    std::shared_ptr<AdvancedPrivacySettingsViewModel> privacySettings,
    std::shared_ptr<NodeCreateOrEditViewModel> nodeViewModel,
    std::shared_ptr<SeedSettingsViewModel> seedSettings, AdvancedPrivacySettingsArguments arguments,
    QWidget* parent)
    : kit::BasePage(parent), m_privacy(std::move(privacySettings)), m_node(std::move(nodeViewModel)),
      m_seeds(std::move(seedSettings)), m_arguments(std::move(arguments)) {
    setObjectName(QStringLiteral("advanced_privacy_settings_page"));
}

AdvancedPrivacySettingsPage::~AdvancedPrivacySettingsPage() {
    m_autoruns.clear();
}

QWidget* AdvancedPrivacySettingsPage::body() {
    AdvancedPrivacySettingsViewModel* privacy = m_privacy.get();
    SeedSettingsViewModel* seeds = m_seeds.get();
    const WalletType type = privacy->walletType;
    const bool restoring = m_arguments.isFromRestore;
    const bool child = m_arguments.isChildWallet;
    m_testnet = m_arguments.useTestnet;
    // A wallet joining a group shares a BIP-39 phrase.
    if (child && type == WalletType::bitcoin)
        seeds->setBitcoinSeedType(&BitcoinSeedType::bip39());
    if (child && type == WalletType::nano)
        seeds->setNanoSeedType(&NanoSeedType::bip39());

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("advanced_privacy_settings_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Rows (inset 12 of their own) and fields (inset 12 here) start their text 24 from the edge, and
    // the switches keep clear of the scroll bar.
    column->setContentsMargins(12, 0, 12, 24);
    column->setSpacing(0);
    const QMargins cellPadding(12, 16, 12, 16);

    auto* fiat = new SettingsChoicesCell(
        ChoicesListItem<const FiatApiMode*>(
            S::current().fiat_api(), privacy->fiatApiMode.get(), FiatApiMode::all(),
            [privacy](const FiatApiMode* const& mode) { privacy->setFiatApiMode(mode); }),
        cellPadding);
    fiat->setObjectName(QStringLiteral("advanced_privacy_settings_fiat_api_key"));
    column->addWidget(fiat);
    m_autoruns.push_back(reactive::autorun([fiat, privacy] {
        fiat->setItem(ChoicesListItem<const FiatApiMode*>(
            S::current().fiat_api(), privacy->fiatApiMode.get(), FiatApiMode::all(),
            [privacy](const FiatApiMode* const& mode) { privacy->setFiatApiMode(mode); },
            [](const FiatApiMode* const& mode) { return apiModeText(*mode); }));
    }));

    auto* swap = new SettingsChoicesCell(
        ChoicesListItem<const ExchangeApiMode*>(S::current().swap(), privacy->exchangeStatus.get(),
                                                ExchangeApiMode::all(), {}),
        cellPadding);
    swap->setObjectName(QStringLiteral("advanced_privacy_settings_swap_key"));
    column->addWidget(swap);
    m_autoruns.push_back(reactive::autorun([swap, privacy] {
        swap->setItem(ChoicesListItem<const ExchangeApiMode*>(
            S::current().swap(), privacy->exchangeStatus.get(), ExchangeApiMode::all(),
            [privacy](const ExchangeApiMode* const& mode) { privacy->setExchangeApiMode(mode); },
            [](const ExchangeApiMode* const& mode) { return apiModeText(*mode); }));
    }));

    if (privacy->isMoneroSeedTypeOptionsEnabled() && !child) {
        auto* cell = new SettingsChoicesCell(cellPadding);
        cell->setObjectName(QStringLiteral("advanced_privacy_settings_monero_seed_type_key"));
        column->addWidget(cell);
        m_autoruns.push_back(reactive::autorun([cell, seeds] {
            cell->setItem(ChoicesListItem<const MoneroSeedType*>(
                S::current().seedtype(), seeds->moneroSeedType.get(),
                {&MoneroSeedType::legacy(), &MoneroSeedType::polyseed(), &MoneroSeedType::bip39()},
                [seeds](const MoneroSeedType* const& t) { seeds->setMoneroSeedType(t); },
                [](const MoneroSeedType* const& t) { return t->shortTitle().value_or(t->title()); }));
        }));
    }
    if (privacy->isBitcoinSeedTypeOptionsEnabled()) {
        auto* cell = new SettingsChoicesCell(cellPadding);
        cell->setObjectName(QStringLiteral("advanced_privacy_settings_bitcoin_seed_type_key"));
        column->addWidget(cell);
        m_autoruns.push_back(reactive::autorun([this, cell, seeds] {
            cell->setItem(ChoicesListItem<const BitcoinSeedType*>(
                S::current().seedtype(), seeds->bitcoinSeedType.get(), BitcoinSeedType::all(),
                [this](const BitcoinSeedType* const& t) { chooseBitcoinSeedType(t); }));
        }));
    }
    if (privacy->isNanoSeedTypeOptionsEnabled()) {
        auto* cell = new SettingsChoicesCell(cellPadding);
        cell->setObjectName(QStringLiteral("advanced_privacy_settings_nano_seed_type_key"));
        column->addWidget(cell);
        m_autoruns.push_back(reactive::autorun([this, cell, seeds] {
            cell->setItem(ChoicesListItem<const NanoSeedType*>(
                S::current().seedtype(), seeds->nanoSeedType.get(), NanoSeedType::all(),
                [this](const NanoSeedType* const& t) { chooseNanoSeedType(t); }));
        }));
    }
    if (!restoring) {
        auto* length = new SettingsPickerCell<SeedPhraseLength>(
            S::current().seed_phrase_length(),
            {SeedPhraseLength::twelveWords, SeedPhraseLength::twentyFourWords},
            privacy->seedPhraseLength.get(),
            [privacy](const SeedPhraseLength& l) { privacy->setSeedPhraseLength(l); },
            [](const SeedPhraseLength& l) { return seedPhraseLengthText(l); });
        length->setObjectName(QStringLiteral("advanced_privacy_settings_seed_phrase_length_key"));
        column->addWidget(length);
        m_autoruns.push_back(reactive::autorun([length, privacy] {
            length->setVisible(privacy->hasSeedPhraseLengthOption.get());
            length->setSelectedItem(privacy->seedPhraseLength.get());
        }));
        if (privacy->hasPassphraseOption()) {
            m_passphrase =
                new PassphraseFields(S::current().passphrase(),
                                     QStringLiteral("advanced_privacy_settings_passphrase_key"),
                                     QStringLiteral("advanced_privacy_settings_confirm_passphrase_key"));
            m_passphrase->setContentsMargins(12, 8, 12, 8);
            m_passphrase->setText(
                reactive::untracked([&] { return seeds->passphrase.get(); }).value_or(QString()));
            column->addWidget(m_passphrase);
        }
    }

    auto* bulletin = new SettingsSwitcherCell(
        S::current().disable_bulletin(), privacy->disableBulletin.get(),
        [privacy](QWidget*, bool v) { privacy->setDisableBulletin(v); });
    bulletin->setObjectName(QStringLiteral("advanced_privacy_settings_disable_bulletin_key"));
    column->addWidget(bulletin);
    m_autoruns.push_back(
        reactive::autorun([bulletin, privacy] { bulletin->setValue(privacy->disableBulletin.get()); }));
    if (privacy->canUseBlinkProtection()) {
        auto* blink = new SettingsSwitcherCell(
            S::current().use_blink_protection(), privacy->useBlinkProtection.get(),
            [privacy](QWidget*, bool v) { privacy->setUseBlinkProtection(v); });
        blink->setObjectName(QStringLiteral("advanced_privacy_settings_blink_protection_key"));
        column->addWidget(blink);
        m_autoruns.push_back(
            reactive::autorun([blink, privacy] { blink->setValue(privacy->useBlinkProtection.get()); }));
    }
    auto* customNode =
        new SettingsSwitcherCell(S::current().add_custom_node(), privacy->addCustomNode.get(),
                                 [privacy](QWidget*, bool) { privacy->toggleAddCustomNode(); });
    customNode->setObjectName(QStringLiteral("advanced_privacy_settings_add_custom_node_key"));
    column->addWidget(customNode);
    // A node's settings may come from a code another installation shows, read with the camera.
    auto* scanNode = new kit::PrimaryButton(QStringLiteral("Scan node QR code"), ColorRole::surfaceContainer,
                                            ColorRole::onSurface, content);
    scanNode->setObjectName(QStringLiteral("advanced_privacy_settings_scan_node_key"));
    scanNode->setAccessibleName(S::current().scan());
    scanNode->setAction([this] { ExceptionHandler::runGuarded(scanNodeCode()); });
    auto* scanRow = new QWidget(content);
    auto* scanLayout = new QHBoxLayout(scanRow);
    scanLayout->setContentsMargins(12, 0, 12, 8);
    scanLayout->addWidget(kit::ResponsiveLayoutUtil::centredRow(scanNode, 400));
    column->addWidget(scanRow);
    m_autoruns.push_back(reactive::reaction([node = m_node.get()] { return node->connectionState.get(); },
                                            [this](const ExecutionState& state) {
                                                if (state.kind == ExecutionState::Kind::failure)
                                                    showAlert(this, S::current().error(), state.text);
                                            }));
    m_nodeForm = new NodeForm(m_node, content);
    m_nodeForm->setContentsMargins(12, 0, 12, 0);
    column->addWidget(m_nodeForm);
    m_autoruns.push_back(reactive::autorun([this, customNode, privacy, scroll, scanRow] {
        const bool on = privacy->addCustomNode.get();
        const bool opened = on && !m_nodeForm->isVisibleTo(m_nodeForm->parentWidget());
        customNode->setValue(on);
        m_nodeForm->setVisible(on);
        scanRow->setVisible(on && hasScanPage());
        // The form opens below the switch, often below the window's edge: once laid out, it is scrolled
        // into view.
        if (opened)
            QTimer::singleShot(0, scroll, [scroll, form = QPointer<NodeForm>(m_nodeForm)] {
                if (form)
                    scroll->ensureWidgetVisible(form, 0, 0);
            });
    }));

    if (type == WalletType::bitcoin || type == WalletType::decred) {
        m_testnetCell = new SettingsSwitcherCell(S::current().use_testnet(), m_testnet.value_or(false),
                                                 [this](QWidget*, bool) {
                                                     const bool next = !m_testnet.value_or(false);
                                                     m_testnet = next;
                                                     m_testnetCell->setValue(next);
                                                     if (m_arguments.toggleTestnet)
                                                         m_arguments.toggleTestnet(next);
                                                 });
        m_testnetCell->setObjectName(QStringLiteral("advanced_privacy_settings_use_testnet_key"));
        column->addWidget(m_testnetCell);
    }
    column->addStretch(1);

    auto* note =
        new QLabel(S::current().settings_can_be_changed_later(), content);
    note->setObjectName(QStringLiteral("advanced_privacy_settings_note"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    auto* noteRow = new QHBoxLayout;
    noteRow->addStretch(1);
    noteRow->addWidget(note, 8);
    noteRow->addStretch(1);
    column->addSpacing(16);
    column->addLayout(noteRow);
    column->addSpacing(16);
    auto* proceed =
        new kit::PrimaryButton(S::current().continue_text(), ColorRole::primary, ColorRole::onPrimary, content);
    proceed->setObjectName(QStringLiteral("advanced_privacy_settings_continue_button_key"));
    proceed->setAction([this] { onContinue(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(12, 0, 12, 0);
    buttonRow->addStretch(0);
    buttonRow->addWidget(proceed, 1);
    buttonRow->addStretch(0);
    column->addLayout(buttonRow);
    scroll->setWidget(content);
    m_setTexts = [=, this, blink = QPointer<SettingsSwitcherCell>(
                               content->findChild<SettingsSwitcherCell*>(
                                   QStringLiteral("advanced_privacy_settings_blink_protection_key")))] {
        bulletin->setTitle(S::current().disable_bulletin());
        if (blink)
            blink->setTitle(S::current().use_blink_protection());
        customNode->setTitle(S::current().add_custom_node());
        if (auto* length = content->findChild<kit::StandardListRow*>(
                QStringLiteral("advanced_privacy_settings_seed_phrase_length_key")))
            length->setTitle(S::current().seed_phrase_length());
        scanNode->setAccessibleName(S::current().scan());
        if (m_testnetCell)
            m_testnetCell->setTitle(S::current().use_testnet());
        note->setText(S::current().settings_can_be_changed_later());
        proceed->setText(S::current().continue_text());
        if (m_passphrase) {
            m_passphrase->first()->lineEdit()->setPlaceholderText(S::current().passphrase());
            m_passphrase->second()->lineEdit()->setPlaceholderText(S::current().confirm_passphrase());
        }
    };
    return scroll;
}

void AdvancedPrivacySettingsPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_setTexts)
        m_setTexts();
}

QCoro::Task<> AdvancedPrivacySettingsPage::scanNodeCode() {
    const std::shared_ptr<NodeCreateOrEditViewModel> node = m_node;
    NodeQrScanner scanner;
    // Linux asks no camera permission: the camera is there or the scanner says it is not.
    scanner.checkPermission = []() -> QCoro::Task<bool> { co_return true; };
    scanner.scan = [navigator =
                        QPointer<Navigator>(navigatorOf(this))]() -> QCoro::Task<std::optional<QString>> {
        if (!navigator)
            co_return std::nullopt;
        co_return co_await presentQRScanner(*navigator);
    };
    co_await node->scanQRCodeForNewNode(std::move(scanner));
}

void AdvancedPrivacySettingsPage::showSeedTypeAlert() {
    showAlert(
        this, S::current().seedtype_alert_title(),
        S::current().seedtype_alert_content(),
        {}, QStringLiteral("advanced_privacy_settings_seed_type_alert_button_key"));
}

void AdvancedPrivacySettingsPage::chooseBitcoinSeedType(const BitcoinSeedType* type) {
    if (m_arguments.isChildWallet && type != &BitcoinSeedType::bip39()) {
        showSeedTypeAlert();
        return;
    }
    m_seeds->setBitcoinSeedType(type);
}

void AdvancedPrivacySettingsPage::chooseNanoSeedType(const NanoSeedType* type) {
    if (m_arguments.isChildWallet && type != &NanoSeedType::bip39()) {
        showSeedTypeAlert();
        return;
    }
    m_seeds->setNanoSeedType(type);
}

void AdvancedPrivacySettingsPage::onContinue() {
    if (m_continuing)
        return;
    ExceptionHandler::runGuarded(runContinue());
}

QCoro::Task<> AdvancedPrivacySettingsPage::runContinue() {
    m_continuing = true;
    const QPointer<AdvancedPrivacySettingsPage> self(this);
    const std::shared_ptr<NodeCreateOrEditViewModel> node = m_node;
    struct Clear {
        QPointer<AdvancedPrivacySettingsPage> page;
        ~Clear() {
            if (page)
                page->m_continuing = false;
        }
    } clear{self};
    if (reactive::untracked([&] { return m_privacy->addCustomNode.get(); })) {
        if (m_nodeForm->isVisible() && !m_nodeForm->validate())
            co_return;
        co_await node->save();
        if (const std::shared_ptr<Node> saved = reactive::untracked([&] { return node->editingNode.get(); }))
            node->setAsCurrent(*saved);
    }
    if (!self)
        co_return;
    if (m_testnet.value_or(false) && m_privacy->walletType == WalletType::bitcoin) {
        // A record of its own: writing into the custom node just saved would turn it into the testnet
        // server, which is also the current node by now.
        reactive::runInAction([&] { node->editingNode.set(nullptr); });
        node->setAddress(testnetElectrumHost());
        node->setPort(QStringLiteral("50002"));
        co_await node->save();
    }
    if (!self)
        co_return;
    if (m_passphrase && !m_passphrase->validate())
        co_return;
    m_seeds->setPassphrase(m_passphrase ? m_passphrase->text() : QString());
    popPageOf(this);
}

} // namespace qv
