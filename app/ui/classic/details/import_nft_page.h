#pragma once
// Adds one NFT to the current wallet's list by hand: a contract address and a token id on an EVM wallet,
// a mint address on a Solana wallet. The view model looks it up and reports a failure itself; the page
// closes after every attempt.

#include "assets/nft_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace qv {

namespace kit {
class AddressTextField;
class LoadingPrimaryButton;
} // namespace kit

class ImportNFTPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kRoute = "/import_nft_page";
    static constexpr const char* kAddressFieldName = "import_nft_address_field";
    static constexpr const char* kTokenIdFieldName = "import_nft_token_id_field";
    static constexpr const char* kImportButtonName = "import_nft_import_button";

    explicit ImportNFTPage(std::shared_ptr<NFTViewModel> viewModel, QWidget* parent = nullptr);

    kit::AddressTextField* tokenAddressField() const { return m_tokenAddress; }
    // None on a Solana wallet.
    kit::AddressTextField* tokenIdField() const { return m_tokenId; }

protected:
    QString title() const override;
    void retranslate() override;
    QWidget* body() override;

private:
    static QCoro::Task<> importNFT(QPointer<ImportNFTPage> page, std::shared_ptr<NFTViewModel> viewModel,
                                   QString address, QString tokenId);

    std::shared_ptr<NFTViewModel> m_viewModel;
    kit::AddressTextField* m_tokenAddress = nullptr;
    kit::AddressTextField* m_tokenId = nullptr;
    kit::LoadingPrimaryButton* m_button = nullptr;
    reactive::Disposer m_autorun;
};

} // namespace qv
