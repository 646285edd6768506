#pragma once
// The details of one transaction of the current wallet: the rows of the details pages, the modal's
// title, status, asset, amounts and explorer link, the note kept in the descriptions box, and for an
// outgoing Bitcoin payment the background check whether it can still be replaced and the fee-bump rows.

#include "app_core/app_store.h"
#include "core/subaddress.h"
#include "dashboard/detail_links.h"
#include "dashboard/detail_rows.h"

#include <boxstore/box.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qv {

enum class ReplaceByFeeOutcome {
    replaced,
    // The change does not cover the new fee; nothing was built. Taking the fee from the outputs needs
    // the user's consent first.
    insufficientChange,
};

struct TransactionDetailsOptions {
    UrlOpener openUrl;
    // Satoshis per virtual byte that a replacement must add over the original's fee.
    int incrementalRelayFeeRate = 1;
    // A Monero wallet's subaddress by account and index; by default from the Monero proxy's list.
    std::function<std::optional<Subaddress>(WalletBase&, int account, int index)> moneroSubaddress;
};

class TransactionDetailsViewModel {
public:
    using Options = TransactionDetailsOptions;

    // Builds the rows at once and starts the replace-by-fee check without waiting for it.
    TransactionDetailsViewModel(std::shared_ptr<TransactionInfo> transactionInfo, bool canReplaceByFee,
                                std::shared_ptr<AppStore> appStore, std::shared_ptr<WalletBase> wallet,
                                std::shared_ptr<qvbox::Box> transactionDescriptionBox, Options options = {});
    ~TransactionDetailsViewModel();
    TransactionDetailsViewModel(const TransactionDetailsViewModel&) = delete;
    TransactionDetailsViewModel& operator=(const TransactionDetailsViewModel&) = delete;

    const std::shared_ptr<TransactionInfo> transactionInfo;
    const std::shared_ptr<WalletBase> wallet;
    const std::shared_ptr<AppStore> appStore;
    const std::shared_ptr<qvbox::Box> transactionDescriptionBox;

    DetailRows items;        // fixed once built
    DetailRows rbfListItems; // filled by addBumpFeesListItems
    bool showRecipientAddress = false;
    bool isRecipientAddressShown = false;
    qint64 newFee = 0; // satoshis
    std::optional<QString> rawTransaction;
    const TransactionPriority* selectedPriority = nullptr;

    reactive::Observable<bool> canReplaceByFee;
    reactive::Computed<QString> transactionAmount;
    reactive::Computed<QString> feeAmount;
    reactive::Computed<QString> transactionCopyAmount;

    int neededConfirmations() const;
    QString formattedTitle() const;
    QString formattedStatus() const;
    QString formattedPendingStatus() const;
    CryptoCurrency::Ptr transactionAsset() const;

    QString explorerUrl() const;
    // "View Transaction on " and the link's host.
    QString explorerDescription() const;
    bool launchExplorer() const;

    QString note() const;
    // Saves the note in the found description, or in a new one under the description key.
    void updateNote(const QString& note);

    void addBumpFeesListItems(const TransactionInfo& tx, const QString& rawTransaction);
    // The new fee in coins for the priority (Custom: at the rate rounded half away from zero), never
    // below what a replacement must pay; marked when it was raised to that minimum.
    QString setNewFee(const TransactionPriority& priority, double rate);
    // The fee a replacement must at least pay: the old fee plus the incremental relay rate times the
    // replacement's size.
    qint64 minimumReplacementFee() const;
    // Builds and broadcasts the replacement at the fee (base units as decimal text). With change that
    // does not cover the fee nothing is built unless the user agreed to take it from the outputs.
    QCoro::Task<ReplaceByFeeOutcome> replaceByFee(QString newFee, bool deductFromOutputs = false);

    // The check the constructor starts; callable again.
    QCoro::Task<void> checkForRBF();
    // Drops the answer of a check still under way (the page closed); also done by the destructor.
    void cancel() { *m_alive = false; }

    QString toString() const;

private:
    void buildItems();
    std::optional<QString> description(const char* field) const;
    QString primaryAddress() const;
    QString recipientAddress();
    std::optional<Subaddress> moneroSubaddress() const;
    QString amountText(const Money& amount, bool withSymbol) const;
    int replacementSize() const;

    Options m_options;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Monero: the first standard address, subaddress or integrated address in the text with every blank
// taken out, else the text trimmed. Other wallet types: unchanged.
QString moneroRecipientAddressForDisplay(const QString& address, WalletType type);
bool isLightning(const TransactionInfo& tx);
bool hasLightningPreimage(const TransactionInfo& tx);
// Base units as coins with one to eight fraction digits.
QString bitcoinAmountText(qint64 satoshis);

} // namespace qv
