#include "core/app_database.h"
#include "core/db_values.h"
#include "core/erc20_token.h"
#include "core/imported_nft.h"
#include "core/spl_token.h"
#include "core/state_error.h"
#include "core/tron_token.h"

namespace qv {
namespace {

// A stored flag: a boolean as it is, an integer true only for 1, anything else the fallback.
bool flag(const QVariantMap& row, const QString& key, bool fallback) {
    const QVariant v = row.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (dbv::isInteger(v))
        return v.toLongLong() == 1;
    return fallback;
}

QString text(const QVariantMap& row, const QString& key) {
    const QVariant v = row.value(key);
    return dbv::isAbsent(v) ? QString() : v.toString();
}

std::optional<QString> optionalText(const QVariantMap& row, const QString& key) {
    const QVariant v = row.value(key);
    if (dbv::isAbsent(v))
        return std::nullopt;
    return v.toString();
}

qint64 integer(const QVariantMap& row, const QString& key) {
    const QVariant v = row.value(key);
    return dbv::isAbsent(v) ? 0 : v.toLongLong();
}

CryptoCurrency::Fields currencyFields(const QString& name, const QString& symbol, int decimal, bool enabled,
                                      const QStringList& groups, const std::optional<QString>& iconPath,
                                      bool isPotentialScam, const std::optional<QString>& tag) {
    CryptoCurrency::Fields f;
    f.raw = -1;
    f.title = symbol.toUpper();
    f.name = name;
    f.fullName = name;
    f.decimals = decimal;
    f.enabled = enabled;
    f.groups = groups;
    f.iconPath = iconPath;
    f.isPotentialScam = isPotentialScam;
    f.tag = tag;
    return f;
}

qint64 insertReplacing(const QString& table, const QString& keyColumnName, QVariantMap row) {
    if (row.value(keyColumnName).toLongLong() == 0)
        row.insert(keyColumnName, QVariant());
    return appDatabase().insert(table, row, AppDatabase::Conflict::replace);
}

void renameRows(const QString& table, const QString& oldName, const QString& newName,
                const QString& scope = {}, const QVariantList& scopeArgs = {}) {
    AppDatabase& db = appDatabase();
    db.transaction([&] {
        db.deleteRows(table, QStringLiteral("walletName = ?") + scope, QVariantList{newName} + scopeArgs);
        db.update(table, {{QStringLiteral("walletName"), newName}}, QStringLiteral("walletName = ?") + scope,
                  QVariantList{oldName} + scopeArgs);
    });
}

const QString kErc20 = QStringLiteral("Erc20Token");
const QString kErc20Id = QStringLiteral("Erc20TokenId");
const QString kSpl = QStringLiteral("SPLToken");
const QString kSplId = QStringLiteral("SPLTokenId");
const QString kTron = QStringLiteral("TronToken");
const QString kTronId = QStringLiteral("TronTokenId");
const QString kNft = QStringLiteral("ImportedNFT");

} // namespace

// ---- Erc20Token ----

Erc20Token::Erc20Token(Args a)
    : CryptoCurrency(currencyFields(a.name, a.symbol, a.decimal, a.enabled, a.groups, a.iconPath,
                                    a.isPotentialScam, a.tag)),
      m_contractAddress(std::move(a.contractAddress)), m_symbol(std::move(a.symbol)), m_chainId(a.chainId),
      m_walletName(std::move(a.walletName)), m_id(a.id) {}

bool Erc20Token::isSameCurrency(const CryptoCurrency& other) const {
    const auto* token = dynamic_cast<const Erc20Token*>(&other);
    return token && token->m_contractAddress == m_contractAddress;
}

std::size_t Erc20Token::currencyHash() const {
    return qHash(m_contractAddress);
}

QVariantMap Erc20Token::toMap() const {
    return {{kErc20Id, m_id},
            {QStringLiteral("walletName"), dbv::optionalColumn(m_walletName)},
            {QStringLiteral("chainId"), dbv::optionalColumn(m_chainId)},
            {QStringLiteral("name"), name()},
            {QStringLiteral("symbol"), m_symbol},
            {QStringLiteral("contractAddress"), m_contractAddress.toLower()},
            {QStringLiteral("decimal"), decimal()},
            {QStringLiteral("enabled"), dbv::boolColumn(enabled())},
            {QStringLiteral("iconPath"), dbv::optionalColumn(iconPath())},
            {QStringLiteral("tag"), dbv::optionalColumn(tag())},
            {QStringLiteral("isPotentialScam"), dbv::boolColumn(isPotentialScam())}};
}

std::shared_ptr<Erc20Token> Erc20Token::fromMap(const QVariantMap& row) {
    Args a;
    a.id = integer(row, kErc20Id);
    a.walletName = optionalText(row, QStringLiteral("walletName"));
    if (const auto chain = dbv::optionalInt(row, QStringLiteral("chainId")))
        a.chainId = int(*chain);
    a.name = text(row, QStringLiteral("name"));
    a.symbol = text(row, QStringLiteral("symbol"));
    a.contractAddress = text(row, QStringLiteral("contractAddress"));
    a.decimal = int(integer(row, QStringLiteral("decimal")));
    a.enabled = flag(row, QStringLiteral("enabled"), true);
    a.iconPath = optionalText(row, QStringLiteral("iconPath"));
    a.tag = optionalText(row, QStringLiteral("tag"));
    a.isPotentialScam = flag(row, QStringLiteral("isPotentialScam"), false);
    return std::make_shared<Erc20Token>(std::move(a));
}

qint64 Erc20Token::save() {
    if (!m_walletName || !m_chainId)
        throw StateError(QStringLiteral("Erc20Token.save() requires walletName and chainId to be set"));
    m_id = insertReplacing(kErc20, kErc20Id, toMap());
    return m_id;
}

std::shared_ptr<Erc20Token> Erc20Token::copyWith(const Changes& c) const {
    return std::make_shared<Erc20Token>(
        Args{m_contractAddress, decimal(), name(), m_symbol, c.chainId ? c.chainId : m_chainId,
             c.enabled.value_or(enabled()), groups(), c.icon ? c.icon : iconPath(), 0, isPotentialScam(),
             c.tag ? c.tag : tag(), c.walletName ? c.walletName : m_walletName});
}

QList<std::shared_ptr<Erc20Token>> Erc20Token::selectList(const QString& where, const QVariantList& args) {
    QList<std::shared_ptr<Erc20Token>> out;
    for (const QVariantMap& row :
         appDatabase().query(kErc20, {}, where.isEmpty() ? QStringLiteral("1 = 1") : where, args, kErc20Id))
        out.append(fromMap(row));
    return out;
}

QList<std::shared_ptr<Erc20Token>> Erc20Token::getAllForWallet(const QString& walletName, int chainId) {
    return selectList(QStringLiteral("walletName = ? AND chainId = ?"), {walletName, chainId});
}

std::shared_ptr<Erc20Token> Erc20Token::getByContract(const QString& walletName,
                                                      const QString& contractAddress) {
    const auto found = selectList(QStringLiteral("walletName = ? AND chainId = ? AND contractAddress = ?"),
                                  {walletName, 1, contractAddress.toLower()});
    return found.isEmpty() ? nullptr : found.first();
}

void Erc20Token::deleteForWallet(const QString& walletName, int chainId, const QString& contractAddress) {
    appDatabase().deleteRows(kErc20, QStringLiteral("walletName = ? AND chainId = ? AND contractAddress = ?"),
                             {walletName, chainId, contractAddress.toLower()});
}

int Erc20Token::deleteAllForWallet(const QString& walletName) {
    return appDatabase().deleteRows(kErc20, QStringLiteral("walletName = ?"), {walletName});
}

void Erc20Token::renameWallet(const QString& oldName, const QString& newName) {
    renameRows(kErc20, oldName, newName);
}

// ---- SPLToken ----

SPLToken::SPLToken(Args a)
    : CryptoCurrency(currencyFields(a.name, a.symbol, a.decimal, a.enabled, a.groups, a.iconPath,
                                    a.isPotentialScam, a.tag)),
      m_mint(std::move(a.mint)), m_mintAddress(std::move(a.mintAddress)), m_symbol(std::move(a.symbol)),
      m_walletName(std::move(a.walletName)), m_id(a.id) {}

bool SPLToken::isSameCurrency(const CryptoCurrency& other) const {
    if (const auto* token = dynamic_cast<const SPLToken*>(&other);
        token && token->m_mintAddress == m_mintAddress)
        return true;
    return other.title() == title();
}

std::size_t SPLToken::currencyHash() const {
    return qHash(m_mintAddress);
}

QVariantMap SPLToken::toMap() const {
    return {{kSplId, m_id},
            {QStringLiteral("walletName"), dbv::optionalColumn(m_walletName)},
            {QStringLiteral("name"), name()},
            {QStringLiteral("symbol"), m_symbol},
            {QStringLiteral("mintAddress"), m_mintAddress},
            {QStringLiteral("decimal"), decimal()},
            {QStringLiteral("mint"), m_mint},
            {QStringLiteral("enabled"), dbv::boolColumn(enabled())},
            {QStringLiteral("iconPath"), dbv::optionalColumn(iconPath())},
            {QStringLiteral("tag"), dbv::optionalColumn(tag())},
            {QStringLiteral("isPotentialScam"), dbv::boolColumn(isPotentialScam())}};
}

std::shared_ptr<SPLToken> SPLToken::fromMap(const QVariantMap& row) {
    Args a;
    a.id = integer(row, kSplId);
    a.walletName = optionalText(row, QStringLiteral("walletName"));
    a.name = text(row, QStringLiteral("name"));
    a.symbol = text(row, QStringLiteral("symbol"));
    a.mintAddress = text(row, QStringLiteral("mintAddress"));
    a.decimal = int(integer(row, QStringLiteral("decimal")));
    a.mint = text(row, QStringLiteral("mint"));
    a.enabled = flag(row, QStringLiteral("enabled"), true);
    a.iconPath = optionalText(row, QStringLiteral("iconPath"));
    a.tag = optionalText(row, QStringLiteral("tag")); // as stored: no default here
    a.isPotentialScam = flag(row, QStringLiteral("isPotentialScam"), false);
    return std::make_shared<SPLToken>(std::move(a));
}

qint64 SPLToken::save() {
    if (!m_walletName)
        throw StateError(QStringLiteral("SPLToken.save() requires walletName to be set"));
    m_id = insertReplacing(kSpl, kSplId, toMap());
    return m_id;
}

std::shared_ptr<SPLToken> SPLToken::copyWith(const Changes& c) const {
    return std::make_shared<SPLToken>(
        Args{decimal(), m_mint, m_mintAddress, name(), m_symbol, c.enabled.value_or(enabled()), groups(),
             c.icon ? c.icon : iconPath(), 0, isPotentialScam(), c.tag ? c.tag : tag(),
             c.walletName ? c.walletName : m_walletName});
}

std::shared_ptr<SPLToken> SPLToken::fromMetadata(int decimal, const QString& mint, const QString& mintAddress,
                                                 const QString& name, const QString& symbol) {
    Args a;
    a.decimal = decimal;
    a.mint = mint;
    a.mintAddress = mintAddress;
    a.name = name;
    a.symbol = symbol;
    return std::make_shared<SPLToken>(std::move(a));
}

QList<std::shared_ptr<SPLToken>> SPLToken::selectList(const QString& where, const QVariantList& args) {
    QList<std::shared_ptr<SPLToken>> out;
    for (const QVariantMap& row :
         appDatabase().query(kSpl, {}, where.isEmpty() ? QStringLiteral("1 = 1") : where, args, kSplId))
        out.append(fromMap(row));
    return out;
}

QList<std::shared_ptr<SPLToken>> SPLToken::getAllForWallet(const QString& walletName) {
    return selectList(QStringLiteral("walletName = ?"), {walletName});
}

std::shared_ptr<SPLToken> SPLToken::getByMint(const QString& walletName, const QString& mintAddress) {
    const auto found =
        selectList(QStringLiteral("walletName = ? AND mintAddress = ?"), {walletName, mintAddress});
    return found.isEmpty() ? nullptr : found.first();
}

void SPLToken::deleteForWallet(const QString& walletName, const QString& mintAddress) {
    appDatabase().deleteRows(kSpl, QStringLiteral("walletName = ? AND mintAddress = ?"),
                             {walletName, mintAddress});
}

int SPLToken::deleteAllForWallet(const QString& walletName) {
    return appDatabase().deleteRows(kSpl, QStringLiteral("walletName = ?"), {walletName});
}

void SPLToken::renameWallet(const QString& oldName, const QString& newName) {
    renameRows(kSpl, oldName, newName);
}

// ---- TronToken ----

TronToken::TronToken(Args a)
    : CryptoCurrency(
          currencyFields(a.name, a.symbol, a.decimal, a.enabled, {}, a.iconPath, a.isPotentialScam, a.tag)),
      m_contractAddress(std::move(a.contractAddress)), m_symbol(std::move(a.symbol)),
      m_walletName(std::move(a.walletName)), m_id(a.id) {}

bool TronToken::isSameCurrency(const CryptoCurrency& other) const {
    if (const auto* token = dynamic_cast<const TronToken*>(&other);
        token && token->m_contractAddress == m_contractAddress)
        return true;
    return other.title() == title();
}

std::size_t TronToken::currencyHash() const {
    return qHash(m_contractAddress);
}

QVariantMap TronToken::toMap() const {
    return {{kTronId, m_id},
            {QStringLiteral("walletName"), dbv::optionalColumn(m_walletName)},
            {QStringLiteral("name"), name()},
            {QStringLiteral("symbol"), m_symbol},
            {QStringLiteral("contractAddress"), m_contractAddress},
            {QStringLiteral("decimal"), decimal()},
            {QStringLiteral("enabled"), dbv::boolColumn(enabled())},
            {QStringLiteral("iconPath"), dbv::optionalColumn(iconPath())},
            {QStringLiteral("tag"), dbv::optionalColumn(tag())},
            {QStringLiteral("isPotentialScam"), dbv::boolColumn(isPotentialScam())}};
}

std::shared_ptr<TronToken> TronToken::fromMap(const QVariantMap& row) {
    Args a;
    a.id = integer(row, kTronId);
    a.walletName = optionalText(row, QStringLiteral("walletName"));
    a.name = text(row, QStringLiteral("name"));
    a.symbol = text(row, QStringLiteral("symbol"));
    a.contractAddress = text(row, QStringLiteral("contractAddress"));
    a.decimal = int(integer(row, QStringLiteral("decimal")));
    a.enabled = flag(row, QStringLiteral("enabled"), true);
    a.iconPath = optionalText(row, QStringLiteral("iconPath"));
    a.tag = optionalText(row, QStringLiteral("tag"));
    a.isPotentialScam = flag(row, QStringLiteral("isPotentialScam"), false);
    return std::make_shared<TronToken>(std::move(a));
}

qint64 TronToken::save() {
    if (!m_walletName)
        throw StateError(QStringLiteral("TronToken.save() requires walletName to be set"));
    m_id = insertReplacing(kTron, kTronId, toMap());
    return m_id;
}

std::shared_ptr<TronToken> TronToken::copyWith(const Changes& c) const {
    return std::make_shared<TronToken>(Args{m_contractAddress, decimal(), name(), m_symbol,
                                            c.enabled.value_or(enabled()), c.icon ? c.icon : iconPath(), 0,
                                            isPotentialScam(), c.tag ? c.tag : tag(),
                                            c.walletName ? c.walletName : m_walletName});
}

QList<std::shared_ptr<TronToken>> TronToken::getAllForWallet(const QString& walletName) {
    QList<std::shared_ptr<TronToken>> out;
    for (const QVariantMap& row :
         appDatabase().query(kTron, {}, QStringLiteral("walletName = ?"), {walletName}, kTronId))
        out.append(fromMap(row));
    return out;
}

void TronToken::deleteForWallet(const QString& walletName, const QString& contractAddress) {
    appDatabase().deleteRows(kTron, QStringLiteral("walletName = ? AND contractAddress = ?"),
                             {walletName, contractAddress});
}

int TronToken::deleteAllForWallet(const QString& walletName) {
    return appDatabase().deleteRows(kTron, QStringLiteral("walletName = ?"), {walletName});
}

void TronToken::renameWallet(const QString& oldName, const QString& newName) {
    renameRows(kTron, oldName, newName);
}

// ---- ImportedNFT ----

namespace {

QString chainScope(const QStringList& chains) {
    QStringList marks;
    for (qsizetype i = 0; i < chains.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral(" AND chain IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QVariantList chainArgs(const QStringList& chains) {
    QVariantList out;
    for (const QString& c : chains)
        out << c;
    return out;
}

} // namespace

QVariantMap ImportedNFT::toMap() const {
    return {{selfIdColumn(), id},
            {QStringLiteral("walletName"), walletName},
            {QStringLiteral("chain"), chain},
            {QStringLiteral("identifier"), identifier},
            {QStringLiteral("name"), dbv::optionalColumn(name)},
            {QStringLiteral("symbol"), dbv::optionalColumn(symbol)},
            {QStringLiteral("description"), dbv::optionalColumn(description)},
            {QStringLiteral("imageUrl"), dbv::optionalColumn(imageUrl)},
            {QStringLiteral("isOwned"), isOwned ? dbv::boolColumn(*isOwned) : QVariant()}};
}

ImportedNFT ImportedNFT::fromMap(const QVariantMap& row) {
    ImportedNFT nft;
    nft.id = integer(row, selfIdColumn());
    for (const auto& [key, field] : {std::pair{"walletName", &nft.walletName}, std::pair{"chain", &nft.chain},
                                     std::pair{"identifier", &nft.identifier}}) {
        const auto value = optionalText(row, QLatin1String(key));
        if (!value)
            throw DeserializeException(QStringLiteral("ImportedNFT row without %1").arg(QLatin1String(key)));
        *field = *value;
    }
    nft.name = optionalText(row, QStringLiteral("name"));
    nft.symbol = optionalText(row, QStringLiteral("symbol"));
    nft.description = optionalText(row, QStringLiteral("description"));
    nft.imageUrl = optionalText(row, QStringLiteral("imageUrl"));
    const QVariant owned = row.value(QStringLiteral("isOwned"));
    if (!dbv::isAbsent(owned))
        nft.isOwned = flag(row, QStringLiteral("isOwned"), false);
    return nft;
}

qint64 ImportedNFT::save() {
    id = insertReplacing(kNft, selfIdColumn(), toMap());
    return id;
}

QList<ImportedNFT> ImportedNFT::getAllForWallet(const QString& walletName,
                                                const std::optional<QString>& chain) {
    QList<ImportedNFT> out;
    const QString where =
        chain ? QStringLiteral("walletName = ? AND chain = ?") : QStringLiteral("walletName = ?");
    const QVariantList args = chain ? QVariantList{walletName, *chain} : QVariantList{walletName};
    for (const QVariantMap& row : appDatabase().query(kNft, {}, where, args, selfIdColumn()))
        out.append(fromMap(row));
    return out;
}

void ImportedNFT::deleteOne(const QString& walletName, const QString& identifier) {
    appDatabase().deleteRows(kNft, QStringLiteral("walletName = ? AND chain = ? AND identifier = ?"),
                             {walletName, QStringLiteral("solana"), identifier});
}

int ImportedNFT::deleteAllForWallet(const QString& walletName, const QStringList& chains) {
    if (chains.isEmpty())
        return 0;
    return appDatabase().deleteRows(kNft, QStringLiteral("walletName = ?") + chainScope(chains),
                                    QVariantList{walletName} + chainArgs(chains));
}

void ImportedNFT::renameWallet(const QString& oldName, const QString& newName, const QStringList& chains) {
    if (chains.isEmpty())
        return;
    renameRows(kNft, oldName, newName, chainScope(chains), chainArgs(chains));
}

} // namespace qv
