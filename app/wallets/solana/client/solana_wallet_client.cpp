#include "wallets/solana/client/solana_wallet_client.h"

#include "core_services/print_v.h"
#include "qvcommon/encoding.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"

#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

namespace qv {

namespace sc = solanachain;

namespace {

const QString kTokenProgram =
    QString::fromLatin1(sc::kTokenProgram.data(), qsizetype(sc::kTokenProgram.size()));

QJsonObject confirmedBase64() {
    return {{QString::fromLatin1("commitment"), QString::fromLatin1("confirmed")},
            {QString::fromLatin1("encoding"), QString::fromLatin1("base64")}};
}

QJsonObject commitment(const char* level) {
    return {{QString::fromLatin1("commitment"), QString::fromLatin1(level)}};
}

QString addressText(const sc::Bytes& key) {
    return QString::fromStdString(sc::encodeAddress(key));
}

// Base units from a node's integer (JSON number or decimal text); nothing for anything else.
std::optional<BigInt> integerOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d < 0 || d != static_cast<double>(value.toInteger()))
            return std::nullopt;
        return BigInt(value.toInteger());
    }
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 40)
        return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    return BigInt(text.toStdString());
}

Money lamportsOf(const QJsonValue& value, const char* what) {
    const auto amount = integerOf(value);
    if (!amount)
        throw std::invalid_argument(std::string("The node's ") + what + " is not a lamport amount");
    return lamports(*amount);
}

} // namespace

SolanaWalletClient::SolanaWalletClient(QStringList trailingSlashHosts)
    : m_trailingSlashHosts(std::move(trailingSlashHosts)) {}

QStringList SolanaWalletClient::defaultTrailingSlashHosts() {
    QStringList hosts;
    for (const QString& host :
         QString::fromLatin1(QV_SOLANA_TRAILING_SLASH_HOSTS).split(u';', Qt::SkipEmptyParts))
        hosts << host.trimmed();
    return hosts;
}

bool SolanaWalletClient::connect(const Node& node) {
    m_isStopped = false;
    if (!node.hasUriRaw() || node.uriRaw().isEmpty())
        return false;
    const QString scheme =
        node.useSSL.value_or(false) ? QString::fromLatin1("https") : QString::fromLatin1("http");
    QString url = scheme + QString::fromLatin1("://") + node.uriRaw();
    if (m_trailingSlashHosts.contains(node.uriRaw()))
        url += u'/';
    else if (!node.path.isEmpty() && !node.uriRaw().contains(u'/'))
        url += node.path.startsWith(u'/') ? node.path : u'/' + node.path;
    m_provider = std::make_shared<SolanaRpcProvider>(url);
    return true;
}

std::shared_ptr<SolanaRpcProvider> SolanaWalletClient::requireProvider() const {
    if (!m_provider)
        throw std::logic_error("The Solana client is not connected to a node");
    return m_provider;
}

QCoro::Task<Money> SolanaWalletClient::getBalance(QString address) {
    (void)solanaKey(address);
    const auto provider = requireProvider();
    const QJsonArray params{address};
    const QJsonValue value = co_await provider->call(QString::fromLatin1("getBalance"), params);
    co_return lamportsOf(value, "balance");
}

QCoro::Task<QList<SolanaWalletClient::TokenAccountEntry>>
SolanaWalletClient::fetchTokenAccounts(QString mint, QString owner) {
    (void)solanaKey(mint);
    (void)solanaKey(owner);
    const auto provider = requireProvider();
    const QJsonArray params{owner, QJsonObject{{QString::fromLatin1("mint"), mint}}, confirmedBase64()};
    const QJsonValue value = co_await provider->call(QString::fromLatin1("getTokenAccountsByOwner"), params);
    if (!value.isArray())
        throw std::invalid_argument("The node's token account list is not a list");
    QList<TokenAccountEntry> out;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject object = entry.toObject();
        const QString address = object.value(QString::fromLatin1("pubkey")).toString();
        const QJsonArray data = object.value(QString::fromLatin1("account"))
                                    .toObject()
                                    .value(QString::fromLatin1("data"))
                                    .toArray();
        if (!sc::parseAddress(address.toStdString()) || data.size() != 2 ||
            data.at(1).toString() != QString::fromLatin1("base64"))
            continue;
        const QByteArray bytes = QByteArray::fromBase64(data.at(0).toString().toLatin1());
        try {
            out.append(
                {address, sc::decodeTokenAccount(sc::ByteView(
                              reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()))});
        } catch (const std::exception&) {
            // Not a token account: a hostile or confused answer, left out.
        }
    }
    co_return out;
}

