#include "send/contacts/contact_list_view_model.h"

#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core_services/print_v.h"
#include "core_services/store_box.h"

#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// What a waiting load or `initialized` suspends on; resumed in order when the running one ends.
struct Suspend {
    std::deque<std::coroutine_handle<>>& queue;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { queue.push_back(handle); }
    void await_resume() const noexcept {}
};

void resumeFirst(std::deque<std::coroutine_handle<>>& queue) {
    if (queue.empty())
        return;
    const std::coroutine_handle<> next = queue.front();
    queue.pop_front();
    next.resume();
}

bool isAccountWallet(WalletType type) {
    return type == WalletType::monero || type == WalletType::wownero || type == WalletType::haven;
}

bool isBitcoinOrLitecoin(const CryptoCurrency& currency) {
    return currency.raw() == currency_raw::btc || currency.raw() == currency_raw::ltc;
}

// The EVM chain of a currency or token by its network.
std::optional<int> chainIdOf(const CryptoCurrency& currency) {
    if (const auto* token = dynamic_cast<const Erc20Token*>(&currency); token && token->chainId())
        return token->chainId();
    static const std::pair<const char*, int> kByNetwork[] = {
        {"ETH", 1},     {"POL", 137}, {"MATIC", 137}, {"BASE", 8453},
        {"ARB", 42161}, {"BSC", 56},  {"BNB", 56},    {"ROB", 4663},
    };
    const QString network = currency.network().toUpper();
    for (const auto& [name, id] : kByNetwork) {
        if (network == QLatin1String(name))
            return id;
    }
    return std::nullopt;
}

