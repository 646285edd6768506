// Every image a page names is shipped: a missing one shows the error placeholder in its place, or, drawn
// straight from its file, nothing at all.
#include "page_images.h"

#include "buy/payment_type.h"
#include "exchange/exchange_provider_description.h"
#include "ui/new/bridge/bridge_flow_pages.h"
#include "ui/new/bridge/bridge_parts.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/usdt0/usdt0_config.h"
#include "wallets/zcash/zcash_receive_page_option.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <iterator>

namespace qv {
namespace {

TEST(PageImages, EveryImageAPageNamesIsShippedAsAResource) {
    // The list is read from the pages' code; a handful would mean it was not.
    EXPECT_GT(std::size(kPageImages), 150u);
    for (const char* path : kPageImages)
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + QLatin1String(path))) << path;
}

// The pictures that pages take from tables, whose paths are put together at run time: the address-type
// picker's icons of every coin that offers one, the trade providers' logos, the payment methods' icons and
// the bridge's pictures of every chain it bridges between, named as its pages name them (by the chain's
// name and by its wallet type's).
TEST(PageImages, ThePicturesOfTheTablesPagesShowAreShipped) {
    QStringList paths;
    for (const ReceivePageOption& option : BitcoinReceivePageOption::all())
        paths << option.iconPath;
    for (const bool ironwood : {false, true})
        for (const auto& option : zcashwallet::ZcashReceivePageOption::allOptionsFor(ironwood))
            paths << option.iconPath;
    for (const ExchangeProviderDescription* provider : ExchangeProviderDescription::all17())
        if (!provider->image().isEmpty())
            paths << provider->image();
    for (int type = 0; type <= int(PaymentType::unknown); ++type)
        for (const auto& icon : {paymentTypeIconPath(PaymentType(type)), paymentTypeLightIconPath(PaymentType(type))})
            if (icon)
                paths << *icon;
    const evmchain::EvmChainRegistry& chains = evmchain::EvmChainRegistry::instance();
    for (const int chainId : evmchain::USDT0Config::chainIds()) {
        const evmchain::ChainConfig* chain = chains.getChainConfig(chainId);
        ASSERT_NE(chain, nullptr) << chainId;
        QStringList names{chain->displayName};
        if (const std::optional<WalletType> type = chains.getWalletTypeByChainId(chainId))
            names << newui::walletTypeName(*type);
        for (const QString& name : names)
            paths << newui::bridgeChainIconPath(name) << newui::bridgeChainBadgePath(name);
    }
    paths.removeDuplicates();
    EXPECT_GT(paths.size(), 20);
    for (const QString& path : paths)
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + path)) << path.toStdString();
}

} // namespace
} // namespace qv
