#pragma once
// The address book's store: the saved contacts bound to the box "Contacts", the user's own wallets as
// recipients, both filtered for the currency a send page asks for, the contacts' order (kept in the
// settings and in the box's own order) and the deletion of contacts.

#include "core/wallet_info.h"
#include "send/contacts/contact_record.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

// One of the user's own wallets (or one account or labelled address of it) offered as a recipient.
class WalletContact : public ContactBase {
public:
    WalletContact(QString address, QString name, CryptoCurrency::Ptr type, WalletType walletType)
        : m_address(std::move(address)), m_name(std::move(name)), m_type(std::move(type)),
          m_walletType(walletType) {}
    QString name() const override { return m_name; }
    QString address() const override { return m_address; }
    CryptoCurrency::Ptr type() const override { return m_type; }
    WalletType walletType() const { return m_walletType; }
    bool operator==(const WalletContact& other) const {
        return m_address == other.m_address && m_name == other.m_name && m_type == other.m_type &&
               m_walletType == other.m_walletType;
    }

private:
    QString m_address;
    QString m_name;
    CryptoCurrency::Ptr m_type;
    WalletType m_walletType;
};

class ContactListViewModel {
public:
    using ContactPtr = std::shared_ptr<ContactRecord>;
    // The stored wallets in their order; the database's by default.
    using WalletSource = std::function<QCoro::Task<QList<std::shared_ptr<WalletInfo>>>()>;

    // `currency` null shows every entry. Binds the box and loads the own wallets at once; the order
    // stored in the settings is applied once the first load is done.
    ContactListViewModel(std::shared_ptr<qvbox::Box> contactsBox, CryptoCurrency::Ptr currency,
                         std::shared_ptr<SettingsStore> settings, WalletSource wallets = {});
    ~ContactListViewModel();
    ContactListViewModel(const ContactListViewModel&) = delete;
    ContactListViewModel& operator=(const ContactListViewModel&) = delete;

    reactive::ObservableList<ContactPtr> contacts;
    reactive::ObservableList<WalletContact> walletContacts;
    reactive::Computed<std::vector<WalletContact>> walletContactsToShow;
    reactive::Computed<bool> shouldRequireTOTP2FAForAddingContacts;

    const CryptoCurrency::Ptr& selectedCurrency() const { return m_currency; }
    // The contacts that suit the currency filter, in box order (a tracked read of `contacts`).
    std::vector<ContactPtr> contactsToShow() const;
    FilterListOrderType orderType() const { return m_settings->contactListOrder.get(); }
    bool ascending() const { return m_settings->contactListAscending.get(); }

    // Done when the first load and the stored order are applied.
    QCoro::Task<> initialized();
    // Rebuilds `walletContacts`; a call made while one runs starts when that one has ended. A failure
    // is logged and keeps the entries loaded before.
    QCoro::Task<> loadWalletContacts();
    // Stores the order and rewrites the box in it (nothing is written when the box is in that order).
    QCoro::Task<> setOrderType(FilterListOrderType type);
    // Takes effect at the next sort.
    void setAscending(bool ascending);
    // After the page moved entries of `contacts`: rewrites the box in that order.
    void saveCustomOrder();
    // The box's errors pass on.
    void deleteContact(const ContactRecord& record);
    void reorderAccordingToContactList();
    // Ends the box binding; the lists keep what they hold.
    void dispose();

    bool isValidForCurrency(const ContactBase& entry, bool isWalletContact,
                            WalletType walletType = WalletType::none) const;
    static QString createName(const QString& walletName, const QString& label, std::optional<int> account);

private:
    struct LoadWaiter;
    QCoro::Task<> init();
    void bindContacts();
    std::vector<WalletContact> readWalletContacts(const QList<std::shared_ptr<WalletInfo>>& wallets) const;
    // Rewrites the box in the order of `ordered` (records of this box); false when it is in that order.
    bool reorderContacts(const std::vector<Contact>& ordered);
    void finishLoad();

    std::shared_ptr<qvbox::Box> m_box;
    CryptoCurrency::Ptr m_currency;
    std::shared_ptr<SettingsStore> m_settings;
    WalletSource m_wallets;
    bool m_loadRunning = false;
    std::deque<std::coroutine_handle<>> m_loadWaiters;
    bool m_initialized = false;
    std::deque<std::coroutine_handle<>> m_initWaiters;
    std::optional<QCoro::Task<>> m_init;
    reactive::Disposer m_binding;
};

} // namespace qv
