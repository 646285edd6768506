#pragma once
// The NFTs of the current wallet for the NFT pages: EVM wallets list theirs through the NFT indexer,
// Solana wallets join the indexer's mints, the mints held on chain and the imported ones, and load each
// one's details from the indexer or, without them, from the chain. Imported NFTs are kept in the
// ImportedNFT table. Runs are serialised: one works, at most one waits, and calls made while one waits
// share it.

#include "app_core/app_store.h"
#include "core/qova_exception.h"
#include "web3/wallet_connect/bottom_sheet_service.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// The indexer answered with a status other than 2xx.
class NFTResponseException : public QovaException {
public:
    using QovaException::QovaException;
};
// Neither the indexer nor the chain describes a mint.
class NFTMetadataException : public QovaException {
public:
    using QovaException::QovaException;
};
// A member of an answer of another JSON type than the record allows.
class NFTReadError : public QovaException {
public:
    using QovaException::QovaException;
};

struct NormalizedMetadata {
    std::optional<QString> name;        // cleaned
    std::optional<QString> description; // cleaned
    std::optional<QString> image;       // as given
    std::optional<QString> imageUrl() const;
    static NormalizedMetadata fromJson(const QJsonObject& json);
    bool operator==(const NormalizedMetadata&) const = default;
};

struct NFTAssetModel {
    std::optional<QString> tokenAddress;
    std::optional<QString> tokenId;
    std::optional<QString> name;   // cleaned
    std::optional<QString> symbol; // cleaned
    std::optional<NormalizedMetadata> normalizedMetadata;
    static NFTAssetModel fromJson(const QJsonObject& json);
    bool operator==(const NFTAssetModel&) const = default;
};

struct WalletNFTsResponseModel {
    std::optional<QList<NFTAssetModel>> result;
    static WalletNFTsResponseModel fromJson(const QJsonObject& json);
};

struct SolanaNFTAssetModel {
    struct Collection {
        std::optional<QString> collectionAddress;
        std::optional<QString> name;        // cleaned
        std::optional<QString> description; // cleaned
        static Collection fromJson(const QJsonObject& json);
        bool operator==(const Collection&) const = default;
    };
    struct Contract {
        std::optional<QString> name;   // cleaned
        std::optional<QString> symbol; // cleaned
        static Contract fromJson(const QJsonObject& json);
        bool operator==(const Contract&) const = default;
    };

    std::optional<QString> mint;
    std::optional<QString> name;        // cleaned
    std::optional<QString> symbol;      // cleaned
    std::optional<QString> description; // cleaned
    std::optional<QString> imageUrl;    // normalised
    std::optional<Collection> collection;
    std::optional<Contract> contract;
    std::optional<bool> isOwned;

    static SolanaNFTAssetModel fromJson(const QJsonObject& json);
    // A record made here: its texts are cleaned and its image normalised as if read.
    static SolanaNFTAssetModel make(std::optional<QString> imageUrl, QString mint,
                                    std::optional<QString> name, std::optional<QString> symbol,
                                    std::optional<QString> description = {},
                                    std::optional<Collection> collection = {},
                                    std::optional<Contract> contract = {}, std::optional<bool> isOwned = {});
    bool operator==(const SolanaNFTAssetModel&) const = default;
};

// The saved Solana records of a wallet, by mint, in row order.
struct SavedSolanaNFTs {
    QStringList mints;
    QHash<QString, SolanaNFTAssetModel> byMint;
};

// Maps NFT records to ImportedNFT rows and back.
class SavedNFTs {
public:
    // None without a token address; else the address, ":" and the token id (empty when none).
    static std::optional<QString> evmIdentifier(const NFTAssetModel& nft);
    QList<NFTAssetModel> evmNFTs(const QString& walletName, const QString& chain) const;
    SavedSolanaNFTs solanaNFTs(const QString& walletName) const;
    void addEvm(const QString& walletName, const QString& chain, const NFTAssetModel& nft) const;
    void addSolana(const QString& walletName, const SolanaNFTAssetModel& nft) const;
    // Updates the rows that exist; never inserts.
    void refreshSolana(const QString& walletName, const QList<SolanaNFTAssetModel>& nfts) const;
};

class NFTViewModel : public std::enable_shared_from_this<NFTViewModel> {
public:
    NFTViewModel(std::shared_ptr<AppStore> appStore, std::shared_ptr<BottomSheetService> bottomSheetService);
    ~NFTViewModel();
    NFTViewModel(const NFTViewModel&) = delete;
    NFTViewModel& operator=(const NFTViewModel&) = delete;

    reactive::Observable<bool> isLoading{false};
    reactive::Observable<bool> isImportNFTLoading{false};
    reactive::Observable<int> unresolvedNFTCount{0};
    reactive::ObservableList<NFTAssetModel> evmNFTAssets;
    reactive::ObservableList<SolanaNFTAssetModel> solanaNFTAssets;

    bool isSolanaWallet() const;
    std::optional<QString> currentWalletName() const;

    // Ends when the run that serves this call ends; never fails.
    QCoro::Task<void> getNFTAssetByWallet();
    // The contract (EVM) or the mint (Solana); the token id for EVM only. Never fails.
    QCoro::Task<void> importNFT(QString address, std::optional<QString> tokenId = std::nullopt);
    QCoro::Task<void> onNFTSent(QString walletName, QString mint);
    void onWalletChanged();
    QString toString() const;

    // Every indexer request waits this long at most; the Solana listing is waited for this long.
    static constexpr std::chrono::seconds kRequestTimeout{20};
    static constexpr std::chrono::seconds kSolanaListingTimeout{120};
    static constexpr std::chrono::milliseconds kDebounce{500};

private:
    struct Completion {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
        void complete();
    };
    struct CompletionAwaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> handle) { completion->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    struct SolanaListing;

    QCoro::Task<void> run(std::shared_ptr<Completion> previous, std::shared_ptr<Completion> own);
    QCoro::Task<void> evmListing(QString walletName, QString address, QString chainName, int runNumber);
    QCoro::Task<void> solanaListing(std::shared_ptr<WalletBase> wallet, QString address, QString chainName,
                                    int runNumber, std::shared_ptr<SolanaListing> state);
    QCoro::Task<SolanaNFTAssetModel> solanaDetails(std::shared_ptr<WalletBase> wallet, QString chainName,
                                                   QString mint);
    QCoro::Task<void> loadMint(std::shared_ptr<WalletBase> wallet, QString chainName, QString mint,
                               std::shared_ptr<SolanaListing> state, std::size_t slot);
    void debounceRun();
    void showErrorOnce();
    void showError(const QString& message);
    std::optional<QString> currentAddress() const;

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<BottomSheetService> m_bottomSheetService;
    bool m_errorShown = false;
    int m_runCounter = 0;
    std::uint64_t m_debounceGeneration = 0;
    std::shared_ptr<Completion> m_lastRun;
    std::shared_ptr<Completion> m_queuedRun;
    std::optional<QString> m_lastSolanaAddress;
    SavedNFTs m_saved;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<reactive::Disposer> m_reactions;
};

} // namespace qv
