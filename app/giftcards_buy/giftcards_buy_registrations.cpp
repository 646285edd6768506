#include "giftcards_buy/giftcards_buy_registrations.h"

#include "giftcards_buy/qova_pay_buy_card_view_model.h"
#include "send/view_model/send_view_model.h"

#include "core_services/service_registry.h"

#include <stdexcept>

namespace qv {

AppModule giftCardsBuyModule() {
    AppModule module;
    module.name = "giftcards_buy";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // One per buy page, paying through a send view model of its own into the "Orders" box current then.
        registry.registerFactoryParam<QovaPayBuyCardViewModel, QovaPayVendor>(
            [&registry, &setup](std::optional<QovaPayVendor> vendor) {
                if (!vendor || !vendor->card)
                    throw std::invalid_argument("A gift card is bought from a vendor with a card");
                QovaPayBuyCardCollaborators c;
                c.qovaPayService = registry.get<QovaPayService>();
                c.sendViewModel = registry.get<SendViewModel>();
                c.ordersBox = setup.boxes().orders;
                return std::make_shared<QovaPayBuyCardViewModel>(std::move(*vendor), std::move(c));
            });
    };
    return module;
}

} // namespace qv
