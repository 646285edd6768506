#pragma once
// WalletConnect's sheet queue over the application's one queue of sheets: each plain description becomes
// its sheet when its turn comes, and the sheet's answer goes back to whoever asked.

#include "ui/classic/kit/web_image.h"
#include "web3/wallet_connect/bottom_sheet_service.h"

#include <functional>
#include <memory>

namespace qv {
class AppStore;
class WalletConnectKeyService;
} // namespace qv

namespace qv::newui {

class BottomSheetService;

class BottomSheetServiceImpl final : public qv::BottomSheetService {
public:
    // `images` gives the loader of the dapps' icons when a sheet is built (the window's loader is
    // registered after this service); without one the WalletConnect icon shows in their place.
    BottomSheetServiceImpl(std::shared_ptr<newui::BottomSheetService> queue,
                           std::shared_ptr<WalletConnectKeyService> keyService,
                           std::shared_ptr<AppStore> appStore,
                           std::function<kit::WebImageLoaderPtr()> images = {});

    QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet sheet, int closeAfter = 0,
                                                bool isModalDismissible = false) override;
    void showNext() override;

private:
    std::shared_ptr<newui::BottomSheetService> m_queue;
    std::shared_ptr<WalletConnectKeyService> m_keyService;
    std::shared_ptr<AppStore> m_appStore;
    std::function<kit::WebImageLoaderPtr()> m_images;
};

} // namespace qv::newui
