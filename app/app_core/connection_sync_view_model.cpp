#include "app_core/connection_sync_view_model.h"

#include "app_core/exception_handler.h"
#include "app_core/tor_utils.h"
#include "proxies/evm/evm.h"
#include "proxies/tron/tron.h"

#include <QStringList>

namespace qv {

namespace {

auto chainIs(const std::shared_ptr<WalletBase>& wallet, int id) {
    return [w = wallet.get(), id] { return w->chainId() == std::optional<int>(id); };
}

auto field(const reactive::Observable<bool>& f) {
    return [&f] { return f.get(); };
}

QString line(const char* name, bool value) {
    return QString::fromUtf8(name) + QStringLiteral(": ") + (value ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

QString ConnectionSyncViewModel::torNoticeText() {
    return QStringLiteral("This is an experimental feature, not all connections made from Corvane Wallet support "
                          "Tor routing - some connections may use clearnet, in order to fully route app traffic "
                          "use Tor with VPN mode.");
}

ConnectionSyncViewModel::ConnectionSyncViewModel(SettingsStore& s, std::shared_ptr<WalletBase> wallet,
                                                 ConnectionSyncEnvironment environment)
    : exchangeStatus([&s] { return s.exchangeStatus.get(); }),
      fiatApiMode([&s] { return s.fiatApiMode.get(); }),
      disableAutomaticExchangeStatusUpdates(field(s.disableAutomaticExchangeStatusUpdates)),
      builtinTor(field(s.currentBuiltinTor)),
      hasPowNodes([w = wallet.get()] { return w->type() == WalletType::nano || w->type() == WalletType::banano; }),
      useMempoolFeeAPI(field(s.useMempoolFeeAPI)),
      canUseMempoolFeeAPI([w = wallet.get()] { return w->type() == WalletType::bitcoin; }),
      useBlinkProtection(field(s.useBlinkProtection)), useEtherscan(field(s.useEtherscan)),
      usePolygonScan(field(s.usePolygonScan)), useBaseScan(field(s.useBaseScan)),
      useRobinhoodScan(field(s.useRobinhoodScan)), useArbiScan(field(s.useArbiScan)),
      useBscScan(field(s.useBscScan)), useTronGrid(field(s.useTronGrid)), canUseEtherscan(chainIs(wallet, 1)),
      canUsePolygonScan(chainIs(wallet, 137)), canUseBaseScan(chainIs(wallet, 8453)),
      canUseRobinhoodScan(chainIs(wallet, 4663)), canUseArbiScan(chainIs(wallet, 42161)),
      canUseBscScan(chainIs(wallet, 56)),
      canUseTronGrid([w = wallet.get()] { return w->type() == WalletType::tron; }),
      lookupTwitter(field(s.lookupsTwitter)), looksUpUnstoppableDomains(field(s.lookupsUnstoppableDomains)),
      looksUpOpenAlias(field(s.lookupsOpenAlias)), looksUpYatService(field(s.lookupsYatService)),
      lookupsFio(field(s.lookupsFio)), looksUpENS(field(s.lookupsENS)), looksUpMastodon(field(s.lookupsMastodon)),
      lookupsNostr(field(s.lookupsNostr)), lookupsThorChain(field(s.lookupsThorChain)),
      looksUpWellKnown(field(s.lookupsWellKnown)), lookupsZanoAlias(field(s.lookupsZanoAlias)),
      lookupsBip353(field(s.lookupsBip353)), lookupsZcashAddress(field(s.lookupsZcashAddress)),
      lookupsZcashNames(field(s.lookupsZcashNames)), lookupsLNUrlPay(field(s.lookupsLNUrl)), m_settings(s),
      m_wallet(std::move(wallet)), m_env(std::move(environment)) {}

bool ConnectionSyncViewModel::hasRescan() const {
    const WalletType type = m_wallet->type();
    return m_wallet->hasRescan() && type != WalletType::bitcoin && type != WalletType::litecoin;
}

bool ConnectionSyncViewModel::canUseBlinkProtection() const {
    const std::optional<int> chain = m_wallet->chainId();
    return chain == 1 || chain == 8453;
}

reactive::Observable<bool>* ConnectionSyncViewModel::lookupField(AddressSource source) const {
    SettingsStore& s = m_settings;
    switch (source) {
    case AddressSource::twitter:
        return &s.lookupsTwitter;
    case AddressSource::unstoppableDomains:
        return &s.lookupsUnstoppableDomains;
    case AddressSource::openAlias:
        return &s.lookupsOpenAlias;
    case AddressSource::yatRecord:
        return &s.lookupsYatService;
    case AddressSource::fio:
        return &s.lookupsFio;
    case AddressSource::ens:
        return &s.lookupsENS;
    case AddressSource::mastodon:
        return &s.lookupsMastodon;
    case AddressSource::nostr:
        return &s.lookupsNostr;
    case AddressSource::thorChain:
        return &s.lookupsThorChain;
    case AddressSource::wellKnown:
        return &s.lookupsWellKnown;
    case AddressSource::zanoAlias:
        return &s.lookupsZanoAlias;
    case AddressSource::bip353:
        return &s.lookupsBip353;
    case AddressSource::zcashAddress:
        return &s.lookupsZcashAddress;
    case AddressSource::zcashName:
        return &s.lookupsZcashNames;
    case AddressSource::lnurlPay:
        return &s.lookupsLNUrl;
    case AddressSource::contact:
    case AddressSource::notParsed:
        break;
    }
    return nullptr;
}

bool ConnectionSyncViewModel::lookupValue(AddressSource source) const {
    const reactive::Observable<bool>* f = lookupField(source);
    return f && f->get();
}

void ConnectionSyncViewModel::setLookupValue(AddressSource source, bool value) {
    if (reactive::Observable<bool>* f = lookupField(source))
        reactive::runInAction([&] { f->set(value); });
}

void ConnectionSyncViewModel::setExchangeApiMode(const ExchangeApiMode* mode) {
    reactive::runInAction([&] { m_settings.exchangeStatus.set(mode); });
}

void ConnectionSyncViewModel::setFiatMode(const FiatApiMode* mode) {
    reactive::runInAction([&] { m_settings.fiatApiMode.set(mode); });
}

void ConnectionSyncViewModel::setUseMempoolFeeAPI(bool value) {
    reactive::runInAction([&] { m_settings.useMempoolFeeAPI.set(value); });
}

void ConnectionSyncViewModel::setUseBlinkProtection(bool value) {
    reactive::runInAction([&] { m_settings.useBlinkProtection.set(value); });
}

void ConnectionSyncViewModel::setDisableAutomaticExchangeStatusUpdates(bool value) {
    reactive::runInAction([&] { m_settings.disableAutomaticExchangeStatusUpdates.set(value); });
}

void ConnectionSyncViewModel::setUseTronGrid(bool value) {
    reactive::runInAction([&] {
        m_settings.useTronGrid.set(value);
        if (m_env.tron)
            m_env.tron->updateTronGridUsageState(*m_wallet, value);
    });
}

void ConnectionSyncViewModel::setScanProvider(reactive::Observable<bool>& f, bool value) {
    reactive::runInAction([&] {
        f.set(value);
        if (m_env.evm)
            m_env.evm->updateScanProviderUsageState(*m_wallet, value);
    });
}

void ConnectionSyncViewModel::setUseEtherscan(bool value) {
    setScanProvider(m_settings.useEtherscan, value);
}
void ConnectionSyncViewModel::setUsePolygonScan(bool value) {
    setScanProvider(m_settings.usePolygonScan, value);
}
void ConnectionSyncViewModel::setUseBaseScan(bool value) {
    setScanProvider(m_settings.useBaseScan, value);
}
void ConnectionSyncViewModel::setUseRobinhoodScan(bool value) {
    setScanProvider(m_settings.useRobinhoodScan, value);
}
void ConnectionSyncViewModel::setUseArbiScan(bool value) {
    setScanProvider(m_settings.useArbiScan, value);
}
void ConnectionSyncViewModel::setUseBscScan(bool value) {
    setScanProvider(m_settings.useBscScan, value);
}

void ConnectionSyncViewModel::setBuiltinTor(bool value, QObject* context) {
    reactive::runInAction([&] { m_settings.currentBuiltinTor.set(value); });
    // The switch opens its progress dialog at once; the notice opens after it, so that it is the one on
    // top that the user reads and closes while Tor starts behind it.
    ExceptionHandler::runGuarded(switchTor(value, QPointer<QObject>(context)));
    if (value && m_env.showNotice)
        m_env.showNotice(context, torNoticeTitle(), torNoticeText());
}

QCoro::Task<> ConnectionSyncViewModel::switchTor(bool value, QPointer<QObject> context) {
    // The Tor switch outlives the page and so this view model: everything it needs afterwards is held here.
    SettingsStore* settings = &m_settings;
    const std::shared_ptr<WalletBase> wallet = m_wallet;
    EVM* evm = m_env.evm;
    if (value) {
        QCoro::Task<> starting = ensureTorStarted(context.data());
        co_await std::move(starting);
    } else {
        QCoro::Task<> stopping = ensureTorStopped(context.data());
        co_await std::move(stopping);
    }
    if (settings->currentBuiltinTor.get() != value)
        co_return;
    const WalletType type = wallet->type();
    const std::optional<int> chainId =
        isEvmWalletType(type) ? (evm ? evm->getSelectedChainId(*wallet) : wallet->chainId()) : std::nullopt;
    auto node = std::make_shared<Node>(settings->getCurrentNode(type, chainId));
    QCoro::Task<void> connecting = wallet->connectToNode(std::move(node));
    co_await std::move(connecting);
}

QString ConnectionSyncViewModel::toString() const {
    QStringList lines;
    lines << QStringLiteral("exchangeStatus: ") + exchangeStatus.get()->title()
          << QStringLiteral("fiatApiMode: ") + fiatApiMode.get()->title()
          << line("disableAutomaticExchangeStatusUpdates", disableAutomaticExchangeStatusUpdates.get())
          << line("builtinTor", builtinTor.get()) << line("hasPowNodes", hasPowNodes.get())
          << line("useMempoolFeeAPI", useMempoolFeeAPI.get())
          << line("canUseMempoolFeeAPI", canUseMempoolFeeAPI.get())
          << line("useBlinkProtection", useBlinkProtection.get()) << line("useEtherscan", useEtherscan.get())
          << line("usePolygonScan", usePolygonScan.get()) << line("useBaseScan", useBaseScan.get())
          << line("useRobinhoodScan", useRobinhoodScan.get()) << line("useArbiScan", useArbiScan.get())
          << line("useBscScan", useBscScan.get()) << line("useTronGrid", useTronGrid.get())
          << line("canUseEtherscan", canUseEtherscan.get()) << line("canUsePolygonScan", canUsePolygonScan.get())
          << line("canUseBaseScan", canUseBaseScan.get())
          << line("canUseRobinhoodScan", canUseRobinhoodScan.get())
          << line("canUseArbiScan", canUseArbiScan.get()) << line("canUseBscScan", canUseBscScan.get())
          << line("canUseTronGrid", canUseTronGrid.get());
    return lines.join(QLatin1Char('\n'));
}

} // namespace qv
