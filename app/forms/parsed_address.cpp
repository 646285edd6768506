#include "forms/parsed_address.h"

namespace qv {

namespace {

struct SourceRow {
    AddressSource source;
    const char* member;
    AddressSourceInfo info;
};

const std::array<SourceRow, 17>& sourceRows() {
    static const std::array<SourceRow, 17> rows{{
        {AddressSource::twitter, "twitter", {QStringLiteral("X (Twitter)"), {}, QStringLiteral("twitter")}},
        {AddressSource::unstoppableDomains,
         "unstoppableDomains",
         {QStringLiteral("Unstoppable Domains"), {}, QStringLiteral("unstoppable")}},
        {AddressSource::openAlias,
         "openAlias",
         {QStringLiteral("OpenAlias"), {}, QStringLiteral("openalias")}},
        {AddressSource::yatRecord, "yatRecord", {QStringLiteral("Yat"), {}, QStringLiteral("yat")}},
        {AddressSource::fio, "fio", {QStringLiteral("FIO"), {}, QStringLiteral("fio")}},
        {AddressSource::ens, "ens", {QStringLiteral("Ethereum Name Service"), {}, QStringLiteral("ens")}},
        {AddressSource::mastodon, "mastodon", {QStringLiteral("Mastodon"), {}, QStringLiteral("mastodon")}},
        {AddressSource::nostr, "nostr", {QStringLiteral("Nostr"), {}, QStringLiteral("nostr")}},
        {AddressSource::thorChain,
         "thorChain",
         {QStringLiteral("THORChain"), {}, QStringLiteral("thorchain")}},
        {AddressSource::wellKnown,
         "wellKnown",
         {QStringLiteral(".well-known"), {}, QStringLiteral("well-known")}},
        {AddressSource::zanoAlias, "zanoAlias", {QStringLiteral("Zano Alias"), {}, QStringLiteral("zano")}},
        {AddressSource::bip353, "bip353", {QStringLiteral("BIP-353"), {}, QStringLiteral("bip353")}},
        {AddressSource::zcashAddress,
         "zcashAddress",
         {QStringLiteral("Zcash profile"), {}, QStringLiteral("zcash-address")}},
        {AddressSource::zcashName,
         "zcashName",
         {QStringLiteral("Zcash names"), {}, QStringLiteral("zcash-name")}},
        {AddressSource::lnurlPay, "lnurlPay", {QStringLiteral("LNURL-pay"), {}, QStringLiteral("lnurl")}},
        {AddressSource::contact, "contact", {QStringLiteral("Contact"), {}, QStringLiteral("contact")}},
        {AddressSource::notParsed, "notParsed", {QString(), {}, QString()}},
    }};
    return rows;
}

const SourceRow& rowOf(AddressSource source) {
    return sourceRows()[static_cast<std::size_t>(source)];
}

} // namespace

const AddressSourceInfo& addressSourceInfo(AddressSource source) {
    return rowOf(source).info;
}

QString addressSourceText(AddressSource source) {
    return QStringLiteral("AddressSource.") + QLatin1String(rowOf(source).member);
}

const std::array<AddressSource, 15>& lookupSources() {
    using S = AddressSource;
    static const std::array<AddressSource, 15> order{
        S::lnurlPay,  S::twitter, S::mastodon,  S::yatRecord,    S::unstoppableDomains,
        S::openAlias, S::ens,     S::zcashName, S::zcashAddress, S::wellKnown,
        S::zanoAlias, S::bip353,  S::fio,       S::thorChain,    S::nostr};
    return order;
}

std::optional<QString> ParsedAddress::addressFor(const CryptoCurrency::Ptr& currency) const {
    const auto found = addresses.find(currency);
    if (found == addresses.end())
        return std::nullopt;
    return found->second;
}

} // namespace qv
