#include "qstring_printer.h"
#include "run_task.h"
#include "send_test_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include "send/contacts/contact_list_view_model.h"
#include "send/contacts/contact_view_model.h"

#include "app_core/authentication_store.h"
#include "core/erc20_token.h"

#include <boxstore/box.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <coroutine>

namespace qv {
namespace {

namespace cr = currency_raw;
using test::runTask;

const bool kDoubles = test::registerSendDoubles();

CryptoCurrency::Ptr entry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

const QString kBtcAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

class ContactBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDoubles);
        ASSERT_TRUE(dir.isValid());
        settings = std::shared_ptr<SettingsStore>(harness.load());
        openStore();
    }
    void openStore() {
        box.reset();
        store.reset();
        store = std::make_unique<qvbox::BoxStore>(dir.path().toStdString());
        store->registerAdapter(std::make_shared<const ContactAdapter>());
        box = store->openBox("Contacts");
    }
    std::int64_t addContact(const QString& name, int raw, const QString& address, qint64 createdSecs = 0) {
        return box->add(qvbox::Value::object(
            Contact(name, address,
                    {.type = entry(raw),
                     .lastChange = QDateTime::fromSecsSinceEpoch(1700000000 + createdSecs),
                     .displayName = {}})));
    }
    std::vector<Contact> stored() const {
        std::vector<Contact> out;
        for (const qvbox::Value& value : box->values())
            out.push_back(*value.as<Contact>());
        return out;
    }
    QStringList storedNames() const {
        QStringList names;
        for (const Contact& contact : stored())
            names.append(contact.name());
        return names;
    }
    static QStringList namesOf(const std::vector<std::shared_ptr<ContactRecord>>& records) {
        QStringList names;
        for (const auto& record : records)
            names.append(record->name());
        return names;
    }
    static QStringList namesOf(const std::vector<WalletContact>& entries) {
        QStringList names;
        for (const WalletContact& contact : entries)
            names.append(contact.name() + QStringLiteral(" ") + contact.type()->title());
        return names;
    }
    std::shared_ptr<ContactListViewModel> list(CryptoCurrency::Ptr currency = nullptr) {
        auto vm = std::make_shared<ContactListViewModel>(box, std::move(currency), settings);
        runTask(vm->initialized());
        return vm;
    }
    // A stored wallet with its address map and, per account, its labelled addresses.
    void storeWallet(const QString& name, WalletType type, const QString& address,
                     const WalletInfo::AddressMap& addresses = {},
                     const std::vector<std::tuple<int, QString, QString>>& accounts = {}) {
        auto info = test::walletInfoFor(name, type);
        info->address = address;
        info->sortOrder = sortOrder++;
        info->save();
        if (!addresses.empty())
            info->setAddresses(addresses);
        WalletInfo::AddressInfoMap infos;
        for (const auto& [account, accountAddress, label] : accounts) {
            auto row = std::make_shared<WalletInfoAddressInfo>();
            row->mapKey = account;
            row->mapValueAccountIndex = account;
            row->mapValueAddress = accountAddress;
            row->mapValueLabel = label;
            infos[account].append(row);
        }
        if (!infos.empty())
            info->setAddressInfos(infos);
    }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::unique_ptr<qvbox::BoxStore> store;
    std::shared_ptr<qvbox::Box> box;
    int sortOrder = 0;
};

TEST_F(ContactBookTest, ARecordWritesThroughToItsContactAndStoresOnlyOnSave) {
    const std::int64_t key = addContact(QStringLiteral("Alice"), cr::btc, QStringLiteral("old-address"));
    Contact contact = *box->get(key)->as<Contact>();
    contact.setKey(key);
    ContactRecord record(box, contact);
    ContactRecord otherView(box, contact);

    reactive::runInAction([&] { record.setAddress(QStringLiteral("new-address")); });
    EXPECT_EQ(record.boxObject().address(), QStringLiteral("new-address"));
    EXPECT_EQ(stored().front().address(), QStringLiteral("old-address"));

    reactive::runInAction([&] { record.setDisplayName(QStringLiteral("@alice")); });
    record.save();
    EXPECT_EQ(stored().front().address(), QStringLiteral("new-address"));
    EXPECT_EQ(stored().front().displayName(), QStringLiteral("@alice"));
    // Another view of the same key follows what was stored.
    EXPECT_EQ(otherView.address(), QStringLiteral("new-address"));
    EXPECT_EQ(otherView.displayName(), QStringLiteral("@alice"));

    box->remove(key);
    EXPECT_FALSE(record.isInBox());
    EXPECT_EQ(otherView.name(), QStringLiteral("Alice")) << "a deletion leaves the view as it was";
}

