#include "send/view_model/nft_send_view_model.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"

namespace qv {

namespace {

QString nftErrorText(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const SolanaNftTransferException*>(&error)) {
        switch (refusal->kind()) {
        case SolanaNftTransferException::Kind::notAnNft:
            return QStringLiteral("This asset is not an NFT, so it cannot be sent from here.");
        case SolanaNftTransferException::Kind::noAssociatedTokenAccount:
            return QStringLiteral("There is no associated token account for this address.");
        case SolanaNftTransferException::Kind::splTokenTransactionRent:
            return QStringLiteral("Transaction cannot be completed. Insufficient SOL left for rent after "
                                  "transaction. Kindly top up your SOL balance.");
        case SolanaNftTransferException::Kind::createAssociatedTokenAccount:
            return QStringLiteral("Error creating associated token account for receipient address. Kindly "
                                  "ensure you have enough SOL balance to complete your transaction.");
        }
    }
    const auto* own = dynamic_cast<const QovaException*>(&error);
    const QString text = own ? own->message() : QString::fromUtf8(error.what());
    printV(QStringLiteral("NFT send failed: ") + text);
    return text;
}

} // namespace

NFTSendViewModel::NFTSendViewModel(std::shared_ptr<AppStore> appStore,
                                   std::shared_ptr<ContactListViewModel> contactListViewModel)
    : m_appStore(std::move(appStore)), m_contacts(std::move(contactListViewModel)) {}

NFTSendViewModel::~NFTSendViewModel() {
    *m_alive = false;
}

bool NFTSendViewModel::shouldRequireTOTP2FAFor(const QString& address) const {
    const SettingsStore& settings = *m_appStore->settingsStore;
    if (m_contacts) {
        for (const auto& contact : m_contacts->contactsToShow())
            if (contact && contact->address() == address)
                return settings.shouldRequireTOTP2FAForSendsToContact.get();
        for (const auto& own : m_contacts->walletContactsToShow.get())
            if (own.address() == address)
                return settings.shouldRequireTOTP2FAForSendsToInternalWallets.get();
    }
    return settings.shouldRequireTOTP2FAForSendsToNonContact.get();
}

QCoro::Task<void> NFTSendViewModel::createTransaction(NftToSend nft, QString address) {
    const std::shared_ptr<bool> alive = m_alive;
    reactive::runInAction([&] { state.set(ExecutionState::executing()); });
    std::shared_ptr<PendingTransaction> built;
    std::optional<QString> failure;
    try {
        const auto wallet = m_appStore->wallet.get();
        if (!wallet || wallet->type() != WalletType::solana || !solana())
            throw QovaException(QStringLiteral("NFTs are sent from Solana wallets only"));
        built = co_await solana()->sendNFT(*wallet, address, nft.mintAddress, nft.name);
        if (!built)
            throw QovaException(QStringLiteral("The wallet built no transfer"));
    } catch (const std::exception& error) {
        failure = nftErrorText(error);
    }
    if (!*alive)
        co_return;
    reactive::runInAction([&] {
        pendingTransaction.set(failure ? nullptr : built);
        state.set(failure ? ExecutionState::failure(*failure) : ExecutionState::success());
    });
}

QCoro::Task<void> NFTSendViewModel::commitTransaction() {
    const std::shared_ptr<bool> alive = m_alive;
    reactive::runInAction([&] { state.set(ExecutionState::executing()); });
    std::optional<QString> failure;
    QString id;
    const auto wallet = m_appStore->wallet.get();
    try {
        const auto transaction = pendingTransaction.get();
        if (!wallet || !transaction)
            throw QovaException(QStringLiteral("There is no transfer to send"));
        co_await transaction->commit();
        id = transaction->id();
    } catch (const std::exception& error) {
        failure = nftErrorText(error);
    }
    if (!*alive)
        co_return;
    if (failure) {
        reactive::runInAction([&] { state.set(ExecutionState::failure(*failure)); });
        co_return;
    }
    reactive::runInAction([&] {
        pendingTransaction.set(nullptr);
        state.set(ExecutionState::success());
    });
    if (!id.isEmpty() && solana())
        [](std::shared_ptr<WalletBase> sender, QString signature) -> QCoro::Task<void> {
            try {
                co_await solana()->pollForTransaction(*sender, signature);
            } catch (const std::exception& error) {
                printV(QStringLiteral("Failed to poll for NFT transfer: ") + QString::fromUtf8(error.what()));
            }
        }(wallet, id);
}

void NFTSendViewModel::reset() {
    m_sendInProgress = false;
    reactive::runInAction([&] {
        pendingTransaction.set(nullptr);
        state.set(ExecutionState::initialState());
    });
}

QString NFTSendViewModel::toString() const {
    const auto transaction = pendingTransaction.get();
    return QStringLiteral("state: ") + state.get().toString() + QStringLiteral("\npendingTransaction: ") +
           (transaction ? transaction->id() : QStringLiteral("null"));
}

} // namespace qv
