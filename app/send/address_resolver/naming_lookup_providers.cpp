#include "send/address_resolver/naming_lookup_providers.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "forms/address_resolver_utils.h"
#include "forms/address_validator.h"
#include "forms/validators.h"
#include "send/address_resolver/yat_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace qv {

namespace cr = currency_raw;
using lookup::currency;

namespace {

const HttpHeaders kJson = [] {
    HttpHeaders h;
    h.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    return h;
}();

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray jsonBody(const QString& key, const QString& value) {
    QJsonObject o;
    o.insert(key, value);
    return compact(o);
}

QByteArray fioAddressBody(const QString& handle, const QString& code) {
    QJsonObject o;
    o.insert(QStringLiteral("fio_address"), handle);
    o.insert(QStringLiteral("chain_code"), code);
    o.insert(QStringLiteral("token_code"), code);
    return compact(o);
}

// A JSON-RPC 2.0 request whose params are one named text.
QByteArray jsonRpc(int id, const QString& method, const QString& key, const QString& value) {
    QJsonObject params;
    params.insert(key, value);
    QJsonObject o;
    o.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("method"), method);
    o.insert(QStringLiteral("params"), params);
    return compact(o);
}

QString currentError() {
    return describeError(std::current_exception());
}

} // namespace

// ---- FIO ----

FioAddressProvider::FioAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::fio, &SettingsStore::lookupsFio, commonLookupCurrencies()),
      m_endpoints(std::move(endpoints)) {}

bool FioAddressProvider::canHandle(const QString& text) const {
    return !text.startsWith(QLatin1Char('@')) && text.contains(QLatin1Char('@')) &&
           !text.contains(QLatin1Char('.'));
}

QCoro::Task<bool> FioAddressProvider::checkAvail(QString handle) const {
    const HttpResponse response = co_await ProxyWrapper::instance().post(
        jsonBody(QStringLiteral("fio_name"), handle),
        lookup::join(m_endpoints.fioApi, QStringLiteral("/v1/chain/avail_check")), lookup::kMaxAnswerBytes,
        kJson);
    if (response.statusCode != 200)
        co_return false;
    co_return lookup::jsonObject(response.body).value(QStringLiteral("is_registered")).toInt() == 1;
}

QCoro::Task<std::optional<QString>> FioAddressProvider::getPubAddress(QString handle, QString title) const {
    const QString code = title.toUpper();
    const HttpResponse response = co_await ProxyWrapper::instance().post(
        fioAddressBody(handle, code),
        lookup::join(m_endpoints.fioApi, QStringLiteral("/v1/chain/get_pub_address")),
        lookup::kMaxAnswerBytes, kJson);
    const QJsonObject answer = lookup::jsonObject(response.body);
    if (response.statusCode == 400) {
        printV(answer.value(QStringLiteral("error")).toVariant().toString() + QLatin1Char('\n') +
               answer.value(QStringLiteral("message")).toString());
        co_return std::nullopt;
    }
    if (response.statusCode != 200) {
        printV(QStringLiteral("Error fetching public address for token ") + code + QStringLiteral(": ") +
               answer.value(QStringLiteral("message")).toString(QStringLiteral("Unknown error")));
        co_return std::nullopt;
    }
    const QString address = answer.value(QStringLiteral("public_address")).toString();
    if (address.isEmpty())
        co_return std::nullopt;
    co_return address;
}