QCoro::Task<std::optional<QList<SolanaWalletClient::TokenAccountEntry>>>
SolanaWalletClient::getSPLTokenAccounts(QString mint, QString owner) {
    try {
        auto accounts = co_await fetchTokenAccounts(mint, owner);
        co_return accounts;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<SolanaBalance>>
SolanaWalletClient::getSplTokenBalance(std::shared_ptr<const SPLToken> token, QString owner,
                                       bool throwOnError) {
    try {
        const auto accounts = co_await fetchTokenAccounts(token->mintAddress(), owner);
        if (accounts.isEmpty())
            co_return std::nullopt;
        const auto provider = requireProvider();
        BigInt sum = 0;
        for (const auto& account : accounts) {
            const QJsonArray params{account.address};
            const QJsonValue value =
                co_await provider->call(QString::fromLatin1("getTokenAccountBalance"), params);
            sum += integerOf(value.toObject().value(QString::fromLatin1("amount"))).value_or(0);
        }
        co_return SolanaBalance(Money::fromInt(sum, token));
    } catch (const std::exception&) {
        if (throwOnError)
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<Money> SolanaWalletClient::getFeeForMessage(QString base64Message) {
    try {
        const auto provider = requireProvider();
        const QJsonArray params{base64Message, commitment("confirmed")};
        const QJsonValue value = co_await provider->call(QString::fromLatin1("getFeeForMessage"), params);
        if (value.isNull())
            co_return lamports(0);
        co_return lamportsOf(value, "fee");
    } catch (const std::exception&) {
    }
    co_return lamports(0);
}

QCoro::Task<Money> SolanaWalletClient::_getFeeFromCompiledMessage(sc::Message message) {
    const sc::Bytes bytes = sc::serializeMessage(message);
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    auto fee = co_await getFeeForMessage(QString::fromLatin1(raw.toBase64()));
    co_return fee;
}

QCoro::Task<Money> SolanaWalletClient::getEstimatedFee(sc::Bytes publicKey) {
    const QString blockhash = co_await _getLatestBlockhash();
    const sc::Instruction transfer = sc::systemTransfer(publicKey, publicKey, 1'000'000'000);
    const sc::Message message = sc::compileMessage(publicKey, std::span(&transfer, 1), solanaKey(blockhash),
                                                   sc::MessageVersion::legacy);
    auto fee = co_await _getFeeFromCompiledMessage(message);
    co_return fee;
}

QCoro::Task<QString> SolanaWalletClient::_getLatestBlockhash() {
    const auto provider = requireProvider();
    const QJsonArray params{commitment("finalized")};
    const QJsonValue value = co_await provider->call(QString::fromLatin1("getLatestBlockhash"), params);
    const QString blockhash = value.toObject().value(QString::fromLatin1("blockhash")).toString();
    if (!sc::parseAddress(blockhash.toStdString()))
        throw std::invalid_argument("The node's blockhash is not 32 bytes of base58");
    co_return blockhash;
}

QCoro::Task<Money> SolanaWalletClient::_getRentExemptionAmount(int size) {
    const auto provider = requireProvider();
    const QJsonArray params{size, commitment("finalized")};
    const QJsonValue value =
        co_await provider->call(QString::fromLatin1("getMinimumBalanceForRentExemption"), params);
    co_return lamportsOf(value, "rent-exempt minimum");
}

QCoro::Task<bool> SolanaWalletClient::hasSufficientFundsLeftForRent(Money balance, Money leaving) {
    const Money rent = co_await _getRentExemptionAmount(int(sc::kTokenAccountSize));
    co_return balance - leaving > rent;
}

QCoro::Task<QString> SolanaWalletClient::sendTransaction(QString base58Transaction) {
    auto signature = co_await broadcast(requireProvider(), base58Transaction);
    co_return signature;
}

QCoro::Task<QString> SolanaWalletClient::broadcast(std::shared_ptr<SolanaRpcProvider> provider,
                                                   QString base58Transaction) {
    const QJsonArray params{
        base58Transaction,
        QJsonObject{{QString::fromLatin1("encoding"), QString::fromLatin1("base58")},
                    {QString::fromLatin1("skipPreflight"), false},
                    {QString::fromLatin1("preflightCommitment"), QString::fromLatin1("confirmed")}}};
    const QJsonValue value = co_await provider->call(QString::fromLatin1("sendTransaction"), params);
    const QString signature = value.toString();
    const auto bytes = qvcommon::base58Decode(signature.toStdString());
    if (bytes.size() != sc::kSignatureSize)
        throw std::invalid_argument("The node's answer is not a transaction signature");
    co_return signature;
}

QCoro::Task<QString> SolanaWalletClient::_getTokenProgramId(QString mint) {
    try {
        (void)solanaKey(mint);
        const auto provider = requireProvider();
        const QJsonArray params{mint, confirmedBase64()};
        const QJsonValue value = co_await provider->call(QString::fromLatin1("getAccountInfo"), params);
        if (value.isNull())
            co_return kTokenProgram;
        const QString owner = value.toObject().value(QString::fromLatin1("owner")).toString();
        if (!sc::parseAddress(owner.toStdString()))
            throw std::invalid_argument("the mint account's owner is not an address");
        co_return owner;
    } catch (const std::exception& e) {
        printV(QString::fromLatin1("Warning: Could not fetch mint account info: ") +
               QString::fromUtf8(e.what()));
    }
    co_return kTokenProgram;
}

QCoro::Task<bool> SolanaWalletClient::accountExists(QString address) {
    try {
        const auto provider = requireProvider();
        const QJsonArray params{address, confirmedBase64()};
        const QJsonValue value = co_await provider->call(QString::fromLatin1("getAccountInfo"), params);
        co_return value.isObject();
    } catch (const std::exception&) {
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> SolanaWalletClient::_findAssociatedTokenAccount(QString mint,
                                                                                    QString owner) {
    const sc::Bytes mintKey = solanaKey(mint);
    const sc::Bytes ownerKey = solanaKey(owner);
    const QString a =
        addressText(sc::associatedTokenAddress(ownerKey, mintKey, sc::programKey(sc::kTokenProgram)));
    const bool hasA = co_await accountExists(a);
    if (hasA)
        co_return a;
    const QString program = co_await _getTokenProgramId(mint);
    if (program == kTokenProgram)
        co_return std::nullopt;
    const QString b = addressText(sc::associatedTokenAddress(ownerKey, mintKey, solanaKey(program)));
    const bool hasB = co_await accountExists(b);
    if (hasB)
        co_return b;
    co_return std::nullopt;
}

} // namespace qv
