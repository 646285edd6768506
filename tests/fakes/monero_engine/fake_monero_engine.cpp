#include "fake_monero_engine.h"

namespace qv::test {

using monero_wallet::EngineError;
using monero_wallet::Key;

void FakeMoneroEngineScript::fail(const std::string& operation, EngineError error) {
    std::lock_guard guard(lock);
    failures.insert_or_assign(operation, std::move(error));
}

int FakeMoneroEngineScript::count(const std::string& operation) {
    std::lock_guard guard(lock);
    int n = 0;
    for (const auto& call : calls)
        n += call == operation;
    return n;
}

FakeMoneroEngine::FakeMoneroEngine(std::shared_ptr<FakeMoneroEngineScript> script,
                                   monero_wallet::NetworkType nettype)
    : m_script(std::move(script)), m_nettype(nettype) {}

void FakeMoneroEngine::step(const std::string& operation) const {
    std::lock_guard guard(m_script->lock);
    m_script->calls.push_back(operation);
    const auto it = m_script->failures.find(operation);
    if (it != m_script->failures.end())
        throw it->second;
}

void FakeMoneroEngine::setSeedLanguage(const std::string& language) {
    step("setSeedLanguage");
    m_language = language;
}
std::string FakeMoneroEngine::seedLanguage() const {
    step("seedLanguage");
    return m_language;
}
void FakeMoneroEngine::generateRandom(const std::string& path, const std::string&) {
    step("generateRandom");
    m_path = path;
    ++m_script->writes;
}
void FakeMoneroEngine::generateFromRecoveryKey(const std::string& path, const std::string&, const Key&) {
    step("generateFromRecoveryKey");
    m_path = path;
    ++m_script->writes;
}
void FakeMoneroEngine::generateFromKeys(const std::string& path, const std::string&, const std::string&,
                                        const Key&, const Key&) {
    step("generateFromKeys");
    m_path = path;
    ++m_script->writes;
}
void FakeMoneroEngine::generateViewOnly(const std::string& path, const std::string&, const std::string&,
                                        const Key&) {
    step("generateViewOnly");
    m_path = path;
    ++m_script->writes;
}
void FakeMoneroEngine::restoreFromDevice(const std::string& path, const std::string&, const std::string&) {
    step("restoreFromDevice");
    m_path = path;
    ++m_script->writes;
}
void FakeMoneroEngine::load(const std::string& path, const std::string&) {
    step("load");
    m_path = path;
}
void FakeMoneroEngine::copyViewOnlyStateTo(Engine&) const {
    step("copyViewOnlyStateTo");
}
void FakeMoneroEngine::store() {
    step("store");
    ++m_script->writes;
}
void FakeMoneroEngine::storeTo(const std::string& path, const std::string&) {
    step("storeTo");
    m_path = path;
    ++m_script->writes;
}
void FakeMoneroEngine::changePassword(const std::string&, const std::string&) {
    step("changePassword");
    ++m_script->writes;
}
void FakeMoneroEngine::stop() {
    step("stop");
}
void FakeMoneroEngine::deinit() {
    step("deinit");
}
void FakeMoneroEngine::setRefreshEnabled(bool enabled) {
    m_script->refreshEnabled = enabled;
}
bool FakeMoneroEngine::refreshEnabled() const {
    return m_script->refreshEnabled;
}
void FakeMoneroEngine::refresh(bool) {
    step("refresh");
    for (int batch = 0; batch < m_script->batches && m_script->refreshEnabled; ++batch) {
        if (m_script->blockEachBatch) {
            std::unique_lock wait(m_script->batchLock);
            m_script->batchChanged.wait(wait, [&] { return m_script->released > batch; });
        }
        if (batch == 0)
            if (monero_wallet::EngineEvents* events = m_events)
                for (const auto& event : m_script->refreshEvents)
                    event(*events);
        {
            std::lock_guard done(m_script->batchLock);
            ++m_script->batchesDone;
        }
        m_script->batchChanged.notify_all();
    }
}

void FakeMoneroEngine::addSubaddressAccount(const std::string& label) {
    step("addSubaddressAccount");
    m_labels.push_back({label});
}
std::size_t FakeMoneroEngine::numSubaddressAccounts() const {
    step("numSubaddressAccounts");
    return m_labels.size();
}
std::size_t FakeMoneroEngine::numSubaddresses(std::uint32_t account) const {
    step("numSubaddresses");
    return account < m_labels.size() ? m_labels[account].size() : 0;
}
void FakeMoneroEngine::addSubaddress(std::uint32_t account, const std::string& label) {
    step("addSubaddress");
    if (account >= m_labels.size())
        throw EngineError(EngineError::Kind::Standard, "index_major is out of bound");
    m_labels[account].push_back(label);
}
std::string FakeMoneroEngine::subaddressLabel(std::uint32_t account, std::uint32_t index) const {
    step("subaddressLabel");
    if (account >= m_labels.size() || index >= m_labels[account].size())
        return {};
    return m_labels[account][index];
}
void FakeMoneroEngine::setSubaddressLabel(std::uint32_t account, std::uint32_t index,
                                          const std::string& label) {
    step("setSubaddressLabel");
    if (account >= m_labels.size() || index >= m_labels[account].size())
        throw EngineError(EngineError::Kind::Standard, "index is out of bound");
    m_labels[account][index] = label;
}
void FakeMoneroEngine::setAttribute(const std::string& key, const std::string& value) {
    step("setAttribute");
    m_attributes[key] = value;
}
std::optional<std::string> FakeMoneroEngine::attribute(const std::string& key) const {
    step("attribute");
    const auto it = m_attributes.find(key);
    return it == m_attributes.end() ? std::nullopt : std::optional<std::string>(it->second);
}
void FakeMoneroEngine::setTxNote(const Key& txid, const std::string& note) {
    step("setTxNote");
    m_notes[txid] = note;
}
std::vector<std::string> FakeMoneroEngine::txNotes(const std::vector<Key>& txids) const {
    std::vector<std::string> notes;
    for (const Key& txid : txids)
        notes.push_back(txNote(txid));
    return notes;
}
std::string FakeMoneroEngine::txNote(const Key& txid) const {
    step("txNote");
    const auto it = m_notes.find(txid);
    return it == m_notes.end() ? std::string() : it->second;
}
std::vector<monero_wallet::AddressBookEntry> FakeMoneroEngine::addressBook() const {
    step("addressBook");
    return {};
}
bool FakeMoneroEngine::addAddressBookRow(const monero_wallet::AddressBookEntry&) {
    step("addAddressBookRow");
    return false;
}
bool FakeMoneroEngine::setAddressBookRow(std::size_t, const monero_wallet::AddressBookEntry&) {
    step("setAddressBookRow");
    return false;
}
bool FakeMoneroEngine::deleteAddressBookRow(std::size_t) {
    step("deleteAddressBookRow");
    return false;
}

bool FakeMoneroEngine::setBlackballedOutputs(const std::vector<OutputName>& outputs, bool add) {
    step("setBlackballedOutputs");
    blackballed = outputs;
    blackballAdded = add;
    return true;
}

void FakeMoneroEngineScript::releaseBatch() {
    {
        std::lock_guard guard(batchLock);
        ++released;
    }
    batchChanged.notify_all();
}

void FakeMoneroEngine::rescanBlockchain(bool, bool, bool) {
    step("rescanBlockchain");
}
bool FakeMoneroEngine::init(const std::string& address,
                            const std::optional<std::pair<std::string, std::string>>& login,
                            const std::string&, std::uint64_t, bool trusted, bool) {
    step("init");
    {
        std::lock_guard guard(m_script->lock);
        m_script->daemonUser = login ? std::optional<std::string>(login->first) : std::nullopt;
    }
    m_daemon = address;
    m_trusted = trusted;
    return true;
}
bool FakeMoneroEngine::checkConnection(std::uint32_t, std::uint32_t* version) {
    step("checkConnection");
    if (version)
        *version = m_script->connects ? m_script->rpcVersion.load() : 0;
    return m_script->connects;
}
std::uint64_t FakeMoneroEngine::daemonHeight(std::string&) {
    step("daemonHeight");
    return m_script->daemonHeight;
}
std::uint64_t FakeMoneroEngine::daemonTargetHeight(std::string&) {
    step("daemonTargetHeight");
    return m_script->daemonTargetHeight;
}
bool FakeMoneroEngine::setProxy(const std::string&) {
    step("setProxy");
    return true;
}
bool FakeMoneroEngine::lightWalletLogin(bool&) {
    step("lightWalletLogin");
    return false;
}
bool FakeMoneroEngine::lightWalletImportWalletRequest(monero_wallet::ImportWalletAnswer&) {
    step("lightWalletImportWalletRequest");
    return false;
}
void FakeMoneroEngine::setRingDatabase(const std::string&) {
    step("setRingDatabase");
}
void FakeMoneroEngine::setRefreshFromBlockHeight(std::uint64_t height) {
    m_refreshFrom = height;
}
std::uint64_t FakeMoneroEngine::refreshFromBlockHeight() const {
    return m_refreshFrom;
}
std::string FakeMoneroEngine::address(std::uint32_t account, std::uint32_t index) const {
    step("address");
    return "fake-address-" + std::to_string(account) + "-" + std::to_string(index);
}
std::string FakeMoneroEngine::integratedAddress(const std::array<unsigned char, 8>&) const {
    step("integratedAddress");
    return "fake-integrated";
}
Key FakeMoneroEngine::secretViewKey() const {
    step("secretViewKey");
    return Key{1};
}
Key FakeMoneroEngine::publicViewKey() const {
    step("publicViewKey");
    return Key{2};
}
Key FakeMoneroEngine::secretSpendKey() const {
    step("secretSpendKey");
    return Key{3};
}
Key FakeMoneroEngine::publicSpendKey() const {
    step("publicSpendKey");
    return Key{4};
}
Key FakeMoneroEngine::multisigSignerKey() const {
    step("multisigSignerKey");
    return Key{5};
}
std::string FakeMoneroEngine::path() const {
    step("path");
    return m_path;
}
std::string FakeMoneroEngine::cacheFileName() const {
    step("cacheFileName");
    return m_path;
}
std::string FakeMoneroEngine::keysFileName() const {
    step("keysFileName");
    return m_path + ".keys";
}
monero_wallet::DeviceType FakeMoneroEngine::deviceType() const {
    step("deviceType");
    return monero_wallet::DeviceType::Software;
}
bool FakeMoneroEngine::watchOnly() const {
    step("watchOnly");
    return m_script->watchOnly;
}
void FakeMoneroEngine::setDevicePin(const std::string&) {
    step("setDevicePin");
}
void FakeMoneroEngine::setDevicePassphrase(const std::string&) {
    step("setDevicePassphrase");
}
void FakeMoneroEngine::setSubaddressLookahead(std::uint32_t, std::uint32_t) {
    step("setSubaddressLookahead");
}
std::uint64_t FakeMoneroEngine::estimateBlockchainHeight() const {
    step("estimateBlockchainHeight");
    return 0;
}
std::uint64_t FakeMoneroEngine::approximateBlockchainHeight() const {
    step("approximateBlockchainHeight");
    return 0;
}
bool FakeMoneroEngine::isDeterministic() const {
    step("isDeterministic");
    return true;
}
std::string FakeMoneroEngine::legacySeed(const std::string&) const {
    step("legacySeed");
    return {};
}

bool FakeMoneroEngine::isSynced() {
    step("isSynced");
    return m_script->synced;
}
void FakeMoneroEngine::setDaemon(const std::string&, bool) {
    step("setDaemon");
}
std::uint64_t FakeMoneroEngine::balance(std::uint32_t) {
    step("balance");
    return 0;
}
std::uint64_t FakeMoneroEngine::unlockedBalance(std::uint32_t) {
    step("unlockedBalance");
    return 0;
}
std::uint64_t FakeMoneroEngine::scannedHeight() const {
    step("scannedHeight");
    return m_script->localHeight;
}
std::vector<monero_wallet::Output> FakeMoneroEngine::outputs() const {
    step("outputs");
    std::lock_guard guard(m_script->lock);
    return m_script->outputs;
}

// The fake builds no transaction: a test that reaches these without scripting a failure learns so loudly.
namespace {
EngineError noTransactions() {
    return EngineError(EngineError::Kind::NotAvailable, "the fake engine builds no transactions");
}
} // namespace
std::unique_ptr<monero_wallet::Transactions> FakeMoneroEngine::createTransactions(
    const std::vector<monero_wallet::Destination>& destinations, std::size_t ringMembers,
    std::uint32_t priority, const std::vector<std::uint8_t>& extra, std::uint32_t account,
    const std::set<std::uint32_t>& subaddresses, const std::vector<Key>& preferredInputs) {
    {
        std::lock_guard guard(m_script->lock);
        m_script->lastCreation = FakeMoneroEngineScript::Creation{
            destinations, {}, ringMembers, priority, extra, account, subaddresses, preferredInputs};
    }
    step("createTransactions");
    throw noTransactions();
}
std::unique_ptr<monero_wallet::Transactions>
FakeMoneroEngine::createSweep(const std::string& address, std::size_t ringMembers, std::uint32_t priority,
                              const std::vector<std::uint8_t>& extra, std::uint32_t account,
                              const std::set<std::uint32_t>& subaddresses,
                              const std::vector<Key>& preferredInputs) {
    {
        std::lock_guard guard(m_script->lock);
        m_script->lastCreation = FakeMoneroEngineScript::Creation{
            {}, address, ringMembers, priority, extra, account, subaddresses, preferredInputs};
    }
    step("createSweep");
    throw noTransactions();
}
bool FakeMoneroEngine::frozenByKeyImage(const Key& keyImage) const {
    step("frozenByKeyImage");
    std::lock_guard guard(m_script->lock);
    for (const auto& output : m_script->outputs)
        if (output.keyImageKnown && output.keyImage == keyImage)
            return output.frozen;
    throw EngineError(EngineError::Kind::Standard, "Key image not found");
}
std::unique_ptr<monero_wallet::Transactions> FakeMoneroEngine::createUnmixableSweep() {
    step("createUnmixableSweep");
    throw noTransactions();
}
std::uint32_t FakeMoneroEngine::adjustPriority(std::uint32_t priority) {
    step("adjustPriority");
    return priority;
}
// The library's limits on regtest: a ring of 16 members, no more.
std::uint64_t FakeMoneroEngine::adjustMixin(std::uint64_t) {
    step("adjustMixin");
    return 15;
}
std::uint64_t FakeMoneroEngine::estimateFee(const FeeShape& shape) {
    step("estimateFee");
    std::lock_guard guard(m_script->lock);
    m_script->lastFeeShape = shape;
    return shape.baseFee * static_cast<std::uint64_t>(shape.outputs);
}
std::uint64_t FakeMoneroEngine::baseFee(std::uint32_t priority) {
    step("baseFee");
    return 1000 + priority;
}
std::vector<Key> FakeMoneroEngine::makeMultisigSet(monero_wallet::Transactions&) {
    step("makeMultisigSet");
    throw noTransactions();
}
std::string FakeMoneroEngine::multisigSetText(const monero_wallet::Transactions&,
                                              const std::vector<Key>&) const {
    step("multisigSetText");
    throw noTransactions();
}
bool FakeMoneroEngine::signMultisig(monero_wallet::Transactions&, std::vector<Key>&) {
    step("signMultisig");
    throw noTransactions();
}
monero_wallet::Engine::DeviceSignData FakeMoneroEngine::deviceSignData(const monero_wallet::Transactions&,
                                                                       std::size_t) const {
    step("deviceSignData");
    throw noTransactions();
}
void FakeMoneroEngine::commitLast(monero_wallet::Transactions&) {
    step("commitLast");
    throw noTransactions();
}
bool FakeMoneroEngine::saveToFile(const monero_wallet::Transactions&, const std::string&) const {
    step("saveToFile");
    throw noTransactions();
}
std::string FakeMoneroEngine::unsignedText(const monero_wallet::Transactions&) const {
    step("unsignedText");
    throw noTransactions();
}
std::unique_ptr<monero_wallet::UnsignedTransactions>
FakeMoneroEngine::loadUnsignedText(const std::string&) const {
    step("loadUnsignedText");
    throw noTransactions();
}
std::string FakeMoneroEngine::signToText(monero_wallet::UnsignedTransactions&) {
    step("signToText");
    throw noTransactions();
}
std::unique_ptr<monero_wallet::Transactions> FakeMoneroEngine::loadSignedText(const std::string&) {
    step("loadSignedText");
    throw noTransactions();
}
std::uint64_t FakeMoneroEngine::viewOnlyBalance(std::uint32_t, const std::vector<Key>&) {
    step("viewOnlyBalance");
    return 0;
}
void FakeMoneroEngine::relayRawTransaction(const std::string&) {
    step("relayRawTransaction");
}
namespace {
monero_wallet::Output& byKey(std::vector<monero_wallet::Output>& outputs, const Key& key) {
    for (auto& output : outputs)
        if (output.publicKey == key)
            return output;
    throw EngineError(EngineError::Kind::Wallet, "Public key not found");
}
monero_wallet::Output& byIndex(std::vector<monero_wallet::Output>& outputs, std::uint64_t index) {
    if (index >= outputs.size())
        throw EngineError(EngineError::Kind::WalletInternal, "Invalid transfer_details index");
    return outputs[index];
}
} // namespace
void FakeMoneroEngine::freezeByPublicKey(const Key& key) {
    step("freezeByPublicKey");
    std::lock_guard guard(m_script->lock);
    byKey(m_script->outputs, key).frozen = true;
}
void FakeMoneroEngine::thawByPublicKey(const Key& key) {
    step("thawByPublicKey");
    std::lock_guard guard(m_script->lock);
    byKey(m_script->outputs, key).frozen = false;
}
bool FakeMoneroEngine::frozenByPublicKey(const Key& key) const {
    step("frozenByPublicKey");
    std::lock_guard guard(m_script->lock);
    return byKey(m_script->outputs, key).frozen;
}
void FakeMoneroEngine::freezeByIndex(std::uint64_t index) {
    step("freezeByIndex");
    std::lock_guard guard(m_script->lock);
    byIndex(m_script->outputs, index).frozen = true;
}
void FakeMoneroEngine::thawByIndex(std::uint64_t index) {
    step("thawByIndex");
    std::lock_guard guard(m_script->lock);
    byIndex(m_script->outputs, index).frozen = false;
}
// The library's rule: unlocked at the given time and ten blocks deep below the scanned height.
bool FakeMoneroEngine::transferUnlocked(std::uint64_t unlockTime, std::uint64_t blockHeight) {
    step("transferUnlocked");
    return unlockTime == 0 && blockHeight + 10 <= m_script->localHeight;
}
monero_wallet::HistoryRecords FakeMoneroEngine::history() const {
    step("history");
    std::lock_guard guard(m_script->lock);
    return m_script->history;
}
std::string FakeMoneroEngine::cacheJson() {
    step("cacheJson");
    return "{}";
}
std::vector<monero_wallet::TransferKeys> FakeMoneroEngine::transferKeys() const {
    step("transferKeys");
    return {};
}
monero_wallet::SignedKeyImages FakeMoneroEngine::exportKeyImages() const {
    step("exportKeyImages");
    return {};
}
monero_wallet::KeyImageImport FakeMoneroEngine::importKeyImages(const monero_wallet::SignedKeyImages&, bool) {
    step("importKeyImages");
    return {};
}
monero_wallet::KeyImageImport FakeMoneroEngine::coldKeyImageSync() {
    step("coldKeyImageSync");
    return {};
}
void FakeMoneroEngine::deviceShowAddress(std::uint32_t, std::uint32_t,
                                         const std::optional<std::array<unsigned char, 8>>&) {
    step("deviceShowAddress");
}
bool FakeMoneroEngine::reconnectDevice() {
    step("reconnectDevice");
    return true;
}
std::uint64_t FakeMoneroEngine::bytesReceived() const {
    step("bytesReceived");
    return 0;
}
std::uint64_t FakeMoneroEngine::bytesSent() const {
    step("bytesSent");
    return 0;
}
std::string FakeMoneroEngine::exportOutputs(bool) const {
    step("exportOutputs");
    return "fake outputs export";
}
std::size_t FakeMoneroEngine::importOutputs(const std::string& payload) {
    step("importOutputs");
    std::lock_guard guard(m_script->lock);
    m_script->imported = payload;
    return 1;
}
bool FakeMoneroEngine::saveFile(const std::string&, const std::string&) const {
    step("saveFile");
    return false;
}
std::string FakeMoneroEngine::exportKeyImagesPayload(bool) const {
    step("exportKeyImagesPayload");
    return "fake key images export";
}
bool FakeMoneroEngine::exportKeyImagesFile(const std::string&, bool) const {
    step("exportKeyImagesFile");
    return false;
}
monero_wallet::KeyImageImport FakeMoneroEngine::importKeyImagesPayload(const std::string& payload) {
    step("importKeyImagesPayload");
    std::lock_guard guard(m_script->lock);
    m_script->imported = payload;
    return {};
}
monero_wallet::KeyImageImport FakeMoneroEngine::importKeyImagesFile(const std::string&) {
    step("importKeyImagesFile");
    return {};
}
bool FakeMoneroEngine::hasUnknownKeyImages() const {
    step("hasUnknownKeyImages");
    return false;
}
std::unique_ptr<monero_wallet::UnsignedTransactions>
FakeMoneroEngine::loadUnsignedFile(const std::string&) const {
    step("loadUnsignedFile");
    throw noTransactions();
}
std::unique_ptr<monero_wallet::Transactions> FakeMoneroEngine::loadSignedFile(const std::string&) {
    step("loadSignedFile");
    throw noTransactions();
}
void FakeMoneroEngine::scanTransactions(const std::vector<Key>& txids) {
    step("scanTransactions");
    std::lock_guard guard(m_script->lock);
    m_script->scanned = txids;
}

bool FakeMoneroEngine::signToFile(monero_wallet::UnsignedTransactions&, const std::string&) {
    step("signToFile");
    return false;
}

bool FakeMoneroEngine::txKeys(const Key&, std::vector<Key>&) {
    step("txKeys");
    return false;
}
monero_wallet::Engine::PaymentCheck FakeMoneroEngine::checkTxKey(const Key&, const Key&,
                                                                 const std::vector<Key>&,
                                                                 const monero_wallet::ParsedAddress&) {
    step("checkTxKey");
    return {};
}
std::string FakeMoneroEngine::txProof(const Key&, const monero_wallet::ParsedAddress&, const std::string&) {
    step("txProof");
    return {};
}
bool FakeMoneroEngine::checkTxProof(const Key&, const monero_wallet::ParsedAddress&, const std::string&,
                                    const std::string&, PaymentCheck&) {
    step("checkTxProof");
    return false;
}
std::string FakeMoneroEngine::spendProof(const Key&, const std::string&) {
    step("spendProof");
    return {};
}
bool FakeMoneroEngine::checkSpendProof(const Key&, const std::string&, const std::string&) {
    step("checkSpendProof");
    return false;
}
std::string FakeMoneroEngine::reserveProof(const std::optional<std::pair<std::uint32_t, std::uint64_t>>&,
                                           const std::string&) {
    step("reserveProof");
    return {};
}
bool FakeMoneroEngine::checkReserveProof(const monero_wallet::ParsedAddress&, const std::string&,
                                         const std::string&, std::uint64_t&, std::uint64_t&) {
    step("checkReserveProof");
    return false;
}
std::optional<std::pair<std::uint32_t, std::uint32_t>>
FakeMoneroEngine::subaddressIndex(const monero_wallet::ParsedAddress&) const {
    step("subaddressIndex");
    return std::nullopt;
}
std::string FakeMoneroEngine::signMessage(const std::string&, std::uint32_t, std::uint32_t) const {
    step("signMessage");
    return {};
}
monero_wallet::Engine::MessageCheck FakeMoneroEngine::verifyMessage(const std::string&,
                                                                    const monero_wallet::ParsedAddress&,
                                                                    const std::string&) const {
    step("verifyMessage");
    return {};
}
bool FakeMoneroEngine::multisigReady() const {
    step("multisigReady");
    return false;
}
std::string FakeMoneroEngine::signMultisigParticipant(const std::string&) const {
    step("signMultisigParticipant");
    return {};
}
bool FakeMoneroEngine::verifyWithPublicKey(const std::string&, const Key&, const std::string&) const {
    step("verifyWithPublicKey");
    return false;
}

monero_wallet::Engine::MultisigStatus FakeMoneroEngine::multisigStatus() const {
    step("multisigStatus");
    std::lock_guard guard(m_script->lock);
    return m_script->multisig;
}
std::string FakeMoneroEngine::multisigFirstMessage() {
    step("multisigFirstMessage");
    return "first message";
}
std::string FakeMoneroEngine::makeMultisig(const std::string&, const std::vector<std::string>&,
                                           std::uint32_t) {
    step("makeMultisig");
    return "second message";
}
std::string FakeMoneroEngine::exchangeMultisigKeys(const std::string&, const std::vector<std::string>&) {
    step("exchangeMultisigKeys");
    return {};
}
std::string FakeMoneroEngine::exportMultisigImages() {
    step("exportMultisigImages");
    return std::string("\x00\x01images\xff", 9);
}
std::size_t FakeMoneroEngine::importMultisigImages(const std::vector<std::string>& images) {
    step("importMultisigImages");
    std::lock_guard guard(m_script->lock);
    m_script->multisigImages = images;
    return images.size();
}
bool FakeMoneroEngine::hasMultisigPartialKeyImages() const {
    step("hasMultisigPartialKeyImages");
    return true;
}
std::unique_ptr<monero_wallet::Transactions> FakeMoneroEngine::loadMultisigTransactions(const std::string&,
                                                                                        std::vector<Key>&) {
    step("loadMultisigTransactions");
    throw EngineError(EngineError::Kind::Wallet, "couldn't parse multisig transaction data");
}

} // namespace qv::test
