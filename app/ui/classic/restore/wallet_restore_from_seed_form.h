#pragma once
// The recovery-phrase tab of the restore page: the new wallet's name, the phrase editor and, by type,
// the Monero seed type, the phrase language and the restore height. It reports changes to the page,
// which decides about the restore button and reads the fields when it restores.

#include "core/wallet_type.h"
#include "lifecycle/restored_wallet.h"
#include "settings/seed_settings_view_model.h"

#include <qvreactive/reactive.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;

namespace qv {

namespace kit {
class BaseTextFormField;
}
class BlockchainHeightWidget;
class SeedWidget;

struct WalletRestoreFromSeedFormOptions {
    WalletType type = WalletType::none;
    bool hasSeedLanguageSelector = false;
    bool hasBlockchainHeightSelector = false;
    std::shared_ptr<SeedSettingsViewModel> seedSettings;
    std::optional<RestoredWallet> restoredWallet = std::nullopt;
    // A full Polyseed check of a phrase; none: no phrase counts as one.
    std::function<bool(const QString&)> isValidPolyseed = {};
    std::function<void(bool)> onHeightOrDateEntered = {};
    std::function<void(const QString&)> onSeedChange = {};
    std::function<void(const QString&)> onLanguageChange = {};
    // Opens the phrase-language picker over the context for the current language and seed type and
    // hands the choice on; none: the language row opens nothing.
    std::function<void(QWidget* context, const QString& current, const MoneroSeedType* seedType,
                       std::function<void(const QString&)> onChosen)>
        languagePicker = {};
};

class WalletRestoreFromSeedForm : public QWidget {
    Q_OBJECT
public:
    explicit WalletRestoreFromSeedForm(WalletRestoreFromSeedFormOptions options, QWidget* parent = nullptr);
    ~WalletRestoreFromSeedForm() override;

    kit::BaseTextFormField* nameField() const { return m_name; }
    SeedWidget* seedWidget() const { return m_seed; }
    // None for types without a seed type or language choice.
    kit::BaseTextFormField* seedTypeField() const { return m_seedType; }
    kit::BaseTextFormField* languageField() const { return m_languageField; }
    // None for types without a restore height; hidden while the Monero seed type is Polyseed.
    BlockchainHeightWidget* heightWidget() const { return m_height; }
    bool showsHeight() const;
    const QString& language() const { return m_language; }

    // "Polyseed" for Monero and Wownero when the seed settings say so; "BIP39" for Monero.
    bool isPolyseed() const;
    bool isBip39() const;

    // Runs the name's validator; true when the name is acceptable.
    bool validate();
    // Empties the height, date and name fields (a tab change).
    void resetFields();

    // The label of a phrase language: without "POLYSEED_", then " (Recovery phrase language)".
    static QString languageLabel(const QString& language);
    // The Polyseed languages by their English names, in the order they are tried.
    static const QStringList& polyseedLanguages();

    // What the seed type row's list offers for this type.
    QList<const MoneroSeedType*> seedTypeChoices() const;
    void openSeedTypePicker();
    void openLanguagePicker();
    void changeSeedType(const MoneroSeedType* seedType);
    void changeLanguage(const QString& language, bool isPolyseedFlag = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onSeedChange(const QString& phrase);
    std::optional<QString> polyseedLanguageOf(const QStringList& words);

    WalletRestoreFromSeedFormOptions m_options;
    kit::BaseTextFormField* m_name = nullptr;
    SeedWidget* m_seed = nullptr;
    kit::BaseTextFormField* m_seedType = nullptr;
    kit::BaseTextFormField* m_languageField = nullptr;
    BlockchainHeightWidget* m_height = nullptr;
    QString m_language = QStringLiteral("English");
    QHash<QString, QSet<QString>> m_polyseedWords;
    reactive::Disposer m_moneroSeedTypeReaction;
    reactive::Disposer m_heightShownAutorun;
};

// The name row shared by both restore forms: the field and a button that proposes a random name.
QWidget* restoreNameRow(kit::BaseTextFormField*& field, const QString& fieldKey, const QString& refreshKey,
                        QWidget* parent);

} // namespace qv