TEST_F(ContactBookTest, TheListFollowsTheBoxAndDeletesContacts) {
    addContact(QStringLiteral("Alice"), cr::btc, kBtcAddress);
    auto vm = list();
    ASSERT_EQ(namesOf(vm->contacts.values()), QStringList{QStringLiteral("Alice")});

    addContact(QStringLiteral("Bob"), cr::xmr, QStringLiteral("4bob"));
    EXPECT_EQ(namesOf(vm->contacts.values()), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob")}));

    const std::shared_ptr<ContactRecord> alice = vm->contacts.at(0);
    vm->deleteContact(*alice);
    EXPECT_EQ(namesOf(vm->contacts.values()), QStringList{QStringLiteral("Bob")});
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Bob")});

    vm->dispose();
    addContact(QStringLiteral("Carol"), cr::btc, kBtcAddress);
    EXPECT_EQ(vm->contacts.size(), 1u) << "a disposed list no longer follows the box";
}

TEST_F(ContactBookTest, OwnWalletsBecomeNamedEntries) {
    storeWallet(QStringLiteral("Savings"), WalletType::bitcoin, kBtcAddress,
                {{QStringLiteral("bc1qactive"), QStringLiteral("active")},
                 {QStringLiteral("bc1qsp"), QStringLiteral("silent payments")},
                 {QStringLiteral("bc1qnolabel"), QString()}});
    storeWallet(QStringLiteral("Vault"), WalletType::monero, QStringLiteral("4main"), {},
                {{0, QStringLiteral("4primary"), QStringLiteral("Primary account")},
                 {1, QStringLiteral("8second"), QStringLiteral("Trips")}});
    storeWallet(QStringLiteral("Gas"), WalletType::ethereum, QStringLiteral("0xeth"));
    storeWallet(QStringLiteral("Layer"), WalletType::arbitrum, QStringLiteral("0xarb"));

    auto vm = list();
    EXPECT_EQ(
        namesOf(vm->walletContacts.values()),
        (QStringList{QStringLiteral("Savings (Active) BTC"), QStringLiteral("Savings (Silent Payments) BTC"),
                     QStringLiteral("Vault [#0] (Primary account) XMR"),
                     QStringLiteral("Vault [#1] (Trips) XMR"), QStringLiteral("Gas ETH"),
                     QStringLiteral("Layer ARB")}));
    EXPECT_EQ(vm->walletContacts.at(3).address(), QStringLiteral("8second"));
    // Without a currency every entry is shown.
    EXPECT_EQ(vm->walletContactsToShow.get().size(), vm->walletContacts.size());

    // For Bitcoin only the entry of the active address is offered.
    EXPECT_EQ(namesOf(list(entry(cr::btc))->walletContactsToShow.get()),
              QStringList{QStringLiteral("Savings (Active) BTC")});
}

TEST_F(ContactBookTest, TheCurrencyFilterKeepsWhatCanReceiveIt) {
    addContact(QStringLiteral("eth friend"), cr::eth, QStringLiteral("0x1"));
    addContact(QStringLiteral("dai friend"), cr::dai, QStringLiteral("0x2"));
    addContact(QStringLiteral("usdt friend"), cr::usdterc20, QStringLiteral("0x3"));
    addContact(QStringLiteral("btc friend"), cr::btc, kBtcAddress);
    addContact(QStringLiteral("pol friend"), cr::maticpoly, QStringLiteral("0x4"));
    storeWallet(QStringLiteral("Gas"), WalletType::ethereum, QStringLiteral("0xeth"));
    storeWallet(QStringLiteral("Matic"), WalletType::polygon, QStringLiteral("0xpol"));
    storeWallet(QStringLiteral("Layer"), WalletType::arbitrum, QStringLiteral("0xarb"));

    auto usdt = list(entry(cr::usdterc20));
    EXPECT_EQ(namesOf(usdt->contactsToShow()),
              (QStringList{QStringLiteral("eth friend"), QStringLiteral("dai friend"),
                           QStringLiteral("usdt friend")}));
    // An Arbitrum wallet shares the network tag but not the chain; a Polygon wallet neither.
    EXPECT_EQ(namesOf(usdt->walletContactsToShow.get()), QStringList{QStringLiteral("Gas ETH")});

    auto pol = list(entry(cr::maticpoly));
    EXPECT_EQ(namesOf(pol->contactsToShow()), QStringList{QStringLiteral("pol friend")});
    EXPECT_EQ(namesOf(pol->walletContactsToShow.get()), QStringList{QStringLiteral("Matic POL")});
}

TEST_F(ContactBookTest, OrdersRewriteTheBoxOnceAndSurviveAReopen) {
    addContact(QStringLiteral("bravo"), cr::xmr, QStringLiteral("4b"), 20);
    addContact(QStringLiteral("alpha"), cr::btc, kBtcAddress, 30);
    addContact(QStringLiteral("charlie"), cr::eth, QStringLiteral("0xc"), 10);
    auto vm = list();

    runTask(vm->setOrderType(FilterListOrderType::Alphabetical));
    EXPECT_EQ(storedNames(), (QStringList{"alpha", "bravo", "charlie"}));
    EXPECT_EQ(namesOf(vm->contacts.values()), storedNames());
    // The same order again writes nothing.
    const std::uint64_t revision = box->revision();
    runTask(vm->setOrderType(FilterListOrderType::Alphabetical));
    EXPECT_EQ(box->revision(), revision);

    vm->setAscending(false);
    runTask(vm->setOrderType(FilterListOrderType::CreationDate));
    EXPECT_EQ(storedNames(), (QStringList{"alpha", "bravo", "charlie"})) << "newest first";
    runTask(vm->setOrderType(FilterListOrderType::GroupByType));
    EXPECT_EQ(storedNames(), (QStringList{"bravo", "charlie", "alpha"})) << "XMR, ETH, BTC";

    runTask(vm->setOrderType(FilterListOrderType::Alphabetical));
    runTask(vm->setOrderType(FilterListOrderType::Custom));
    EXPECT_EQ(storedNames(), (QStringList{"charlie", "bravo", "alpha"}))
        << "custom keeps the descending order";
    EXPECT_EQ(settings->contactListOrder.get(), FilterListOrderType::Custom);

    // A drag moves the row in the list; leaving the page writes that order.
    reactive::runInAction([&] {
        auto moved = vm->contacts.removeAt(2);
        vm->contacts.insert(0, moved);
    });
    vm->reorderAccordingToContactList();
    vm->saveCustomOrder();
    EXPECT_EQ(storedNames(), (QStringList{"alpha", "charlie", "bravo"}));
    const std::vector<Contact> before = stored();

    vm.reset();
    openStore();
    const std::vector<Contact> after = stored();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i].sameValues(before[i])) << i;
    EXPECT_EQ(namesOf(list()->contacts.values()), (QStringList{"alpha", "charlie", "bravo"}));
}

