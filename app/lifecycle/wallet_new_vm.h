#pragma once
// The view model of the new-wallet screen, the wallet types this build creates and restores, and the
// validator of wallet names.

#include "forms/validators.h"
#include "lifecycle/wallet_creation_vm.h"
#include "proxies/offered_wallet_types.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct NewWalletArguments {
    WalletType type = WalletType::none;
    std::optional<QString> mnemonic; // the phrase of the group the new wallet joins
    bool isChildWallet = false;
};

// The options of a Monero wallet's seed (only when hasLanguageSelector): the phrase language and the
// raw Monero seed type (1 polyseed, 3 BIP-39, else legacy).
struct NewWalletSeedOptions {
    QString language;
    int moneroSeedType = 0;
};

// 1 to 33 Latin letters, digits, blanks, "-" and "_".
class WalletNameValidator : public TextValidator {
public:
    WalletNameValidator();
};

class WalletNewVM : public WalletCreationVM {
public:
    WalletNewVM(NewWalletArguments arguments, std::shared_ptr<AppStore> appStore,
                std::shared_ptr<WalletCreationService> creationService,
                std::shared_ptr<SeedSettingsViewModel> seedSettings);

    const NewWalletArguments& arguments() const { return m_arguments; }
    bool hasSeedType() const;
    bool hasLanguageSelector() const;
    bool showLanguageSelector() const;

protected:
    std::shared_ptr<WalletCredentials> getCredentials(const std::any& options) override;
    QCoro::Task<std::shared_ptr<WalletBase>> process(std::shared_ptr<WalletCredentials> credentials) override;
    // A wallet that joins a group takes the group's BIP-39 phrase, whatever seed type is chosen for new
    // phrases: with another derivation the engine would make a phrase of its own.
    bool createsBip39Phrase() const override;

private:
    NewWalletArguments m_arguments;
};

} // namespace qv
