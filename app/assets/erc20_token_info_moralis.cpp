#include "assets/erc20_token_info_moralis.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace qv {

namespace {

[[noreturn]] void wrongType(const char* key, const char* wanted) {
    throw TokenInfoReadError(std::string("member \"") + key + "\" is not " + wanted);
}

// A missing member and JSON null both read as none.
std::optional<QString> text(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "a text");
    return value.toString();
}

std::optional<qint64> integer(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.isDouble() ? value.toDouble() : std::nan("");
    // A fraction or a number beyond what a double holds exactly is no integer.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9007199254740992.0)
        wrongType(key, "an integer");
    return static_cast<qint64>(number);
}

std::optional<bool> boolean(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

} // namespace

Links Links::fromJson(const QJsonObject& json) {
    Links links;
    links.twitter = text(json, "twitter");
    links.website = text(json, "website");
    links.facebook = text(json, "facebook");
    links.reddit = text(json, "reddit");
    links.github = text(json, "github");
    links.linkedin = text(json, "linkedin");
    links.telegram = text(json, "telegram");
    return links;
}

Erc20TokenInfoMoralis Erc20TokenInfoMoralis::fromJson(const QJsonObject& json) {
    Erc20TokenInfoMoralis info;
    info.address = text(json, "address");
    info.addressLabel = text(json, "address_label");
    info.name = text(json, "name");
    info.symbol = text(json, "symbol");
    info.decimals = text(json, "decimals");
    info.logo = text(json, "logo");
    info.logoHash = text(json, "logo_hash");
    info.thumbnail = text(json, "thumbnail");
    info.totalSupply = text(json, "total_supply");
    info.totalSupplyFormatted = text(json, "total_supply_formatted");
    info.fullyDilutedValuation = text(json, "fully_diluted_valuation");
    info.blockNumber = text(json, "block_number");
    info.validated = integer(json, "validated");
    info.createdAt = text(json, "created_at");
    info.possibleSpam = boolean(json, "possible_spam");
    const std::optional<bool> verified = boolean(json, "verified_contract");
    if (!verified)
        throw TokenInfoReadError("member \"verified_contract\" is missing");
    info.verifiedContract = *verified;
    const QJsonValue links = json.value(QLatin1String("links"));
    if (!links.isUndefined() && !links.isNull()) {
        if (!links.isObject())
            wrongType("links", "an object");
        info.links = Links::fromJson(links.toObject());
    }
    info.securityScore = integer(json, "security_score");
    return info;
}

} // namespace qv