// A wallet source that waits until the test lets it go on, counting the reads it started.
struct GatedWallets {
    int started = 0;
    std::deque<std::coroutine_handle<>> waiting;
    struct Wait {
        GatedWallets& gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    QCoro::Task<QList<std::shared_ptr<WalletInfo>>> read() {
        ++started;
        co_await Wait{*this};
        co_return WalletInfo::getAll();
    }
    void release() {
        const std::coroutine_handle<> next = waiting.front();
        waiting.pop_front();
        next.resume();
    }
};

TEST_F(ContactBookTest, LoadsOfOwnWalletsNeverOverlap) {
    GatedWallets gate;
    ContactListViewModel vm(box, nullptr, settings, [&gate] { return gate.read(); });
    ASSERT_EQ(gate.started, 1) << "the first load starts with the list";
    storeWallet(QStringLiteral("Gas"), WalletType::ethereum, QStringLiteral("0xeth"));
    QCoro::Task<> second = vm.loadWalletContacts();
    EXPECT_EQ(gate.started, 1) << "the second load waits for the first";
    gate.release();
    EXPECT_EQ(gate.started, 2);
    EXPECT_EQ(vm.walletContacts.size(), 1u);
    storeWallet(QStringLiteral("Matic"), WalletType::polygon, QStringLiteral("0xpol"));
    gate.release();
    EXPECT_EQ(vm.walletContacts.size(), 2u);
    runTask(vm.initialized());
    runTask(std::move(second));
}

// Answers every text with the scripted record, counting the look-ups.
class ScriptedLookup : public AddressLookupProvider {
public:
    ScriptedLookup(int& calls, ParsedAddress answer) : m_calls(calls), m_answer(std::move(answer)) {}
    AddressSource source() const override { return AddressSource::openAlias; }
    std::vector<CryptoCurrency::Ptr> supportedCurrencies() const override {
        return {entry(cr::btc), entry(cr::zano), entry(cr::xmr)};
    }
    bool isEnabled(const SettingsStore&) const override { return true; }
    bool canHandle(const QString&) const override { return true; }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr>, QString,
                                                    const WalletBase*) override {
        ++m_calls;
        co_return std::vector<ParsedAddress>{m_answer};
    }

private:
    int& m_calls;
    ParsedAddress m_answer;
};

