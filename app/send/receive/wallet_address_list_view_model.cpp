#include "send/receive/wallet_address_list_view_model.h"

#include "app_core/amount_parsing_proxy.h"
#include "app_core/exception_handler.h"
#include "core/coin_supply.h"
#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "forms/amount_validator.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_enums.h"

#include <QUrl>

#include <cmath>

namespace qv {

namespace {

bool sameCurrency(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    return CryptoCurrencyPtrEqual()(a, b);
}

const AmountParsingProxy& parsingOf(const AppStore& store) {
    static const AmountParsingProxy fallback(nullptr);
    const auto& proxy = store.amountParsingProxy.get();
    return proxy ? *proxy : fallback;
}

std::optional<double> parseNumber(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Rows of one list share one formatter of their amounts, which the rows call only when shown.
class RowMaker {
public:
    RowMaker(WalletType type, const AppStore& store)
        : m_format(std::make_shared<const WalletAddressListItem::AmountFormat>(
              [currency = walletTypeToCryptoCurrency(type),
               parsing = store.amountParsingProxy.get()](qint64 units) {
                  static const AmountParsingProxy fallback(nullptr);
                  return (parsing ? *parsing : fallback).getDisplayCryptoString(BigInt(units), currency);
              })) {}
    WalletAddressListItem operator()(const ElectrumSubAddress& a, bool keepLegacy) const {
        return WalletAddressListItem{.id = a.id,
                                     .address = a.address,
                                     .name = a.name,
                                     .txCount = a.txCount,
                                     .balance = std::nullopt,
                                     .balanceUnits = a.balance,
                                     .balanceFormat = m_format,
                                     .isHidden = false,
                                     .isLegacyDerivation = keepLegacy && a.isLegacyDerivation,
                                     .derivationPath = a.derivationPath};
    }

private:
    std::shared_ptr<const WalletAddressListItem::AmountFormat> m_format;
};

// The rows of one computation live in one block; each row's pointer shares the block's ownership, so a
// list of thousands of addresses costs one allocation.
// Each row is marked hidden as it is made, while its address is still in the cache.
class RowList {
public:
    RowList(const reactive::ObservableSet<QString>& hidden, bool hidesLegacy)
        : m_hidden(hidden), m_hidesLegacy(hidesLegacy) {}
    void reserve(std::size_t n) { m_made.reserve(n); }
    // Makes the row in its place in the block: `make` returns it.
    template <class Make> void make(const Make& make) {
        // The conversion hands the returned row to the vector's own construction, with no move between.
        struct InPlace {
            const Make& make;
            operator WalletAddressListItem() const { return make(); }
        };
        mark(m_made.emplace_back(InPlace{make}));
    }
    void push(WalletAddressListItem row) {
        mark(row);
        m_made.push_back(std::move(row));
    }
    // A header between the rows made so far and the next ones.
    void header() { m_headersAt.push_back(m_made.size()); }
    // The given rows, then the rows made, with their headers.
    std::vector<ListItem> finish(const std::vector<ListItem>& before) {
        const auto block = std::make_shared<std::vector<WalletAddressListItem>>(std::move(m_made));
        std::vector<ListItem> out;
        out.reserve(before.size() + block->size() + m_headersAt.size());
        out.insert(out.end(), before.begin(), before.end());
        auto nextHeader = m_headersAt.begin();
        const auto headersUpTo = [&](std::size_t index) {
            for (; nextHeader != m_headersAt.end() && *nextHeader <= index; ++nextHeader)
                out.push_back(ListItem{ListItem::Kind::addressHeader, nullptr});
        };
        for (std::size_t i = 0; i < block->size(); ++i) {
            headersUpTo(i);
            out.push_back(ListItem{ListItem::Kind::address,
                                   std::shared_ptr<WalletAddressListItem>(block, &(*block)[i])});
        }
        headersUpTo(block->size());
        return out;
    }

private:
    void mark(WalletAddressListItem& row) const {
        row.isHidden = m_hidden.contains(row.address) || (m_hidesLegacy && row.isLegacyDerivation);
    }

    const reactive::ObservableSet<QString>& m_hidden;
    const bool m_hidesLegacy;
    std::vector<WalletAddressListItem> m_made;
    std::vector<std::size_t> m_headersAt;
};

} // namespace

CryptoCurrency::Ptr lightningBitcoin() {
    return CryptoCurrency::deserialize(currency_raw::btcln);
}

bool ReceiveCurrency::operator==(const ReceiveCurrency& other) const {
    return fiat == other.fiat && sameCurrency(crypto, other.crypto);
}

WalletAddressListViewModel::WalletAddressListViewModel(std::shared_ptr<AppStore> appStore,
                                                       std::shared_ptr<FiatConversionStore> fiatStore,
                                                       std::shared_ptr<FiatPriceSource> priceSource)
    : WalletChangeListenerViewModel(appStore), hasAccounts(_wallet.get()->type() == WalletType::monero),
      receivePageOption(_wallet.get()->walletInfo()->addressPageType.value_or(QString())),
      type([this] { return wallet.get()->type(); }),
      isElectrumWallet([this] { return isElectrumWalletType(type.get()); }),
      isBalanceAvailable([this] { return isElectrumWallet.get(); }),
      isReceivedAvailable([this] { return type.get() == WalletType::monero; }), address([this] {
          (void)receivePageOption.get();
          (void)addressRevision.get();
          WalletAddressListItem row;
          row.address = wallet.get()->walletAddresses().address();
          return row;
      }),
      addressList([this] { return computeAddressList({}); }), items([this] {
          std::vector<ListItem> out = m_headers;
          const auto& rows = addressList.get();
          out.insert(out.end(), rows.begin(), rows.end());
          return out;
      }),
      isSilentPayments([this] {
          (void)receivePageOption.get();
          Bitcoin* proxy = bitcoin();
          return type.get() == WalletType::bitcoin && proxy &&
                 proxy->hasSelectedSilentPayments(*wallet.get());
      }),
      isZCashTransparent([this] {
          if (type.get() != WalletType::zcash)
              return true;
          (void)receivePageOption.get();
          Zcash* proxy = zcash();
          return proxy && proxy->hasSelectedTransparentAddress(*wallet.get());
      }),
      hasAddressList([this] {
          const WalletType t = type.get();
          const bool listed = t == WalletType::monero || isElectrumWalletType(t) || t == WalletType::zcash;
          return listed && !isLightning.get() && isZCashTransparent.get();
      }),
      hasAddressRotation([this] { return hasAddressList.get() && type.get() != WalletType::zcash; }),
      accountLabel([this] {
          if (type.get() != WalletType::monero)
              return QString();
          (void)addressRevision.get();
          Monero* proxy = monero();
          try {
              return proxy ? proxy->getCurrentAccount(*wallet.get()).label : QString();
          } catch (const std::exception&) {
              return QString(); // no current account yet
          }
      }),
      walletTypeName([this] { return walletTypeToDisplayName(type.get()); }), isBitcoinViewOnly([this] {
          Bitcoin* proxy = bitcoin();
          if (type.get() != WalletType::bitcoin || !proxy)
              return false;
          for (const auto& [key, value] : proxy->getWalletKeys(*wallet.get()))
              if (key == QLatin1String("privateKey"))
                  return value.isEmpty();
          return true;
      }),
      isAutoGenerateSubaddressEnabled([this] {
          return m_appStore->settingsStore->autoGenerateSubaddressStatus.get() !=
                     AutoGenerateSubaddressStatus::disabled &&
                 !isSilentPayments.get();
      }),
      showAddManualAddresses(
          [this] { return !isAutoGenerateSubaddressEnabled.get() || type.get() == WalletType::monero; }),
      tokenCurrency(nullptr), selectedCurrency(ReceiveCurrency{_wallet.get()->currency(), nullptr}),
      requestedCoin([this] {
          if (const auto token = tokenCurrency.get())
              return token;
          const ReceiveCurrency selected = selectedCurrency.get();
          return selected.isFiat() ? wallet.get()->currency() : selected.crypto;
      }),
      priceCoin([this] {
          CryptoCurrency::Ptr coin = tokenCurrency.get() ? tokenCurrency.get() : wallet.get()->currency();
          const auto btc = CryptoCurrency::deserialize(currency_raw::btc);
          if (sameCurrency(coin, lightningBitcoin()))
              return btc;
          const bool tokenFamily = type.get() == WalletType::tron || type.get() == WalletType::solana;
          if (tokenFamily && tokenCurrency.get() && coin->title() == QLatin1String("BTC"))
              return btc;
          return coin;
      }),
      isLightning([this] {
          if (type.get() != WalletType::bitcoin)
              return false;
          if (sameCurrency(selectedCurrency.get().crypto, lightningBitcoin()))
              return true;
          (void)receivePageOption.get();
          Bitcoin* proxy = bitcoin();
          return proxy && proxy->hasSelectedLightning(*wallet.get());
      }),
      cryptoCurrencySymbol([this] { return parsingOf(*m_appStore).getCryptoSymbol(*requestedCoin.get()); }),
      displayAmount([this] {
          return parsingOf(*m_appStore).getDisplayCryptoAmount(amount.get(), requestedCoin.get());
      }),
      useSatoshi([this] {
          const ReceiveCurrency selected = selectedCurrency.get();
          return !selected.isFiat() && selected.crypto && parsingOf(*m_appStore).useSatoshi(*selected.crypto);
      }),
      selectedCurrencySymbol([this] {
          const ReceiveCurrency selected = selectedCurrency.get();
          if (selected.isFiat())
              return selected.fiat->title().toUpper();
          return parsingOf(*m_appStore).getCryptoSymbol(*selected.crypto);
      }),
      selectedCurrencyDecimals([this] {
          if (useSatoshi.get())
              return 0;
          const ReceiveCurrency selected = selectedCurrency.get();
          return selected.isFiat() ? 2 : selected.crypto->decimals();
      }),
      fiatCurrency([this] { return m_appStore->settingsStore->fiatCurrency.get(); }), isFiatDisabled([this] {
          return m_appStore->settingsStore->fiatApiMode.get() == &FiatApiMode::disabled();
      }),
      fiatAmount([this] {
          const QString coins = amount.get();
          if (coins.isEmpty())
              return QString();
          const ReceiveCurrency selected = selectedCurrency.get();
          if (selected.isFiat() && fetchedRate.get())
              return selectedCurrencyFiatAmount.get();
          const auto price = m_fiatStore->prices.get(priceCoin.get());
          if (!price)
              return QString();
          return twoDecimalText(parseNumber(coins).value_or(0) * *price);
      }),
      selectedCurrencyFiatAmount([this] {
          const auto rate = fetchedRate.get();
          if (!rate)
              return QString();
          return twoDecimalText(parseNumber(amount.get()).value_or(0) * *rate);
      }),
      uri([this] {
          const auto current = wallet.get();
          const WalletType t = type.get();
          const QString coins = amount.get();
          const auto token = tokenCurrency.get();
          (void)receivePageOption.get();
          (void)addressRevision.get();
          if (token && isEvmWalletType(t)) {
              if (const auto erc = std::dynamic_pointer_cast<const Erc20Token>(token)) {
                  EVM* proxy = evm();
                  const QString own =
                      proxy ? proxy->getAddress(*current) : current->walletAddresses().address();
                  return ERC681URI(own, coins, current->chainId().value_or(1), erc->contractAddress(),
                                   erc->decimal())
                      .toString();
              }
          }
          if (t == WalletType::tron)
              if (const auto trc = std::dynamic_pointer_cast<const TronToken>(token)) {
                  Tron* proxy = tron();
                  const QString own =
                      proxy ? proxy->getAddress(*current) : current->walletAddresses().address();
                  return TronURI(own, coins, trc->contractAddress()).toString();
              }
          if (t == WalletType::solana)
              if (const auto spl = std::dynamic_pointer_cast<const SPLToken>(token))
                  return SolanaURI(current->walletAddresses().address(), coins, spl->mintAddress())
                      .toString();
          if (isLightning.get())
              if (const auto request = lightningRequest.get())
                  return request->toString();
          const auto own = current->walletAddresses().getPaymentUri(coins);
          return own ? own->toString() : current->walletAddresses().address();
      }),
      payjoinEndpoint([this] {
          Bitcoin* proxy = bitcoin();
          (void)receivePageOption.get();
          return type.get() == WalletType::bitcoin && proxy ? proxy->getPayjoinEndpoint(*wallet.get())
                                                            : QString();
      }),
      isPayjoinUnavailable([this] { return payjoinEndpoint.get().isEmpty(); }), hasTokensList([this] {
          const WalletType t = type.get();
          return isEvmWalletType(t) || t == WalletType::solana || t == WalletType::tron ||
                 t == WalletType::zano;
      }),
      selectedChainId([this] { return wallet.get()->chainId(); }), qrImage([this] {
          if (isLightning.get())
              return QStringLiteral("assets/images/btc_chain_qr_lightning.svg");
          switch (type.get()) {
          case WalletType::monero:
              return QStringLiteral("assets/images/xmr_chain_qr.svg");
          case WalletType::bitcoin:
              return QStringLiteral("assets/images/btc_chain_qr.svg");
          case WalletType::litecoin:
              return QStringLiteral("assets/images/ltc_chain_qr.svg");
          case WalletType::ethereum:
              return QStringLiteral("assets/images/eth_chain_qr.svg");
          case WalletType::nano:
              return QStringLiteral("assets/images/xno_chain_qr.svg");
          case WalletType::bitcoinCash:
              return QStringLiteral("assets/images/bch_chain_qr.svg");
          case WalletType::polygon:
              return QStringLiteral("assets/images/pol_chain_qr.svg");
          case WalletType::solana:
              return QStringLiteral("assets/images/sol_chain_qr.svg");
          case WalletType::tron:
              return QStringLiteral("assets/images/trx_chain_qr.svg");
          case WalletType::wownero:
              return QStringLiteral("assets/images/wow_chain_qr.svg");
          case WalletType::zano:
              return QStringLiteral("assets/images/zano_chain_qr.svg");
          case WalletType::decred:
              return QStringLiteral("assets/images/dcr_chain_qr.svg");
          case WalletType::dogecoin:
              return QStringLiteral("assets/images/doge_chain_qr.svg");
          case WalletType::base:
              return QStringLiteral("assets/images/base_chain_QR.svg");
          case WalletType::arbitrum:
              return QStringLiteral("assets/images/arbitrum_chain_QR.svg");
          case WalletType::zcash:
              return QStringLiteral("assets/images/zec_icon_qr.svg");
          case WalletType::bsc:
              return QStringLiteral("assets/images/bnb_chain_QR.svg");
          case WalletType::robinhood:
              return QStringLiteral("assets/images/robinhood_chain_QR.svg");
          default:
              return QStringLiteral("assets/new-ui/crypto_full_icons/kvn.svg");
          }
      }),
      monoImage([this] {
          switch (type.get()) {
          case WalletType::tron:
              return QStringLiteral("assets/images/trx_chain_mono.svg");
          case WalletType::zano:
              return QStringLiteral("assets/images/zano_chain_mono.svg");
          case WalletType::solana:
              return QStringLiteral("assets/images/sol_chain_mono.svg");
          case WalletType::polygon:
              return QStringLiteral("assets/images/pol_chain_mono.svg");
          case WalletType::base:
              return QStringLiteral("assets/images/base_chain_mono.svg");
          case WalletType::arbitrum:
              return QStringLiteral("assets/images/arbitrum_chain_mono.svg");
          case WalletType::bsc:
              return QStringLiteral("assets/images/bnb_chain_mono.svg");
          case WalletType::robinhood:
              return QStringLiteral("assets/images/robinhood_chain_mono.svg");
          default:
              return QStringLiteral("assets/images/eth_chain_mono.svg");
          }
      }),
      m_appStore(std::move(appStore)), m_fiatStore(std::move(fiatStore)),
      m_priceSource(std::move(priceSource)) {
    init();
}

WalletAddressListViewModel::~WalletAddressListViewModel() {
    *m_alive = false;
}

void WalletAddressListViewModel::init() {
    const auto current = _wallet.get();
    std::vector<ListItem> headers;
    if (!current->walletAddresses().hiddenAddresses.empty())
        headers.push_back(ListItem{ListItem::Kind::hiddenHeader, nullptr});
    if (current->type() == WalletType::monero)
        headers.push_back(ListItem{ListItem::Kind::accountHeader, nullptr});
    headers.push_back(ListItem{ListItem::Kind::addressHeader, nullptr});
    m_headers = std::move(headers);
    if (current->isEnabledAutoGenerateSubaddress())
        current->walletAddresses().setAddress(current->walletAddresses().latestAddress());
}

void WalletAddressListViewModel::onWalletChange(const std::shared_ptr<WalletBase>& newWallet) {
    if (!newWallet)
        return; // the wallet closed: nothing to list until another one is current
    reactive::runInAction([&] {
        init();
        selectedCurrency.set(ReceiveCurrency{newWallet->currency(), nullptr});
        hasAccounts.set(newWallet->type() == WalletType::monero);
        addressRevision.set(addressRevision.get() + 1);
    });
}

std::vector<ListItem> WalletAddressListViewModel::computeAddressList(const std::vector<ListItem>& before) {
    (void)receivePageOption.get();
    (void)addressRevision.get();
    const auto current = wallet.get();
    WalletBase& w = *current;
    const WalletType t = w.type();
    RowList rows(w.walletAddresses().hiddenAddresses, isElectrumWalletType(t));
    if (t == WalletType::monero) {
        if (Monero* proxy = monero()) {
            for (const Subaddress& s : proxy->getSubaddressList(current)->subaddresses()) {
                WalletAddressListItem row;
                row.id = s.id;
                row.address = s.address;
                row.name = s.label;
                row.txCount = s.txCount;
                row.balance = s.balance;
                rows.push(std::move(row));
            }
        }
    } else if (isElectrumWalletType(t)) {
        Bitcoin* proxy = bitcoin();
        RowMaker rowOf(t, *m_appStore);
        if (proxy && t == WalletType::bitcoin && proxy->hasSelectedSilentPayments(w)) {
            for (const auto& a : proxy->getSilentPaymentAddresses(w))
                rows.make([&] { return rowOf(a, false); });
            rows.header();
            for (const auto& a : proxy->getSilentPaymentReceivedAddresses(w))
                rows.make([&] { return rowOf(a, false); });
        } else if (proxy) {
            const QList<ElectrumSubAddress> all = proxy->getSubAddresses(w);
            qsizetype count = all.size();
            // A Litecoin wallet may hold thousands of generated addresses: list up to 20 past the last used.
            if (t == WalletType::litecoin && count > 999) {
                qsizetype lastUsed = -1;
                for (qsizetype i = 0; i < all.size(); ++i)
                    if (all[i].txCount > 0)
                        lastUsed = i;
                count = std::min<qsizetype>(all.size(), 20 + std::max<qsizetype>(lastUsed, 0));
            }
            rows.reserve(std::size_t(count));
            for (qsizetype i = 0; i < count; ++i)
                rows.make([&] { return rowOf(all[i], true); });
        }
    } else if (isEvmWalletType(t)) {
        EVM* proxy = evm();
        WalletAddressListItem row;
        row.address = proxy ? proxy->getAddress(w) : w.walletAddresses().address();
        rows.push(std::move(row));
    } else if (t == WalletType::solana) {
        WalletAddressListItem row;
        row.address = w.walletAddresses().address();
        rows.push(std::move(row));
    } else if (t == WalletType::tron) {
        Tron* proxy = tron();
        WalletAddressListItem row;
        row.address = proxy ? proxy->getAddress(w) : w.walletAddresses().address();
        rows.push(std::move(row));
    } else if (t == WalletType::zcash) {
        if (Zcash* proxy = zcash()) {
            for (const auto& [addressText, label] : proxy->getAddressInfos(w)) {
                WalletAddressListItem row;
                row.address = addressText;
                row.name = label;
                rows.push(std::move(row));
            }
        }
    }
    return rows.finish(before);
}

std::vector<ListItem> WalletAddressListViewModel::forceRecomputeItems() {
    return reactive::untracked([this] { return computeAddressList(m_headers); });
}

QCoro::Task<void> WalletAddressListViewModel::setAddressType(ReceivePageOption option) {
    const auto current = wallet.get();
    const auto alive = m_alive;
    const WalletType t = current->type();
    QString text = option.value;
    if (t == WalletType::bitcoin || t == WalletType::litecoin) {
        if (Bitcoin* proxy = bitcoin()) {
            // The engine knows the two kinds without a script type by their stored names only.
            if (option.value == QLatin1String("Silent Payments"))
                text = QStringLiteral("P2SP");
            else if (option.value != QLatin1String("Lightning"))
                text = proxy->getBitcoinAddressType(option);
            receivePageOption.set(text);
            co_await proxy->setAddressType(*current, text);
        }
    } else if (t == WalletType::zcash) {
        receivePageOption.set(text);
        if (Zcash* proxy = zcash())
            co_await proxy->setAddressType(*current, option);
    } else {
        receivePageOption.set(text);
    }
    // The engine changed the shown address; everything that depends on it reads it again.
    if (*alive)
        addressRevision.set(addressRevision.get() + 1);
}

QString WalletAddressListViewModel::setAddress(const WalletAddressListItem& item) {
    reactive::runInAction([&] {
        wallet.get()->walletAddresses().setAddress(item.address);
        addressRevision.set(addressRevision.get() + 1);
    });
    return item.address;
}

QCoro::Task<void> WalletAddressListViewModel::toggleHideAddress(std::shared_ptr<WalletAddressListItem> item) {
    const auto current = wallet.get();
    const auto alive = m_alive;
    auto& book = current->walletAddresses();
    reactive::runInAction([&] {
        if (!item->isHidden) {
            item->isHidden = true;
            book.hiddenAddresses.add(item->address);
        } else {
            item->isHidden = false;
            book.hiddenAddresses.remove(item->address);
        }
    });
    book.saveAddressesInBox();
    if (current->type() == WalletType::monero) {
        if (Monero* proxy = monero()) {
            const int account = proxy->getCurrentAccount(*current).id;
            co_await proxy->getSubaddressList(current)->update(*current, account);
        }
    }
    if (*alive)
        addressRevision.set(addressRevision.get() + 1);
}

QCoro::Task<std::optional<QString>>
WalletAddressListViewModel::createNewAddress(std::shared_ptr<WalletBase> w) {
    if (isElectrumWalletType(w->type())) {
        Bitcoin* proxy = bitcoin();
        if (!proxy)
            co_return std::nullopt;
        const QString made = co_await proxy->generateNewAddress(*w, QString());
        co_await w->save();
        co_return made;
    }
    if (w->type() == WalletType::monero) {
        Monero* proxy = monero();
        if (!proxy)
            co_return std::nullopt;
        const int account = proxy->getCurrentAccount(*w).id;
        auto list = proxy->getSubaddressList(w);
        co_await list->addSubaddress(*w, account, QString());
        const QList<Subaddress> subaddresses = list->subaddresses();
        if (subaddresses.isEmpty())
            co_return std::nullopt;
        const QString made = subaddresses.first().address; // the list puts the newest first
        w->walletAddresses().manualAddresses.add(made);
        co_await w->save();
        co_return made;
    }
    co_return std::nullopt;
}

QCoro::Task<void> WalletAddressListViewModel::rotateAddress() {
    if (isRotatingAddress.get())
        co_return;
    isRotatingAddress.set(true);
    const auto alive = m_alive;
    const auto current = wallet.get();
    try {
        const std::optional<QString> made = co_await createNewAddress(current);
        if (!*alive)
            co_return;
        if (made) {
            reactive::runInAction([&] {
                current->walletAddresses().setAddress(*made);
                addressRevision.set(addressRevision.get() + 1);
            });
        }
    } catch (...) {
        if (*alive)
            isRotatingAddress.set(false);
        throw;
    }
    isRotatingAddress.set(false);
}

QCoro::Task<void> WalletAddressListViewModel::dismissInfobox() {
    const auto info = wallet.get()->walletInfo();
    info->receiveInfoboxDismissed = true;
    info->save();
    co_return;
}

// ---- the request ----

std::vector<CryptoCurrency::Ptr> WalletAddressListViewModel::tokenCurrencies() const {
    std::vector<CryptoCurrency::Ptr> out;
    for (const auto& [currency, balance] : wallet.get()->balance.entries())
        out.push_back(currency);
    return out;
}

std::vector<ReceiveCurrency> WalletAddressListViewModel::currencies() const {
    std::vector<ReceiveCurrency> out;
    out.push_back(
        ReceiveCurrency{tokenCurrency.get() ? tokenCurrency.get() : wallet.get()->currency(), nullptr});
    for (const FiatCurrency* fiat : FiatCurrency::all())
        out.push_back(ReceiveCurrency{nullptr, fiat});
    return out;
}

int WalletAddressListViewModel::selectedCurrencyIndex() const {
    const auto all = currencies();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == selectedCurrency.get())
            return int(i);
    return -1;
}

int WalletAddressListViewModel::tokenCurrencyIndex() const {
    const auto token = tokenCurrency.get();
    if (!token)
        return 0;
    const auto all = tokenCurrencies();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (sameCurrency(all[i], token))
            return int(i);
    return -1;
}

bool WalletAddressListViewModel::hasPayjoin() const {
    if (type.get() != WalletType::bitcoin || isLightning.get() || isSilentPayments.get())
        return false;
    const QString host = QUrl(payjoinEndpoint.get()).host();
    return !host.isEmpty() && uri.get().contains(host);
}

void WalletAddressListViewModel::setTokenCurrency(const CryptoCurrency::Ptr& currency) {
    reactive::runInAction([&] {
        if (sameCurrency(currency, lightningBitcoin())) {
            tokenCurrency.set(nullptr);
            selectedCurrency.set(ReceiveCurrency{lightningBitcoin(), nullptr});
        } else if (sameCurrency(currency, wallet.get()->currency())) {
            tokenCurrency.set(nullptr);
            selectedCurrency.set(ReceiveCurrency{wallet.get()->currency(), nullptr});
        } else {
            tokenCurrency.set(currency);
            if (!selectedCurrency.get().isFiat())
                selectedCurrency.set(ReceiveCurrency{currency, nullptr});
        }
    });
    // A fiat amount asks for the price of the coin now requested.
    if (selectedCurrency.get().isFiat())
        selectCurrency(selectedCurrency.get());
}

void WalletAddressListViewModel::selectCurrency(const ReceiveCurrency& currency) {
    reactive::runInAction([&] {
        selectedCurrency.set(currency);
        fetchedRate.set(std::nullopt);
    });
    ++m_rateSequence; // any fetch still running is for an earlier choice
    if (!currency.isFiat())
        return;
    if (currency.fiat == fiatCurrency.get()) {
        convertFiat();
        return;
    }
    // Until the rate arrives no coin amount is offered: a QR at another currency's price would ask the
    // payer for the wrong sum.
    convertFiat();
    printV(QStringLiteral("Requesting Fiat rate for ") + priceCoin.get()->title() + QLatin1Char('-') +
           currency.fiat->title());
    ExceptionHandler::runGuarded(fetchRate(currency.fiat, m_rateSequence));
}

QCoro::Task<void> WalletAddressListViewModel::fetchRate(const FiatCurrency* fiat, int sequence) {
    if (!m_priceSource)
        co_return;
    const auto alive = m_alive;
    const CryptoCurrency::Ptr coin = priceCoin.get();
    const bool torOnly = m_appStore->settingsStore->fiatApiMode.get() == &FiatApiMode::torOnly();
    std::optional<double> rate;
    try {
        rate = co_await m_priceSource->fetchPrice(coin, fiat, torOnly);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Fiat rate failed: ") + QString::fromUtf8(e.what()));
    }
    if (!*alive || sequence != m_rateSequence)
        co_return; // a newer choice or fetch holds
    printV(QStringLiteral("Received Fiat rate 1 ") + coin->title() + QStringLiteral(" = ") +
           QString::number(rate.value_or(0)) + QLatin1Char(' ') + fiat->title());
    fetchedRate.set(rate.value_or(0));
    convertFiat();
}

void WalletAddressListViewModel::convertFiat() {
    const ReceiveCurrency selected = selectedCurrency.get();
    if (!selected.isFiat())
        return;
    std::optional<double> rate;
    if (selected.fiat == fiatCurrency.get())
        rate = m_fiatStore->prices.get(priceCoin.get()).value_or(0);
    else
        rate = fetchedRate.get();
    const QString typed = fiatInput.get();
    if (!rate || typed.isEmpty()) {
        amount.set(QString());
        return;
    }
    if (*rate <= 0) {
        printV(QStringLiteral("Invalid Fiat Rate ") + QString::number(*rate));
        amount.set(QString());
        return;
    }
    const auto value = parseNumber(typed);
    amount.set(value ? QString::number(*value / *rate, 'f', 8) : QString());
}

std::optional<QString> WalletAddressListViewModel::amountError(const QString& text) const {
    if (text.isEmpty())
        return std::nullopt;
    const ReceiveCurrency selected = selectedCurrency.get();
    if (selected.isFiat())
        return writtenAmountError(text, 2);
    const AmountValidator validator(m_appStore->amountParsingProxy.get(), selected.crypto, std::nullopt,
                                    false, fixedSupplyText(selected.crypto));
    return validator(text);
}

void WalletAddressListViewModel::changeAmount(const QString& text) {
    reactive::runInAction([&] {
        const ReceiveCurrency selected = selectedCurrency.get();
        if (selected.isFiat()) {
            fiatInput.set(text);
            convertFiat();
        } else {
            amount.set(parsingOf(*m_appStore).getCanonicalCryptoAmount(text, selected.crypto));
        }
    });
    if (isLightning.get())
        ExceptionHandler::runGuarded(requestLightning(amount.get()));
}

QCoro::Task<void> WalletAddressListViewModel::requestLightning(QString canonical) {
    const int sequence = ++m_lightningSequence;
    const auto alive = m_alive;
    const auto current = wallet.get();
    auto request = co_await current->walletAddresses().getPaymentRequestUri(canonical);
    // An invoice for an amount the user has since changed must not replace the newer one.
    if (*alive && sequence == m_lightningSequence)
        lightningRequest.set(std::move(request));
}

} // namespace qv