std::optional<int> chainIdOfWalletType(WalletType type) {
    try {
        return getChainIdByCryptoCurrency(*walletTypeToCryptoCurrency(type));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool sameCurrency(const CryptoCurrency& entry, const CryptoCurrency& filter) {
    if (&entry == &filter || entry.isSameCurrency(filter))
        return true;
    const auto* tron = dynamic_cast<const TronToken*>(&entry);
    const auto* spl = dynamic_cast<const SPLToken*>(&entry);
    if (tron || spl) {
        if (tron) {
            if (const auto* other = dynamic_cast<const TronToken*>(&filter);
                other && other->contractAddress() == tron->contractAddress())
                return true;
        }
        if (spl) {
            if (const auto* other = dynamic_cast<const SPLToken*>(&filter);
                other && other->mintAddress() == spl->mintAddress())
                return true;
        }
        return entry.title() == filter.title();
    }
    if (const auto* erc20 = dynamic_cast<const Erc20Token*>(&entry)) {
        if (const auto* other = dynamic_cast<const Erc20Token*>(&filter))
            return other->contractAddress() == erc20->contractAddress();
    }
    return false;
}

bool isToken(const CryptoCurrency& currency) {
    return currency.tag().has_value() || currency.raw() < 0;
}

QCoro::Task<QList<std::shared_ptr<WalletInfo>>> storedWallets() {
    co_return WalletInfo::getAll();
}

} // namespace

ContactListViewModel::ContactListViewModel(std::shared_ptr<qvbox::Box> contactsBox,
                                           CryptoCurrency::Ptr currency,
                                           std::shared_ptr<SettingsStore> settings, WalletSource wallets)
    : walletContactsToShow([this] {
          std::vector<WalletContact> shown;
          for (const WalletContact& entry : walletContacts.values()) {
              if (isValidForCurrency(entry, true, entry.walletType()))
                  shown.push_back(entry);
          }
          return shown;
      }),
      shouldRequireTOTP2FAForAddingContacts(
          [this] { return m_settings->shouldRequireTOTP2FAForAddingContacts.get(); }),
      m_box(std::move(contactsBox)), m_currency(std::move(currency)), m_settings(std::move(settings)),
      m_wallets(wallets ? std::move(wallets) : WalletSource(storedWallets)) {
    if (!m_box)
        throw std::invalid_argument("The address book needs the contacts box");
    m_init.emplace(init());
}

ContactListViewModel::~ContactListViewModel() {
    // Callers still waiting are left suspended: this store is gone.
    m_loadWaiters.clear();
    m_initWaiters.clear();
}

QCoro::Task<> ContactListViewModel::init() {
    co_await loadWalletContacts();
    bindContacts();
    co_await setOrderType(m_settings->contactListOrder.get());
    m_initialized = true;
    while (!m_initWaiters.empty())
        resumeFirst(m_initWaiters);
}

QCoro::Task<> ContactListViewModel::initialized() {
    if (!m_initialized)
        co_await Suspend{m_initWaiters};
}

void ContactListViewModel::bindContacts() {
    std::vector<ContactPtr> records;
    for (auto& [key, value] : StoreBox(m_box).keyedValues()) {
        if (const std::shared_ptr<Contact> stored = value.as<Contact>()) {
            Contact contact = *stored;
            contact.setKey(key);
            records.push_back(std::make_shared<ContactRecord>(m_box, std::move(contact)));
        }
    }
    reactive::runInAction([&] { contacts.replace(std::move(records)); });
    m_binding = StoreBox(m_box).watch([this](const BoxEvent& event) {
        reactive::Action action;
        const std::vector<ContactPtr>& current = contacts.values();
        const auto at = std::find_if(current.begin(), current.end(), [&](const ContactPtr& record) {
            return record->keyIndex() == event.key;
        });
        if (event.deleted) {
            if (at != current.end())
                contacts.removeAt(std::size_t(at - current.begin()));
            return;
        }
        // A change of a listed contact reaches its record through the record's own subscription.
        if (at != current.end())
            return;
        if (const std::shared_ptr<Contact> stored = event.value.as<Contact>()) {
            Contact contact = *stored;
            contact.setKey(event.key);
            // New keys are above every other: appending keeps the box's order.
            contacts.push_back(std::make_shared<ContactRecord>(m_box, std::move(contact)));
        }
    });
}

void ContactListViewModel::dispose() {
    m_binding = {};
}

std::vector<ContactListViewModel::ContactPtr> ContactListViewModel::contactsToShow() const {
    std::vector<ContactPtr> shown;
    for (const ContactPtr& record : contacts.values()) {
        if (isValidForCurrency(*record, false))
            shown.push_back(record);
    }
    return shown;
}

QString ContactListViewModel::createName(const QString& walletName, const QString& label,
                                         std::optional<int> account) {
    QString shownLabel = label;
    shownLabel.replace(
        QRegularExpression(QStringLiteral("active"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("Active"));
    shownLabel.replace(
        QRegularExpression(QStringLiteral("silent payments"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("Silent Payments"));
    QString name = walletName;
    if (account)
        name += QStringLiteral(" [#") + QString::number(*account) + QLatin1Char(']');
    name += QLatin1Char(' ');
    if (!shownLabel.isEmpty())
        name += QLatin1Char('(') + shownLabel + QLatin1Char(')');
    return name.trimmed();
}

std::vector<WalletContact>
ContactListViewModel::readWalletContacts(const QList<std::shared_ptr<WalletInfo>>& wallets) const {
    std::vector<WalletContact> entries;
    for (const std::shared_ptr<WalletInfo>& wallet : wallets) {
        const WalletType type = wallet->type;
        const CryptoCurrency::Ptr currency = type == WalletType::arbitrum
                                                 ? CryptoCurrency::deserialize(currency_raw::arb)
                                                 : walletTypeToCryptoCurrency(type);
        const WalletInfo::AddressInfoMap infos = wallet->getAddressInfos();
        const WalletInfo::AddressMap addresses = wallet->getAddresses();
        if (isAccountWallet(type) && !infos.empty()) {
            for (const auto& [account, list] : infos) {
                if (list.isEmpty())
                    continue;
                const WalletInfoAddressInfo& first = *list.front();
                entries.emplace_back(first.mapValueAddress,
                                     createName(wallet->name, first.mapValueLabel, account), currency, type);
            }
        } else if (addresses.size() > 1) {
            if (isAccountWallet(type) || type == WalletType::decred) {
                entries.emplace_back(wallet->address, createName(wallet->name, QString(), 0), currency, type);
            } else {
                const bool testnet = wallet->network &&
                                     wallet->network->contains(QLatin1String("testnet"), Qt::CaseInsensitive);
                const CryptoCurrency::Ptr listed = getCryptoCurrencyForWalletListItem(type, testnet);
                for (const auto& [address, label] : addresses) {
                    if (!label.isEmpty())
                        entries.emplace_back(address, createName(wallet->name, label, std::nullopt), listed,
                                             type);
                }
            }
        } else {
            entries.emplace_back(wallet->address,
                                 createName(wallet->name, QString(),
                                            isAccountWallet(type) ? std::optional<int>(0) : std::nullopt),
                                 currency, type);
        }
    }
    return entries;
}

QCoro::Task<> ContactListViewModel::loadWalletContacts() {
    while (m_loadRunning)
        co_await Suspend{m_loadWaiters};
    m_loadRunning = true;
    try {
        const QList<std::shared_ptr<WalletInfo>> wallets = co_await m_wallets();
        std::vector<WalletContact> entries = readWalletContacts(wallets);
        reactive::runInAction([&] { walletContacts.replace(std::move(entries)); });
    } catch (const std::exception& e) {
        printV(QStringLiteral("loadWalletContacts failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        printV(QStringLiteral("loadWalletContacts failed: an unknown error"));
    }
    finishLoad();
}

void ContactListViewModel::finishLoad() {
    m_loadRunning = false;
    resumeFirst(m_loadWaiters);
}

bool ContactListViewModel::isValidForCurrency(const ContactBase& entry, bool isWalletContact,
                                              WalletType walletType) const {
    if (!m_currency)
        return true;
    const CryptoCurrency::Ptr currency = entry.type();
    if (!currency)
        return false;
    if (isWalletContact && !entry.name().contains(QLatin1String("Active")) && isBitcoinOrLitecoin(*currency))
        return false;
    const CryptoCurrency& filter = *m_currency;
    const bool valid = sameCurrency(*currency, filter) ||
                       (currency->tag() && filter.tag() && *currency->tag() == *filter.tag()) ||
                       (isToken(filter) && filter.tag() && *filter.tag() == currency->title()) ||
                       (currency->tag() && filter.title() == *currency->tag());
    if (!valid)
        return false;
    if (isWalletContact && isEvmWalletType(walletType))
        return chainIdOf(filter) == chainIdOfWalletType(walletType);
    return true;
}

bool ContactListViewModel::reorderContacts(const std::vector<Contact>& ordered) {
    const std::vector<qvbox::Key> keys = m_box->keys();
    std::vector<qvbox::Key> orderedKeys;
    for (const Contact& contact : ordered) {
        if (contact.key())
            orderedKeys.push_back(*contact.key());
    }
    if (orderedKeys == keys)
        return false;
    std::vector<qvbox::Value> values;
    values.reserve(ordered.size());
    for (const Contact& contact : ordered)
        values.push_back(qvbox::Value::object(contact));
    // One change: a crash leaves the old order or the new one, never a box without the contacts.
    m_box->replaceAll(orderedKeys, values);
    return true;
}

QCoro::Task<> ContactListViewModel::setOrderType(FilterListOrderType type) {
    reactive::runInAction([&] { m_settings->contactListOrder.set(type); });
    if (type == FilterListOrderType::Custom)
        co_return;
    std::vector<Contact> stored;
    for (auto& [key, value] : StoreBox(m_box).keyedValues()) {
        if (const std::shared_ptr<Contact> contact = value.as<Contact>()) {
            Contact copy = *contact;
            copy.setKey(key);
            stored.push_back(std::move(copy));
        }
    }
    const bool up = m_settings->contactListAscending.get();
    const auto titleOf = [](const Contact& contact) {
        const CryptoCurrency::Ptr currency = contact.type();
        return currency ? currency->title() : QString();
    };
    std::stable_sort(stored.begin(), stored.end(), [&](const Contact& a, const Contact& b) {
        const Contact& first = up ? a : b;
        const Contact& second = up ? b : a;
        switch (type) {
        case FilterListOrderType::CreationDate:
            return first.lastChange() < second.lastChange();
        case FilterListOrderType::Alphabetical:
            return first.name() < second.name();
        case FilterListOrderType::GroupByType:
            return titleOf(first) < titleOf(second);
        case FilterListOrderType::Custom:
            break;
        }
        return false;
    });
    reorderContacts(stored);
}

void ContactListViewModel::setAscending(bool ascending) {
    reactive::runInAction([&] { m_settings->contactListAscending.set(ascending); });
}

void ContactListViewModel::saveCustomOrder() {
    std::vector<Contact> ordered;
    for (const ContactPtr& record : contacts.values()) {
        // Only what the box still holds: a contact deleted meanwhile is not brought back.
        if (record->isInBox())
            ordered.push_back(record->boxObject());
    }
    reorderContacts(ordered);
}

void ContactListViewModel::deleteContact(const ContactRecord& record) {
    m_box->remove(record.keyIndex());
}

void ContactListViewModel::reorderAccordingToContactList() {
    reactive::runInAction([&] { m_settings->contactListOrder.set(FilterListOrderType::Custom); });
}

} // namespace qv