class ContactEditorTest : public ContactBookTest {
protected:
    void SetUp() override {
        ContactBookTest::SetUp();
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        reactive::runInAction([&] {
            appStore->wallet.set(std::make_shared<test::StubWallet>(
                test::walletInfoFor(QStringLiteral("w"), WalletType::bitcoin), nullptr, WalletType::bitcoin,
                std::nullopt));
        });
        answer.source = AddressSource::openAlias;
        answer.name = QStringLiteral("donate.example.org");
        answer.addresses.emplace(entry(cr::btc), kBtcAddress);
        resolver = std::make_shared<AddressResolverService>(*settings, [this] {
            AddressResolverService::Providers providers;
            providers.push_back(std::make_unique<ScriptedLookup>(lookups, answer));
            return providers;
        });
    }
    std::shared_ptr<ContactViewModel> editor(std::shared_ptr<ContactRecord> record = nullptr) {
        return std::make_shared<ContactViewModel>(box, appStore, resolver, std::move(record));
    }
    std::shared_ptr<ContactRecord> recordOf(std::int64_t key) {
        Contact contact = *box->get(key)->as<Contact>();
        contact.setKey(key);
        return std::make_shared<ContactRecord>(box, contact);
    }
    void fill(ContactViewModel& vm, const QString& name, CryptoCurrency::Ptr currency,
              const QString& address) {
        reactive::runInAction([&] {
            vm.name.set(name);
            vm.currency.set(std::move(currency));
            vm.address.set(address);
        });
    }

    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<AddressResolverService> resolver;
    ParsedAddress answer;
    int lookups = 0;
};

