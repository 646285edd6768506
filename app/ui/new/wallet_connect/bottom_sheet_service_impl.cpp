#include "ui/new/wallet_connect/bottom_sheet_service_impl.h"

#include "ui/new/kit/bottom_sheet_service.h"
#include "ui/new/wallet_connect/wc_request_sheets.h"

namespace qv::newui {

namespace {

SheetResult toQueue(WCSheetAnswer answer) {
    if (!answer)
        return std::nullopt;
    switch (*answer) {
    case qv::WCBottomSheetResult::reject:
        return newui::WCBottomSheetResult::reject;
    case qv::WCBottomSheetResult::one:
        return newui::WCBottomSheetResult::one;
    case qv::WCBottomSheetResult::all:
        return newui::WCBottomSheetResult::all;
    }
    return std::nullopt;
}

WCSheetAnswer fromQueue(SheetResult result) {
    if (!result)
        return std::nullopt;
    switch (*result) {
    case newui::WCBottomSheetResult::reject:
        return qv::WCBottomSheetResult::reject;
    case newui::WCBottomSheetResult::one:
        return qv::WCBottomSheetResult::one;
    case newui::WCBottomSheetResult::all:
        return qv::WCBottomSheetResult::all;
    }
    return std::nullopt;
}

QCoro::Task<WCSheetAnswer> answerOf(QCoro::Task<SheetResult> wait) {
    co_return fromQueue(co_await std::move(wait));
}

} // namespace

BottomSheetServiceImpl::BottomSheetServiceImpl(std::shared_ptr<newui::BottomSheetService> queue,
                                               std::shared_ptr<WalletConnectKeyService> keyService,
                                               std::shared_ptr<AppStore> appStore,
                                               std::function<kit::WebImageLoaderPtr()> images)
    : m_queue(std::move(queue)), m_keyService(std::move(keyService)), m_appStore(std::move(appStore)),
      m_images(std::move(images)) {}

QCoro::Task<WCSheetAnswer> BottomSheetServiceImpl::queueBottomSheet(wc_sheet::Sheet sheet, int closeAfter,
                                                                    bool isModalDismissible) {
    // The sheet is built only when its turn comes, from the description kept until then; the connection
    // sheet reads the wallet and its key at that moment.
    SheetContent content = [sheet = std::move(sheet), keys = m_keyService, appStore = m_appStore,
                            images = m_images](std::function<void(SheetResult)> close) -> QWidget* {
        WCSheetClose answer = [close = std::move(close)](WCSheetAnswer value) { close(toQueue(value)); };
        const kit::WebImageLoaderPtr loader = images ? images() : nullptr;
        return std::visit(
            [&](const auto& description) -> QWidget* {
                using T = std::decay_t<decltype(description)>;
                if constexpr (std::is_same_v<T, wc_sheet::ConnectionRequest>)
                    return new WCConnectionRequestSheet(description, *keys, *appStore, answer, loader);
                else if constexpr (std::is_same_v<T, wc_sheet::SigningRequest>)
                    return new WCSigningRequestSheet(description, answer, loader);
                else if constexpr (std::is_same_v<T, wc_sheet::Message>)
                    return new BottomSheetMessageDisplayWidget(description.message, description.isError,
                                                               answer);
                else
                    return new GoBackModalWidget(description.isSuccess, description.title,
                                                 description.message);
            },
            sheet);
    };
    return answerOf(m_queue->queueBottomSheet(std::move(content), closeAfter, isModalDismissible));
}

void BottomSheetServiceImpl::showNext() {
    m_queue->showNext();
}

} // namespace qv::newui
