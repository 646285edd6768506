#include "send/send_registrations.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core_services/hardware/animated_qr_page_opener.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/detail_links.h"
#include "send/account_editor_factory.h"
#include "send/address_resolver/address_resolver_service.h"
#include "send/address_resolver/lookup_providers.h"
#include "send/address_resolver/yat_service.h"
#include "send/coin_control/unspent_coins_details_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/contacts/contact_list_view_model.h"
#include "send/contacts/contact_view_model.h"
#include "send/fees_view_model.h"
#include "send/pay_routing/any_pay_service.h"
#include "send/pay_routing/token_lookup.h"
#include "send/pay_routing/wallet_switch_service.h"
#include "send/receive/receive_option_view_model.h"
#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"
#include "send/templates/send_template.h"
#include "send/view_model/nft_send_view_model.h"
#include "send/view_model/send_view_model.h"
#include "send/view_model/sign_view_model.h"

namespace qv {

namespace {

template <class A> void registerOnce(qvbox::BoxStore& store) {
    auto adapter = std::make_shared<const A>();
    if (!store.isAdapterRegistered(adapter->typeId()))
        store.registerAdapter(std::move(adapter));
}

} // namespace

std::shared_ptr<HardwareWalletViewModel> currentWalletDeviceViewModel(ServiceRegistry& registry) {
    if (!registry.isRegistered<AppStore>() || !registry.isRegistered<HardwareWalletViewModel>())
        return nullptr;
    const std::shared_ptr<AppStore> store = registry.get<AppStore>();
    const std::shared_ptr<WalletBase> wallet = reactive::untracked([&] { return store->wallet.get(); });
    if (!wallet || !wallet->isHardwareWallet() || !wallet->hardwareWalletType())
        return nullptr;
    return registry.get<HardwareWalletViewModel>(*wallet->hardwareWalletType());
}

AppModule sendModule() {
    AppModule module;
    module.name = "send";
    module.registerRecordAdapters = [](qvbox::BoxStore& store) {
        registerOnce<ContactAdapter>(store);
        registerOnce<TemplateAdapter>(store);
    };
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registry.registerFactory<FeesViewModel>(
            [&registry] { return std::make_shared<FeesViewModel>(registry.get<AppStore>()); });
        registry.registerFactory<WalletSwitchService>([&registry] {
            return std::make_shared<WalletSwitchService>(registry.get<AppStore>(),
                                                         registry.get<WalletLoadingService>());
        });
        registry.registerFactory<AnyPayService>([&registry] {
            return std::make_shared<AnyPayService>(registry.get<AppStore>(),
                                                   registry.get<WalletSwitchService>(),
                                                   std::make_shared<TokenUtilitiesLookup>());
        });

        registry.registerLazySingleton<AddressResolverService>([&registry] {
            std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
            return keepingAlive(
                new AddressResolverService(*settings,
                                           [] { return buildLookupProviders(LookupEndpoints::builtIn()); }),
                settings);
        });
        registry.registerLazySingleton<YatService>(
            [] { return std::make_shared<YatService>(LookupEndpoints::builtIn()); });
        // The address book over the contacts box of the moment (a restored backup reopens it); p1 the
        // currency a send page picks a recipient for, none for the whole book.
        registry.registerFactoryParam<ContactListViewModel, CryptoCurrency::Ptr>(
            [&registry, &setup](std::optional<CryptoCurrency::Ptr> currency) {
                return std::make_shared<ContactListViewModel>(
                    setup.boxes().contacts, currency.value_or(nullptr), registry.get<SettingsStore>());
            });
        // p1 the contact being edited, none for a new one.
        registry.registerFactoryParam<ContactViewModel, std::shared_ptr<ContactRecord>>(
            [&registry, &setup](std::optional<std::shared_ptr<ContactRecord>> record) {
                return std::make_shared<ContactViewModel>(setup.boxes().contacts, registry.get<AppStore>(),
                                                          registry.get<AddressResolverService>(),
                                                          record.value_or(nullptr));
            });

        // The account editors of the wallet current when asked for.
        const auto appStore = registry.get<AppStore>();
        registry.registerFactory<WalletAccountEditOrCreateViewModel>(
            [appStore] { return makeWalletAccountEditOrCreateViewModel(appStore->wallet.get()); });
        registry.registerFactory<BitcoinAccountEditOrCreateViewModel>([appStore] {
            return std::make_shared<BitcoinAccountEditOrCreateViewModel>(appStore->wallet.get());
        });
        // Receiving: the address list and request of the wallet current when asked for, its address-type
        // choice and its label editor.
        registry.registerFactory<WalletAddressListViewModel>([&registry] {
            const auto prices =
                registry.isRegistered<FiatPriceSource>() ? registry.get<FiatPriceSource>() : nullptr;
            return std::make_shared<WalletAddressListViewModel>(registry.get<AppStore>(),
                                                                registry.get<FiatConversionStore>(), prices);
        });
        registry.registerFactoryParam<ReceiveOptionViewModel, ReceivePageOption>(
            [appStore](std::optional<ReceivePageOption> option) {
                return std::make_shared<ReceiveOptionViewModel>(appStore->wallet.get(), std::move(option));
            });
        registry.registerFactoryParam<WalletAddressEditOrCreateViewModel, WalletAddressListItem>(
            [appStore](std::optional<WalletAddressListItem> item) {
                return std::make_shared<WalletAddressEditOrCreateViewModel>(appStore->wallet.get(),
                                                                            std::move(item));
            });
        // Coin control: a new list for each user (send, swap, the coin-control page), over the box the
        // registry holds now (a restore replaces it).
        registry.registerFactoryParam<UnspentCoinsListViewModel, UnspentCoinType>(
            [&setup, &registry](std::optional<UnspentCoinType> coinType) {
                return std::make_shared<UnspentCoinsListViewModel>(
                    registry.get<AppStore>(), registry.get<FiatConversionStore>(),
                    setup.boxes().unspentCoinsInfo, coinType.value_or(UnspentCoinType::any));
            });
        registry.registerFactoryParam<UnspentCoinsDetailsViewModel, std::shared_ptr<UnspentCoinsItem>,
                                      std::shared_ptr<UnspentCoinsListViewModel>>(
            [&registry](std::optional<std::shared_ptr<UnspentCoinsItem>> coin,
                        std::optional<std::shared_ptr<UnspentCoinsListViewModel>> list) {
                if (!coin || !*coin || !list || !*list)
                    throw std::invalid_argument("The coin details need a coin and its list");
                UrlOpener opener;
                if (registry.isRegistered<LinkOpener>())
                    opener = registry.get<LinkOpener>()->open;
                return std::make_shared<UnspentCoinsDetailsViewModel>(*coin, *list, std::move(opener));
            });
        // One send for each send screen; p1 the coins it spends, non-MWEB coins when absent.
        registry.registerFactoryParam<SendViewModel, UnspentCoinType>(
            [&registry, &setup](std::optional<UnspentCoinType> coinType) {
                SendViewModelCollaborators c;
                c.appStore = registry.get<AppStore>();
                c.fiatConversionStore = registry.get<FiatConversionStore>();
                c.addressResolverService = registry.get<AddressResolverService>();
                c.balanceViewModel = registry.get<BalanceViewModel>();
                c.contactListViewModel = registry.get<ContactListViewModel>();
                c.transactionDescriptionBox = setup.boxes().transactionDescriptions;
                c.unspentCoinsListViewModel = coinType ? registry.get<UnspentCoinsListViewModel>(*coinType)
                                                       : registry.get<UnspentCoinsListViewModel>();
                c.feesViewModel = registry.get<FeesViewModel>();
                if (registry.isRegistered<AnimatedQrPageOpener>())
                    c.openAnimatedQrPage = registry.get<AnimatedQrPageOpener>()->open;
                c.hardwareWalletViewModel = currentWalletDeviceViewModel(registry);
                return std::make_shared<SendViewModel>(std::move(c), coinType);
            });
        registry.registerFactory<NFTSendViewModel>([&registry] {
            return std::make_shared<NFTSendViewModel>(registry.get<AppStore>(),
                                                      registry.get<ContactListViewModel>());
        });
        // Over the wallet current when the sign page opens.
        registry.registerFactory<SignViewModel>(
            [appStore] { return std::make_shared<SignViewModel>(appStore->wallet.get()); });
        registry.registerFactoryParam<MoneroAccountEditOrCreateViewModel, AccountListItem>(
            [appStore](std::optional<AccountListItem> row) {
                return makeMoneroAccountEditOrCreateViewModel(appStore->wallet.get(), std::move(row));
            });
    };
    return module;
}

} // namespace qv
