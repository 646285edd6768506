#include "ui/classic/restore/wallet_restore_from_keys_form.h"

#include "l10n/texts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/restore/blockchain_height_widget.h"
#include "ui/classic/restore/wallet_restore_from_seed_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

void WalletRestoreFromKeysForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        const std::pair<kit::BaseTextFormField*, QString> hints[] = {
            {m_name, S::current().wallet_list_wallet_name()},
            {m_address, S::current().address()},
            {m_viewKey, m_options.onlyViewKeyRestore ? S::current().view_key_public()
                                                     : S::current().restore_view_key_private()},
            {m_spendKey, S::current().restore_spend_key_private()},
            {m_privateKey, m_options.type == WalletType::nano || m_options.type == WalletType::banano
                               ? S::current().seed_hex_form()
                               : S::current().private_key()},
        };
        for (const auto& [field, hint] : hints)
            if (field)
                field->setHintText(hint);
    }
    QWidget::changeEvent(event);
}

WalletRestoreFromKeysForm::WalletRestoreFromKeysForm(WalletRestoreFromKeysFormOptions options,
                                                     QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("wallet_restore_from_keys_form"));
    const std::optional<RestoredWallet>& record = m_options.restoredWallet;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(
        restoreNameRow(m_name, QStringLiteral("wallet_restore_from_keys_wallet_name_textfield_key"),
                       QStringLiteral("wallet_restore_from_keys_wallet_name_refresh_button_key"), this));
    if (record && record->label)
        m_name->setText(*record->label);

    const auto field = [&](std::optional<QString> RestoredWallet::*member) {
        return record ? (*record).*member : std::nullopt;
    };
    const WalletType type = m_options.type;
    if (m_options.onlyViewKeyRestore) {
        m_viewKey = keyField(QStringLiteral("wallet_restore_from_keys_view_key_textfield_key"),
                             S::current().view_key_public(), true, field(&RestoredWallet::viewKey));
        column->addWidget(m_viewKey);
    } else if (m_options.hasRestoreFromPrivateKey) {
        const bool seedHex = type == WalletType::nano || type == WalletType::banano;
        kit::BaseTextFormFieldOptions key;
        key.key = QStringLiteral("wallet_restore_from_key_private_key_textfield_key");
        key.hintText = seedHex ? S::current().seed_hex_form() : S::current().private_key();
        key.keyboardType = kit::KeyboardType::visiblePassword;
        key.autocorrect = false;
        key.enableSuggestions = false;
        key.enableIMEPersonalizedLearning = false;
        auto* paste = new QPushButton;
        paste->setObjectName(QStringLiteral("wallet_restore_from_key_private_key_paste_button_key"));
        paste->setIcon(QIcon(QStringLiteral(":/assets/images/paste_ios.png")));
        paste->setToolTip(S::current().paste());
        paste->setFixedSize(34, 34);
        key.suffixIcon = paste;
        m_privateKey = new kit::BaseTextFormField(key, this);
        if (const auto initial = field(&RestoredWallet::privateKey))
            m_privateKey->setText(*initial);
        connect(paste, &QPushButton::clicked, this, [this] { pastePrivateKey(); });
        column->addWidget(m_privateKey);
        if (m_options.hasBlockchainHeightSelector)
            addHeight(this);
    } else {
        m_address = keyField(QStringLiteral("wallet_restore_from_keys_address_textfield_key"),
                             S::current().address(), true, field(&RestoredWallet::address));
        m_viewKey = keyField(QStringLiteral("wallet_restore_from_keys_view_key_textfield_key"),
                             S::current().restore_view_key_private(), false, field(&RestoredWallet::viewKey));
        m_spendKey = keyField(QStringLiteral("wallet_restore_from_keys_spend_key_textfield_key"),
                              S::current().restore_spend_key_private(), false, field(&RestoredWallet::spendKey));
        column->addWidget(m_address);
        column->addWidget(m_viewKey);
        column->addWidget(m_spendKey);
        if (type == WalletType::litecoin) {
            m_scanSecret = keyField(QStringLiteral("wallet_restore_from_keys_scan_secret_textfield_key"),
                                    QStringLiteral("Scan secret"), false, field(&RestoredWallet::scanSecret));
            column->addWidget(m_scanSecret);
        }
        m_spendPubkey =
            keyField(QStringLiteral("wallet_restore_from_keys_spend_pubkey_textfield_key"),
                     QStringLiteral("Spend public key"), false, field(&RestoredWallet::spendPubkey));
        column->addWidget(m_spendPubkey);
        if (m_options.hasBlockchainHeightSelector)
            addHeight(this);
    }
    column->addStretch();

    if (m_privateKey) {
        connect(m_privateKey, &kit::BaseTextFormField::textChanged, this, [this](const QString& text) {
            if (!text.isEmpty() && m_options.onPrivateKeyEntered)
                m_options.onPrivateKeyEntered(true);
            if (m_options.onPrivateKeyChanged)
                m_options.onPrivateKeyChanged(text);
        });
    }
    if (m_viewKey) {
        connect(m_viewKey, &kit::BaseTextFormField::textChanged, this, [this](const QString& text) {
            if (m_options.onViewKeyEntered)
                m_options.onViewKeyEntered(!text.isEmpty());
        });
    }
    // A scanned height goes in once the form stands, through the field, so that the page hears of it.
    if (record && record->height > 0 && m_height) {
        const int height = record->height;
        QTimer::singleShot(0, this,
                           [this, height] { m_height->heightField()->setText(QString::number(height)); });
    }
}

kit::BaseTextFormField* WalletRestoreFromKeysForm::keyField(const QString& key, const QString& hint,
                                                            bool multiLine,
                                                            const std::optional<QString>& initial) {
    kit::BaseTextFormFieldOptions options;
    options.key = key;
    options.hintText = hint;
    options.keyboardType = multiLine ? kit::KeyboardType::multiline : kit::KeyboardType::visiblePassword;
    options.maxLines = multiLine ? 3 : 1;
    options.autocorrect = false;
    options.enableSuggestions = false;
    options.enableIMEPersonalizedLearning = false;
    auto* field = new kit::BaseTextFormField(options, this);
    if (initial)
        field->setText(*initial);
    return field;
}

void WalletRestoreFromKeysForm::addHeight(QWidget* parent) {
    BlockchainHeightOptions height;
    height.hasDatePicker = m_options.type != WalletType::haven;
    height.walletType = m_options.type;
    height.onHeightChange = [](int) {};
    height.onHeightOrDateEntered = m_options.onPrivateKeyEntered;
    m_height = new BlockchainHeightWidget(height, parent);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_height);
}

void WalletRestoreFromKeysForm::pastePrivateKey() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (!text.isEmpty() && m_privateKey)
        m_privateKey->setText(text);
}

bool WalletRestoreFromKeysForm::validate() {
    return m_name->validate();
}

void WalletRestoreFromKeysForm::resetFields() {
    if (m_height)
        m_height->clear();
    m_name->setText(QString());
}

} // namespace qv
