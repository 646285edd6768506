#include "dashboard/transaction_details_view_model.h"

#include "core/transaction_description.h"
#include "core_services/print_v.h"
#include "dashboard/transaction_list_item.h"
#include "proxies/proxy_globals.h"

#include <qvcommon/encoding.h>

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qv {

namespace {

bool flag(const TransactionInfo& tx, const char* key) {
    return tx.additionalInfo().value(QLatin1String(key)).toBool();
}

QString infoText(const TransactionInfo& tx, const char* key) {
    return tx.additionalInfo().value(QLatin1String(key)).toString();
}

bool isPegOut(const TransactionInfo& tx) {
    return flag(tx, "isPegOut") || flag(tx, "fromPegOut");
}

int countOr(const std::optional<QStringList>& list, int absent) {
    return list ? static_cast<int>(list->size()) : absent;
}

// Half away from zero, as the fee rates are shown.
int roundedRate(double rate) {
    return static_cast<int>(std::round(rate));
}

QString tronBase58(const QString& address) {
    try {
        if (Tron* proxy = tron())
            return proxy->getTronBase58AddressFromHex(address);
        return QString::fromStdString(qvcommon::base58CheckEncode(qvcommon::fromHex(address.toStdString())));
    } catch (const std::exception&) {
        return address; // already base58, or not an address: shown as it is
    }
}

template <class Row> DetailRow row(const QString& title, const QString& value, const char* key) {
    return std::make_shared<Row>(title, value, QString::fromLatin1(key));
}

} // namespace

bool isLightning(const TransactionInfo& tx) {
    return flag(tx, "isLightning");
}

bool hasLightningPreimage(const TransactionInfo& tx) {
    return tx.additionalInfo().contains(QStringLiteral("preimage"));
}

QString bitcoinAmountText(qint64 satoshis) {
    const bool negative = satoshis < 0;
    const qint64 magnitude = negative ? -satoshis : satoshis;
    QString fraction = QStringLiteral("%1").arg(magnitude % 100'000'000, 8, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100'000'000) +
           QLatin1Char('.') + fraction;
}

QString moneroRecipientAddressForDisplay(const QString& address, WalletType type) {
    if (type != WalletType::monero || address.isEmpty())
        return address;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression moneroAddress(
        QStringLiteral("4[0-9a-zA-Z]{94}|8[0-9a-zA-Z]{94}|[0-9a-zA-Z]{106}"));
    QString compact = address;
    compact.remove(blanks);
    const QRegularExpressionMatch match = moneroAddress.match(compact);
    return match.hasMatch() ? match.captured(0) : address.trimmed();
}

TransactionDetailsViewModel::TransactionDetailsViewModel(std::shared_ptr<TransactionInfo> tx, bool canReplace,
                                                         std::shared_ptr<AppStore> store,
                                                         std::shared_ptr<WalletBase> currentWallet,
                                                         std::shared_ptr<qvbox::Box> box, Options options)
    : transactionInfo(std::move(tx)), wallet(std::move(currentWallet)), appStore(std::move(store)),
      transactionDescriptionBox(std::move(box)), canReplaceByFee(canReplace),
      transactionAmount([this] { return amountText(transactionInfo->amount(), true); }), feeAmount([this] {
          return transactionInfo->fee() ? amountText(*transactionInfo->fee(), true) : QString();
      }),
      transactionCopyAmount([this] { return amountText(transactionInfo->amount(), false); }),
      m_options(std::move(options)) {
    if (!wallet)
        throw std::logic_error("The transaction details need a current wallet");
    showRecipientAddress = appStore->settingsStore->shouldSaveRecipientAddress.get();
    buildItems();
    (void)checkForRBF();
    const std::optional<QString> recipient = description("recipientAddress");
    if (showRecipientAddress && !isRecipientAddressShown && recipient && !recipient->isEmpty()) {
        const QString value = moneroRecipientAddressForDisplay(*recipient, wallet->type());
        items.push_back(std::make_shared<AddressListItem>(QStringLiteral("Recipient addresses"), value,
                                                          QStringLiteral("standard_list_item_") + value +
                                                              QStringLiteral("_key")));
    }
}

TransactionDetailsViewModel::~TransactionDetailsViewModel() {
    cancel();
}

QString TransactionDetailsViewModel::amountText(const Money& amount, bool withSymbol) const {
    const std::shared_ptr<const AmountParsingProxy> proxy = appStore->amountParsingProxy.get();
    if (proxy)
        return withSymbol ? proxy->asDisplayStringWithSymbol(amount) : proxy->asDisplayString(amount);
    return withSymbol ? amount.toStringWithSymbol(8) : amount.toStringWithPrecision(8);
}

QString TransactionDetailsViewModel::primaryAddress() const {
    return wallet->walletAddresses().primaryAddress();
}

std::optional<QString> TransactionDetailsViewModel::description(const char* field) const {
    if (!transactionDescriptionBox)
        return std::nullopt;
    const std::optional<StoredTransactionDescription> found =
        findTransactionDescription(*transactionDescriptionBox, transactionInfo->txHash(), primaryAddress());
    if (!found)
        return std::nullopt;
    const TransactionDescription& d = found->record;
    const QLatin1String name(field);
    if (name == QLatin1String("recipientAddress"))
        return d.recipientAddress;
    if (name == QLatin1String("transactionNote"))
        return d.transactionNote;
    return d.transactionKey;
}

std::optional<Subaddress> TransactionDetailsViewModel::moneroSubaddress() const {
    const QVariantMap& info = transactionInfo->additionalInfo();
    const int account = info.value(QStringLiteral("accountIndex")).toInt();
    const int index = info.value(QStringLiteral("addressIndex")).toInt();
    if (m_options.moneroSubaddress)
        return m_options.moneroSubaddress(*wallet, account, index);
    Monero* proxy = monero();
    if (!proxy)
        return std::nullopt;
    try {
        for (const Subaddress& s : proxy->getSubaddressList(wallet)->subaddresses()) {
            if (s.id == index)
                return s;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Subaddress lookup failed: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

QString TransactionDetailsViewModel::recipientAddress() {
    const TransactionInfo& tx = *transactionInfo;
    std::optional<QString> found;
    switch (wallet->type()) {
    case WalletType::monero:
        if (tx.direction() == TransactionDirection::incoming) {
            if (const std::optional<Subaddress> s = moneroSubaddress())
                found = s->address;
        }
        break;
    case WalletType::bitcoin:
        if (Bitcoin* proxy = bitcoin()) {
            const std::optional<QStringList> own = proxy->getTransactionAddresses(*wallet, *transactionInfo);
            found = own && !own->isEmpty() ? own->first() : QString();
        }
        break;
    case WalletType::tron:
        if (tx.to())
            found = tronBase58(*tx.to());
        break;
    default:
        break;
    }
    const QString result =
        moneroRecipientAddressForDisplay(found.value_or(tx.to().value_or(QString())), wallet->type());
    isRecipientAddressShown = !result.isEmpty();
    return result;
}

void TransactionDetailsViewModel::buildItems() {
    const TransactionInfo& tx = *transactionInfo;
    const WalletType type = wallet->type();
    const bool lightning = isLightning(tx);
    const auto add = [this](DetailRow r) { items.push_back(std::move(r)); };

    const QLocale locale(appStore->settingsStore->languageCode.get());
    add(row<StandartListItem>(QStringLiteral("Date"),
                              locale.toString(tx.date().toLocalTime(), QStringLiteral("d MMMM yyyy, HH:mm")),
                              "standard_list_item_transaction_details_date_key"));
    if (!((type == WalletType::solana || type == WalletType::tron) && lightning))
        add(row<StandartListItem>(QStringLiteral("Height"),
                                  tx.height() ? QString::number(*tx.height()) : QString(),
                                  "standard_list_item_transaction_details_height_key"));
    if (type != WalletType::nano && tx.fee())
        add(row<StandartListItem>(QStringLiteral("Fee"), feeAmount.get(),
                                  "standard_list_item_transaction_details_fee_key"));
    switch (type) {
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::bitcoinCash:
    case WalletType::dogecoin:
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::bsc:
    case WalletType::robinhood:
    case WalletType::zcash:
    case WalletType::monero:
        if (!lightning)
            add(row<ConfirmationsListItem>(
                QStringLiteral("Confirmations"),
                QStringLiteral("%1/%2").arg(tx.confirmations()).arg(neededConfirmations()),
                "standard_list_item_transaction_confirmations_key"));
        break;
    default:
        break;
    }
    if (showRecipientAddress &&
        ((tx.to() && !tx.to()->isEmpty()) || type == WalletType::monero || type == WalletType::tron ||
         (type == WalletType::bitcoin && tx.direction() == TransactionDirection::incoming)))
        add(row<AddressListItem>(QStringLiteral("Recipient addresses"), recipientAddress(),
                                 "standard_list_item_transaction_details_recipient_address_key"));
    if (tx.from())
        add(row<AddressListItem>(QStringLiteral("Source address"),
                                 type == WalletType::tron ? tronBase58(*tx.from()) : *tx.from(),
                                 "standard_list_item_transaction_details_source_address_key"));
    if (type == WalletType::monero) {
        const std::optional<Subaddress> s = moneroSubaddress();
        add(row<StandartListItem>(QStringLiteral("Address label"), s ? s->label : QString(),
                                  "standard_list_item_address_label_key"));
        QString key = infoText(tx, "key");
        if (!tx.additionalInfo().contains(QStringLiteral("key")))
            key = description("transactionKey").value_or(QString());
        add(row<StandartListItem>(QStringLiteral("Transaction Key"), key,
                                  "standard_list_item_transaction_key"));
    }
    if (hasLightningPreimage(tx) && lightning)
        add(row<StandartListItem>(QStringLiteral("Preimage"), infoText(tx, "preimage"),
                                  "standard_list_item_lightning_preimage"));
    if (type == WalletType::nano)
        add(row<StandartListItem>(QStringLiteral("Confirmed"),
                                  tx.confirmations() >= 1 ? QStringLiteral("true") : QStringLiteral("false"),
                                  "standard_list_item_transaction_confirmed_key"));
    if (type == WalletType::zcash && tx.additionalInfo().contains(QStringLiteral("memo")))
        add(row<StandartListItem>(QStringLiteral("Memo"), infoText(tx, "memo"),
                                  "standard_list_item_transaction_details_memo_key"));
    if (type == WalletType::zano) {
        const QString asset = infoText(tx, "assetId");
        add(row<StandartListItem>(QStringLiteral("Asset ID"),
                                  tx.additionalInfo().contains(QStringLiteral("assetId"))
                                      ? asset
                                      : QStringLiteral("Unknown asset id"),
                                  "standard_list_item_transaction_details_asset_id_key"));
        add(row<StandartListItem>(QStringLiteral("Transaction Details"), infoText(tx, "comment"),
                                  "standard_list_item_transaction_details_comment_key"));
    }
    add(row<StandartListItem>(QStringLiteral("Transaction ID"), tx.txHash(),
                              "standard_list_item_transaction_details_id_key"));
}

int TransactionDetailsViewModel::neededConfirmations() const {
    return neededConfirmationsFor(wallet->type(), *transactionInfo);
}

QString TransactionDetailsViewModel::formattedTitle() const {
    const TransactionInfo& tx = *transactionInfo;
    if (flag(tx, "isIronwoodMigration"))
        return QStringLiteral("Migration");
    if (flag(tx, "isAutoShield"))
        return QStringLiteral("Autoshield");
    return tx.direction() == TransactionDirection::incoming ? QStringLiteral("Received")
                                                            : QStringLiteral("Sent");
}

QString TransactionDetailsViewModel::formattedStatus() const {
    switch (wallet->type()) {
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::wownero:
    case WalletType::litecoin:
    case WalletType::zano:
        return formattedPendingStatus();
    default:
        return transactionInfo->isPending() ? QStringLiteral(" (pending)") : QString();
    }
}

QString TransactionDetailsViewModel::formattedPendingStatus() const {
    const TransactionInfo& tx = *transactionInfo;
    const int c = tx.confirmations();
    const auto fraction = [c](int of) { return QStringLiteral(" (%1/%2)").arg(c).arg(of); };
    switch (wallet->type()) {
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::zano:
        return c >= 0 && c <= 9 ? fraction(10) : QString();
    case WalletType::wownero:
        return c >= 0 && c <= 2 ? fraction(3) : QString();
    case WalletType::litecoin: {
        QString status = c > 0 ? QString() : QStringLiteral(" (pending)");
        if (isPegOut(tx) && c >= 0 && c <= 5)
            status = fraction(6);
        if (flag(tx, "isPegIn"))
            status += QStringLiteral(" (Peg In)");
        if (flag(tx, "isPegOut"))
            status += QStringLiteral(" (Peg Out)");
        return status;
    }
    default:
        return QString();
    }
}

CryptoCurrency::Ptr TransactionDetailsViewModel::transactionAsset() const {
    const WalletType type = wallet->type();
    if (isEvmWalletType(type)) {
        if (EVM* proxy = evm())
            return proxy->assetOfTransaction(*wallet, *transactionInfo);
    } else if (isLightning(*transactionInfo)) {
        return CryptoCurrency::deserialize(currency_raw::btcln);
    } else if (type == WalletType::solana) {
        if (Solana* proxy = solana())
            return proxy->assetOfTransaction(*wallet, *transactionInfo);
    } else if (type == WalletType::tron) {
        if (Tron* proxy = tron())
            return proxy->assetOfTransaction(*wallet, *transactionInfo);
    }
    return walletTypeToCryptoCurrency(type);
}

QString TransactionDetailsViewModel::explorerUrl() const {
    return transactionExplorerUrl(*wallet, *transactionInfo);
}

QString TransactionDetailsViewModel::explorerDescription() const {
    return QStringLiteral("View Transaction on ") + QUrl(explorerUrl()).host();
}

bool TransactionDetailsViewModel::launchExplorer() const {
    return openHttpsLink(m_options.openUrl, explorerUrl());
}

QString TransactionDetailsViewModel::note() const {
    return description("transactionNote").value_or(QString());
}

void TransactionDetailsViewModel::updateNote(const QString& text) {
    saveTransactionNote(*transactionDescriptionBox, transactionInfo->txHash(), primaryAddress(), text);
}

QCoro::Task<void> TransactionDetailsViewModel::checkForRBF() {
    if (wallet->type() != WalletType::bitcoin ||
        transactionInfo->direction() != TransactionDirection::outgoing)
        co_return;
    static const QRegularExpression silentPayment(QStringLiteral("sp1[0-9a-zA-Z]{113}"));
    if (silentPayment.match(description("recipientAddress").value_or(QString())).hasMatch()) {
        reactive::runInAction([this] { canReplaceByFee.set(false); });
        co_return;
    }
    Bitcoin* proxy = bitcoin();
    if (!proxy)
        co_return;
    // The answer may come after the page closed; what it needs is held here.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<WalletBase> keptWallet = wallet;
    const std::shared_ptr<TransactionInfo> keptTx = transactionInfo;
    std::optional<QString> raw;
    try {
        raw = co_await proxy->canReplaceByFee(*keptWallet, *keptTx);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Replace-by-fee check failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!*alive || !raw)
        co_return;
    rawTransaction = raw;
    reactive::runInAction([this] { canReplaceByFee.set(true); });
}

int TransactionDetailsViewModel::replacementSize() const {
    const TransactionInfo& tx = *transactionInfo;
    if (rawTransaction && !rawTransaction->isEmpty()) {
        try {
            return bitcoin()->transactionVSize(*rawTransaction);
        } catch (const std::exception&) {
            // Not a transaction the codec reads: estimate from the counts.
        }
    }
    const int inputs = std::max(1, countOr(tx.inputAddresses(), 1));
    const int outputs = std::max(1, countOr(tx.outputAddresses(), 1));
    return 68 * inputs + 34 * outputs + 10;
}

qint64 TransactionDetailsViewModel::minimumReplacementFee() const {
    const std::optional<Money>& fee = transactionInfo->fee();
    const qint64 oldFee = fee ? fee->amount().convert_to<qint64>() : 0;
    // The node weighs the replacement, not the original: signed again, each input's signature can come out
    // up to two bytes longer (its r takes a leading zero byte), and a replacement one byte over the original
    // paid a satoshi short and was refused.
    const int inputs = std::max(1, countOr(transactionInfo->inputAddresses(), 1));
    return oldFee + qint64(m_options.incrementalRelayFeeRate) * (replacementSize() + 2 * inputs);
}

void TransactionDetailsViewModel::addBumpFeesListItems(const TransactionInfo& tx, const QString& raw) {
    Bitcoin* proxy = bitcoin();
    if (!proxy || wallet->type() != WalletType::bitcoin)
        return;
    rawTransaction = raw;
    selectedPriority = &BitcoinTransactionPriority::medium();
    const auto counted = [](const std::optional<QStringList>& list) {
        return list && !list->isEmpty() ? static_cast<int>(list->size()) : 1;
    };
    newFee = std::max(proxy->getFeeAmountForPriority(*wallet, *selectedPriority, counted(tx.inputAddresses()),
                                                     counted(tx.outputAddresses())),
                      minimumReplacementFee());

    rbfListItems.push_back(std::make_shared<StandartListItem>(
        QStringLiteral("Old fee"), tx.fee() ? tx.fee()->toStringWithSymbol() : QStringLiteral("0.0"),
        QStringLiteral("standard_list_item_rbf_old_fee_key")));
    if (tx.fee() && !raw.isEmpty()) {
        try {
            const int vsize = proxy->transactionVSize(raw);
            const double rate = double(tx.fee()->amount().convert_to<qint64>()) / double(vsize);
            rbfListItems.push_back(std::make_shared<StandartListItem>(
                QStringLiteral("New recommended fee rate"),
                QString::number(roundedRate(rate) + 1) + QStringLiteral(" sat/byte")));
        } catch (const std::exception& e) {
            printV(QStringLiteral("The raw transaction could not be sized: ") + QString::fromUtf8(e.what()));
        }
    }

    const QList<const BitcoinTransactionPriority*> choices = {
        &BitcoinTransactionPriority::fast(), &BitcoinTransactionPriority::medium(),
        &BitcoinTransactionPriority::slow(), &BitcoinTransactionPriority::custom()};
    auto picker = std::make_shared<StandardPickerListItem>();
    picker->title = QStringLiteral("Estimated new fee");
    picker->value = bitcoinAmountText(newFee) + QLatin1Char(' ') + wallet->currency()->title();
    picker->itemCount = static_cast<int>(choices.size());
    const std::optional<const TransactionPriority*> current =
        appStore->settingsStore->priority.get(WalletType::bitcoin);
    picker->selectedIdx = -1;
    for (int i = 0; i < choices.size(); ++i) {
        if (current && *current == choices[i])
            picker->selectedIdx = i;
    }
    picker->customItemIndex = static_cast<int>(choices.indexOf(&BitcoinTransactionPriority::custom()));
    picker->customValue = double(appStore->settingsStore->customBitcoinFeeRate.get());
    picker->maxValue = double(proxy->getMaxCustomFeeRate(*wallet));
    const std::shared_ptr<bool> alive = m_alive;
    picker->displayItem = [this, alive, choices](int i, double rate) {
        if (!*alive)
            return QString();
        const BitcoinTransactionPriority& p = *choices[i];
        const bool custom = &p == &BitcoinTransactionPriority::custom();
        Bitcoin* b = bitcoin();
        const int shownRate = custom ? roundedRate(rate) : b->getFeeRate(*wallet, p);
        return b->bitcoinTransactionPriorityWithLabel(
            p, shownRate, custom ? std::optional<int>(roundedRate(rate)) : std::nullopt);
    };
    picker->onItemSelected = [this, alive, choices](int i, double rate) {
        if (!*alive)
            return QString();
        selectedPriority = choices[i];
        return setNewFee(*choices[i], rate);
    };
    picker->onSliderChanged = [this, alive](double rate) {
        if (!*alive || !selectedPriority)
            return QString();
        return setNewFee(*selectedPriority, rate);
    };
    rbfListItems.push_back(picker);

    if (tx.inputAddresses() && !tx.inputAddresses()->isEmpty())
        rbfListItems.push_back(std::make_shared<StandardExpandableListItem>(
            QStringLiteral("Inputs"), QString(), *tx.inputAddresses(),
            QStringLiteral("standard_expandable_list_item_transaction_input_addresses_key")));
    if (tx.outputAddresses() && !tx.outputAddresses()->isEmpty()) {
        QStringList outputs;
        for (const QString& output : *tx.outputAddresses())
            outputs << (output.contains(QLatin1String("OP_RETURN:")) && output.size() > 40
                            ? output.left(40) + QStringLiteral("...")
                            : output);
        rbfListItems.push_back(std::make_shared<StandardExpandableListItem>(
            QStringLiteral("Outputs"), QString(), outputs,
            QStringLiteral("standard_expandable_list_item_transaction_output_addresses_key")));
    }
}

QString TransactionDetailsViewModel::setNewFee(const TransactionPriority& priority, double rate) {
    Bitcoin* proxy = bitcoin();
    // An absent or empty list counts as one, as the fee-bump rows count them.
    const auto counted = [](const std::optional<QStringList>& list) {
        return list && !list->isEmpty() ? static_cast<int>(list->size()) : 1;
    };
    const int inputs = counted(transactionInfo->inputAddresses());
    const int outputs = counted(transactionInfo->outputAddresses());
    const qint64 fee = &priority == &BitcoinTransactionPriority::custom()
                           ? proxy->feeAmountWithFeeRate(*wallet, roundedRate(rate), inputs, outputs)
                           : proxy->getFeeAmountForPriority(*wallet, priority, inputs, outputs);
    const qint64 minimum = minimumReplacementFee();
    newFee = std::max(fee, minimum);
    const QString text = bitcoinAmountText(newFee);
    return fee < minimum ? text + QStringLiteral(" (minimum for a replacement)") : text;
}

QCoro::Task<ReplaceByFeeOutcome> TransactionDetailsViewModel::replaceByFee(QString fee,
                                                                           bool deductFromOutputs) {
    Bitcoin* proxy = bitcoin();
    const std::shared_ptr<WalletBase> keptWallet = wallet;
    const QString id = transactionInfo->id();
    const bool covered = co_await proxy->isChangeSufficientForFee(*keptWallet, id, fee);
    if (!covered && !deductFromOutputs)
        co_return ReplaceByFeeOutcome::insufficientChange;
    const std::shared_ptr<PendingTransaction> replacement =
        co_await proxy->replaceByFee(*keptWallet, id, fee);
    co_await replacement->commit();
    co_return ReplaceByFeeOutcome::replaced;
}

QString TransactionDetailsViewModel::toString() const {
    return QStringLiteral("canReplaceByFee: ") +
           (canReplaceByFee.get() ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral("\ntransactionAmount: ") + transactionAmount.get() +
           QStringLiteral("\nfeeAmount: ") + feeAmount.get() + QStringLiteral("\ntransactionCopyAmount: ") +
           transactionCopyAmount.get();
}

} // namespace qv
