#pragma once
// The NFT pages: "/nft_details_page" (argument: NFTDetailsPageArguments, result: whether the NFT was
// sent), "/import_nft_page" (argument: the listing's NFTViewModel) and "/nft_send_page" (argument:
// NFTSendPageArguments, result: whether it was sent); and the NFT listing that the home's
// assets-and-history section shows in its NFT tab, registered as the page part "NFTListingPage".

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule nftPagesModule();
std::vector<RouteEntry> nftRoutes();

} // namespace qv