TEST_F(ContactEditorTest, SavingRefusesAnotherContactsNameAndNeedsACurrency) {
    const std::int64_t alice = addContact(QStringLiteral("Alice"), cr::btc, kBtcAddress);
    addContact(QStringLiteral("Bob"), cr::btc, kBtcAddress);
    const QString exists =
        QStringLiteral("A contact with that name already exists. Please choose a different name.");

    auto fresh = editor();
    EXPECT_FALSE(fresh->isReady.get());
    fill(*fresh, QStringLiteral("Alice"), entry(cr::btc), kBtcAddress);
    EXPECT_TRUE(fresh->isReady.get());
    runTask(fresh->save());
    EXPECT_EQ(fresh->state.get(), ExecutionState::failure(exists));
    fill(*fresh, QStringLiteral("alice"), entry(cr::btc), kBtcAddress);
    runTask(fresh->save());
    EXPECT_EQ(fresh->state.get(), ExecutionState::success()) << "names differ by case";

    // Keeping its own name saves; taking another contact's fails.
    auto edit = editor(recordOf(alice));
    EXPECT_EQ(edit->name.get(), QStringLiteral("Alice"));
    reactive::runInAction([&] { edit->address.set(QStringLiteral("bc1qnew")); });
    runTask(edit->save());
    EXPECT_EQ(edit->state.get(), ExecutionState::success());
    EXPECT_EQ(box->get(alice)->as<Contact>()->address(), QStringLiteral("bc1qnew"));
    reactive::runInAction([&] { edit->name.set(QStringLiteral("Bob")); });
    runTask(edit->save());
    EXPECT_EQ(edit->state.get(), ExecutionState::failure(exists));

    const QStringList before = storedNames();
    auto noCurrency = editor();
    fill(*noCurrency, QStringLiteral("Carol"), nullptr, kBtcAddress);
    EXPECT_FALSE(noCurrency->isReady.get());
    runTask(noCurrency->save());
    EXPECT_EQ(noCurrency->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_EQ(storedNames(), before);

    noCurrency->reset();
    EXPECT_TRUE(noCurrency->name.get().isEmpty());
    EXPECT_EQ(noCurrency->currency.get(), nullptr);
}

TEST_F(ContactEditorTest, AnEditedContactDeletedMeanwhileIsSavedAsANewOne) {
    const std::int64_t key = addContact(QStringLiteral("Alice"), cr::btc, kBtcAddress);
    auto vm = editor(recordOf(key));
    box->remove(key);
    runTask(vm->save());
    EXPECT_EQ(vm->state.get(), ExecutionState::success());
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Alice")});
    EXPECT_FALSE(box->containsKey(key));
}

TEST_F(ContactEditorTest, OnlyNamesAreLookedUpAndTheirAddressTakenOver) {
    auto vm = editor();
    fill(*vm, QStringLiteral("Donations"), entry(cr::btc), kBtcAddress);
    EXPECT_FALSE(runTask(vm->extractParsedAddress()).has_value());
    EXPECT_EQ(lookups, 0) << "a valid address is not looked up";

    reactive::runInAction([&] { vm->address.set(QStringLiteral(" donate.example.org ")); });
    const std::optional<ParsedAddress> found = runTask(vm->extractParsedAddress());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(lookups, 1);
    vm->applyParsedAddress(*found);
    EXPECT_EQ(vm->address.get(), kBtcAddress);
    EXPECT_EQ(vm->displayName.get(), QStringLiteral("donate.example.org")) << "no profile name: the handle";

    // A record without an address for the chosen currency changes nothing.
    reactive::runInAction([&] {
        vm->currency.set(entry(cr::xmr));
        vm->address.set(QStringLiteral("typed"));
    });
    vm->applyParsedAddress(*found);
    EXPECT_EQ(vm->address.get(), QStringLiteral("typed"));
    EXPECT_FALSE(runTask(vm->extractParsedAddress()).has_value());

    // Every Zano text is looked up, even one that looks like an address.
    ParsedAddress withProfile = *found;
    withProfile.profileName = QStringLiteral("Donation Fund");
    withProfile.addresses.emplace(entry(cr::zano), QStringLiteral("ZxZano"));
    answer = withProfile;
    reactive::runInAction([&] {
        vm->currency.set(entry(cr::zano));
        vm->address.set(QStringLiteral("ZxDAAddressThatLooksValid"));
    });
    const int before = lookups;
    const std::optional<ParsedAddress> zano = runTask(vm->extractParsedAddress());
    EXPECT_EQ(lookups, before + 1);
    ASSERT_TRUE(zano.has_value());
    vm->applyParsedAddress(*zano);
    EXPECT_EQ(vm->displayName.get(), QStringLiteral("Donation Fund"));
}

} // namespace
} // namespace qv
