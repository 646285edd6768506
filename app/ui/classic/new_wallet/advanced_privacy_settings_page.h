#pragma once
// The further options the user may open before creating or restoring a wallet: privacy modes of the
// price and swap services, the seed type and phrase length, an optional passphrase, a custom node, a few
// switches and, for Bitcoin, testnet. Choices go to the settings at once; the custom node and the
// passphrase are committed by Continue.

#include "l10n/texts.h"
#include "settings/advanced_privacy_settings_view_model.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/seed_settings_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace qv {

class NodeForm;
class PassphraseFields;
class SettingsSwitcherCell;

namespace kit {
class PrimaryButton;
}

struct AdvancedPrivacySettingsArguments {
    WalletType type = WalletType::none;
    bool isFromRestore = false;
    bool isChildWallet = false;
    bool useTestnet = false;
    std::function<void(std::optional<bool>)> toggleTestnet;
    int zcashNetwork = 0;
    std::function<void(int)> setZcashNetwork = [](int) {};
};

// The testnet Electrum server that the testnet switch stores (host of the build, port "50002").
QString testnetElectrumHost();

class AdvancedPrivacySettingsPage : public kit::BasePage {
    Q_OBJECT
public:
    AdvancedPrivacySettingsPage(std::shared_ptr<AdvancedPrivacySettingsViewModel> privacySettings,
                                std::shared_ptr<NodeCreateOrEditViewModel> nodeViewModel,
                                std::shared_ptr<SeedSettingsViewModel> seedSettings,
                                AdvancedPrivacySettingsArguments arguments, QWidget* parent = nullptr);
    ~AdvancedPrivacySettingsPage() override;

    // The Continue button.
    void onContinue();
    NodeForm* nodeForm() const { return m_nodeForm; }
    PassphraseFields* passphraseFields() const { return m_passphrase; }

protected:
    QString title() const override { return S::current().privacy_settings(); }
    QWidget* body() override;
    void retranslate() override;

private:
    QCoro::Task<> runContinue();
    // Fills the node form from a node's code read by the scanner.
    QCoro::Task<> scanNodeCode();
    void chooseBitcoinSeedType(const BitcoinSeedType* type);
    void chooseNanoSeedType(const NanoSeedType* type);
    void showSeedTypeAlert();

    std::shared_ptr<AdvancedPrivacySettingsViewModel> m_privacy;
    std::shared_ptr<NodeCreateOrEditViewModel> m_node;
    std::shared_ptr<SeedSettingsViewModel> m_seeds;
    AdvancedPrivacySettingsArguments m_arguments;
    std::optional<bool> m_testnet;
    bool m_continuing = false;
    PassphraseFields* m_passphrase = nullptr;
    NodeForm* m_nodeForm = nullptr;
    SettingsSwitcherCell* m_testnetCell = nullptr;
    // Sets the texts the rows do not read again themselves.
    std::function<void()> m_setTexts;
    std::vector<reactive::Disposer> m_autoruns;
};

} // namespace qv