QCoro::Task<std::vector<ParsedAddress>>
FioAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text, const WalletBase*) {
    try {
        const bool registered = co_await checkAvail(text);
        if (!registered)
            co_return std::vector<ParsedAddress>{};
        CurrencyAddressMap addresses;
        for (const CryptoCurrency::Ptr& c : currencies) {
            const std::optional<QString> address = co_await getPubAddress(text, c->title());
            if (address)
                addresses.emplace(c, *address);
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::fio, std::move(addresses), text);
    } catch (...) {
        printV(QStringLiteral("FioAddressProvider.resolve error: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- Unstoppable ----

UnstoppableAddressProvider::UnstoppableAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::unstoppableDomains, &SettingsStore::lookupsUnstoppableDomains,
                             {currency(cr::xmr), currency(cr::btc)}),
      m_endpoints(std::move(endpoints)) {}

bool UnstoppableAddressProvider::canHandle(const QString& text) const {
    QString domain = text;
    domain.replace(QLatin1Char('@'), QLatin1Char('.'));
    const QStringList parts = domain.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.front().isEmpty() || parts.back().isEmpty())
        return false;
    return unstoppableTopLevelDomains().contains(parts.back().trimmed(), Qt::CaseSensitive);
}

QCoro::Task<QString> UnstoppableAddressProvider::fetchUnstoppableDomainAddress(LookupEndpoints endpoints,
                                                                               QString domain,
                                                                               QString title) {
    try {
        const QUrl url =
            lookup::join(endpoints.unstoppableApi, QStringLiteral("/profile/public/") +
                                                       QString::fromLatin1(QUrl::toPercentEncoding(domain)) +
                                                       QStringLiteral("?fields=records"));
        const HttpResponse response = co_await ProxyWrapper::instance().get(url, lookup::kMaxAnswerBytes);
        const QJsonObject body = lookup::jsonObject(response.body);
        const QString where = url.toString();
        if (!body.value(QStringLiteral("records")).isObject())
            throw ServerResponseException(QStringLiteral(".records response from ") + where +
                                          QStringLiteral(" is empty"));
        const QJsonObject records = body.value(QStringLiteral("records")).toObject();
        const QString key = QStringLiteral("crypto.") + title.toUpper() + QStringLiteral(".address");
        if (!records.contains(key))
            throw ServerResponseException(QStringLiteral(".records.") + key +
                                          QStringLiteral(" response from ") + where +
                                          QStringLiteral(" is empty"));
        co_return records.value(key).toString();
    } catch (...) {
        printV(QStringLiteral("Unstoppable domain error: ") + currentError());
    }
    co_return QString();
}

QCoro::Task<std::vector<ParsedAddress>>
UnstoppableAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                    const WalletBase*) {
    try {
        QString domain = text;
        domain.replace(QLatin1Char('@'), QLatin1Char('.'));
        CurrencyAddressMap addresses;
        for (const CryptoCurrency::Ptr& c : currencies) {
            const QString address = co_await fetchUnstoppableDomainAddress(m_endpoints, domain, c->title());
            if (!address.isEmpty())
                addresses.emplace(c, address);
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::unstoppableDomains, std::move(addresses), domain, QString(),
                                 domain);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving Unstoppable Domain: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

QCoro::Task<CurrencyAddressMap> resolveUnstoppableDomainFromText(LookupEndpoints endpoints,
                                                                 std::vector<CryptoCurrency::Ptr> currencies,
                                                                 QString text) {
    CurrencyAddressMap addresses;
    const QString domain = AddressResolverUtils::extractUnstoppableDomain(text);
    if (domain.isEmpty())
        co_return addresses;
    for (const CryptoCurrency::Ptr& c : currencies) {
        const QString address =
            co_await UnstoppableAddressProvider::fetchUnstoppableDomainAddress(endpoints, domain, c->title());
        if (!address.isEmpty())
            addresses.emplace(c, address);
    }
    co_return addresses;
}

// ---- Yat ----

YatAddressProvider::YatAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::yatRecord, &SettingsStore::lookupsYatService,
                             {currency(cr::xmr), currency(cr::btc), currency(cr::eth), currency(cr::ltc)}),
      m_endpoints(std::move(endpoints)) {}

bool YatAddressProvider::canHandle(const QString& text) const {
    return hasOnlyEmojis(text);
}

QCoro::Task<std::vector<ParsedAddress>>
YatAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text, const WalletBase*) {
    try {
        const YatService yat(m_endpoints);
        CurrencyAddressMap addresses;
        for (const CryptoCurrency::Ptr& c : currencies) {
            const std::vector<YatRecord> records = co_await yat.fetchYatAddress(text, c->title());
            if (records.empty())
                continue;
            const YatRecord* chosen = &records.front();
            if (c->raw() == cr::xmr)
                for (const YatRecord& r : records)
                    if (r.isMoneroSub()) {
                        chosen = &r;
                        break;
                    }
            // A record without an address is no payee.
            if (!chosen->address.isEmpty())
                addresses.emplace(c, chosen->address);
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::yatRecord, std::move(addresses), text);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving Yat address: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- Zano ----

ZanoAliasAddressProvider::ZanoAliasAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::zanoAlias, &SettingsStore::lookupsZanoAlias,
                             {currency(cr::zano)}),
      m_endpoints(std::move(endpoints)) {}

QCoro::Task<std::optional<QString>> ZanoAliasAddressProvider::fetchZanoAliasAddress(QString alias) const {
    try {
        const HttpResponse response = co_await ProxyWrapper::instance().post(
            jsonRpc(0, QStringLiteral("get_alias_details"), QStringLiteral("alias"), alias),
            lookup::join(m_endpoints.zanoDaemon, QStringLiteral("/json_rpc")), lookup::kMaxAnswerBytes,
            kJson);
        const QJsonValue address = lookup::jsonObject(response.body)
                                       .value(QStringLiteral("result"))
                                       .toObject()
                                       .value(QStringLiteral("alias_details"))
                                       .toObject()
                                       .value(QStringLiteral("address"));
        if (!address.isString())
            co_return std::nullopt;
        co_return address.toString();
    } catch (...) {
        printV(QStringLiteral("[address resolver] Zano Alias error: ") + currentError());
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<ParsedAddress>>
ZanoAliasAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                  const WalletBase*) {
    try {
        const CryptoCurrency::Ptr zano = currency(cr::zano);
        if (!lookup::contains(currencies, zano))
            co_return std::vector<ParsedAddress>{};
        QString alias = text;
        alias.remove(alias.indexOf(QLatin1Char('@')), 1);
        if (alias.isEmpty())
            co_return std::vector<ParsedAddress>{};
        const std::optional<QString> address = co_await fetchZanoAliasAddress(alias);
        if (!address || address->isEmpty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::zanoAlias, lookup::only(zano, *address), text);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving Zano Alias: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- Zcash names ----

namespace {

std::optional<QString> zcashName(const QString& text) {
    QString name = text.toLower().trimmed();
    if (name.endsWith(QStringLiteral(".zcash")))
        name.chop(6);
    else if (name.endsWith(QStringLiteral(".zec")))
        name.chop(4);
    else
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,63}$"));
    if (!pattern.match(name).hasMatch())
        return std::nullopt;
    return name;
}

} // namespace

ZcashNameAddressProvider::ZcashNameAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::zcashName, &SettingsStore::lookupsZcashNames,
                             {currency(cr::zec)}),
      m_endpoints(std::move(endpoints)) {}

bool ZcashNameAddressProvider::canHandle(const QString& text) const {
    const QString lower = text.toLower();
    return lower.endsWith(QStringLiteral(".zec")) || lower.endsWith(QStringLiteral(".zcash"));
}

QCoro::Task<std::optional<QString>> ZcashNameAddressProvider::fetchZcashNamesAddress(QString text) const {
    const std::optional<QString> name = zcashName(text);
    if (!name || m_endpoints.zcashNamesRpc.isEmpty())
        co_return std::nullopt;
    try {
        const HttpResponse response = co_await ProxyWrapper::instance().post(
            jsonRpc(1, QStringLiteral("resolve"), QStringLiteral("query"), *name),
            QUrl(m_endpoints.zcashNamesRpc), lookup::kMaxAnswerBytes, kJson);
        if (response.statusCode != 200) {
            printV(QStringLiteral("ZcashNames: non-200 status ") + QString::number(response.statusCode) +
                   QStringLiteral(" for ") + *name);
            co_return std::nullopt;
        }
        const QJsonObject body = lookup::jsonObject(response.body);
        if (body.contains(QStringLiteral("error")) && !body.value(QStringLiteral("error")).isNull())
            co_return std::nullopt;
        const QJsonValue result = body.value(QStringLiteral("result"));
        const QString address = result.toObject().value(QStringLiteral("address")).toString();
        if (!result.isObject() || address.isEmpty())
            co_return std::nullopt;
        const std::optional<QString> pattern =
            AddressValidator::getAddressFromStringPattern(*currency(cr::zec));
        if (!pattern || !QRegularExpression(QStringLiteral("^(?:") + *pattern + QStringLiteral(")$"))
                             .match(address)
                             .hasMatch()) {
            printV(QStringLiteral("ZcashNames: returned address failed validation for ") + *name);
            co_return std::nullopt;
        }
        co_return address;
    } catch (...) {
        printV(QStringLiteral("ZcashNames: lookup failed for ") + *name + QStringLiteral(": ") +
               currentError());
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<ParsedAddress>> ZcashNameAddressProvider::resolve(std::vector<CryptoCurrency::Ptr>,
                                                                          QString text, const WalletBase*) {
    try {
        const std::optional<QString> address = co_await fetchZcashNamesAddress(text);
        if (!address || address->isEmpty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::zcashName, lookup::only(currency(cr::zec), *address), text,
                                 QString(), text);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving Zcash Name: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- Zcash profile page ----

ZcashMeAddressProvider::ZcashMeAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::zcashAddress, &SettingsStore::lookupsZcashAddress,
                             {currency(cr::zec)}),
      m_endpoints(std::move(endpoints)) {}

bool ZcashMeAddressProvider::canHandle(const QString& text) const {
    const QString trimmed = text.trimmed();
    return trimmed.toLower().startsWith(m_endpoints.zcashProfileHost.toLower() + QLatin1Char('/')) &&
           !trimmed.split(QLatin1Char('/')).back().isEmpty();
}

QCoro::Task<std::vector<ParsedAddress>> ZcashMeAddressProvider::resolve(std::vector<CryptoCurrency::Ptr>,
                                                                        QString text, const WalletBase*) {
    try {
        const QString handle = text.trimmed().split(QLatin1Char('/')).back();
        if (handle.isEmpty())
            co_return std::vector<ParsedAddress>{};
        HttpResponse response;
        try {
            response = co_await ProxyWrapper::instance().get(
                QUrl(QStringLiteral("https://") + m_endpoints.zcashProfileHost + QLatin1Char('/') +
                     QString::fromLatin1(QUrl::toPercentEncoding(handle))),
                lookup::kMaxAnswerBytes);
        } catch (...) {
            printV(QStringLiteral("Zcash profile: network failure: ") + currentError());
            co_return std::vector<ParsedAddress>{};
        }
        if (response.statusCode != 200)
            co_return std::vector<ParsedAddress>{};
        static const QRegularExpression address(
            QStringLiteral("(t1[0-9A-Za-z]{33}|t3[0-9A-Za-z]{33}|zs[a-z0-9]{76}|u1[a-z0-9]{1,300})"));
        const QRegularExpressionMatch match = address.match(response.text());
        if (!match.hasMatch())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::zcashAddress,
                                 lookup::only(currency(cr::zec), match.captured(1)), text, QString(), handle);
    } catch (...) {
        printV(QStringLiteral("Zcash profile: lookup failed: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

// ---- THORNames ----

ThorchainAddressProvider::ThorchainAddressProvider(LookupEndpoints endpoints)
    : SwitchedLookupProvider(AddressSource::thorChain, &SettingsStore::lookupsThorChain,
                             commonLookupCurrencies()),
      m_endpoints(std::move(endpoints)) {}

QCoro::Task<std::vector<ParsedAddress>>
ThorchainAddressProvider::resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                  const WalletBase*) {
    try {
        if (text.size() > 30)
            co_return std::vector<ParsedAddress>{};
        for (const CryptoCurrency::Ptr& c : currencies)
            if (AddressResolverUtils::extractAddressByType(text, c))
                co_return std::vector<ParsedAddress>{};
        const std::optional<QHash<QString, QString>> entries =
            co_await ThorNameLookup(m_endpoints.thorchainMidgard).lookupAddressByName(text);
        if (!entries || entries->isEmpty())
            co_return std::vector<ParsedAddress>{};
        CurrencyAddressMap addresses;
        QStringList assigned;
        for (const CryptoCurrency::Ptr& c : currencies) {
            const QString chain = c->title().toUpper();
            QString address = entries->value(chain);
            if (!entries->contains(chain) && chain == QStringLiteral("RUNE"))
                address = entries->value(QStringLiteral("THOR"));
            if (address.isEmpty() || assigned.contains(address))
                continue;
            assigned.push_back(address);
            addresses.emplace(c, address);
        }
        if (addresses.empty())
            co_return std::vector<ParsedAddress>{};
        co_return lookup::single(AddressSource::thorChain, std::move(addresses), text);
    } catch (...) {
        printV(QStringLiteral("[address resolver] Error resolving address: ") + currentError());
    }
    co_return std::vector<ParsedAddress>{};
}

} // namespace qv
