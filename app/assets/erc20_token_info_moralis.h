#pragma once
// The token-metadata service's record of one ERC-20 token, read from a hostile answer: every member's
// type is checked as it is read, and one of another type fails the whole reading.

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qv {

// A member of the answer of another type than the record allows, or a required member missing.
class TokenInfoReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Links {
    std::optional<QString> twitter;
    std::optional<QString> website;
    std::optional<QString> facebook;
    std::optional<QString> reddit;
    std::optional<QString> github;
    std::optional<QString> linkedin;
    std::optional<QString> telegram;

    // Throws TokenInfoReadError.
    static Links fromJson(const QJsonObject& json);
};

struct Erc20TokenInfoMoralis {
    std::optional<QString> address;
    std::optional<QString> addressLabel;
    std::optional<QString> name;
    std::optional<QString> symbol;
    std::optional<QString> decimals;
    std::optional<QString> logo;
    std::optional<QString> logoHash;
    std::optional<QString> thumbnail;
    std::optional<QString> totalSupply;
    std::optional<QString> totalSupplyFormatted;
    std::optional<QString> fullyDilutedValuation;
    std::optional<QString> blockNumber;
    std::optional<qint64> validated;
    std::optional<QString> createdAt;
    std::optional<bool> possibleSpam;
    bool verifiedContract = false;
    std::optional<Links> links;
    std::optional<qint64> securityScore;

    // Throws TokenInfoReadError.
    static Erc20TokenInfoMoralis fromJson(const QJsonObject& json);
};

} // namespace qv
