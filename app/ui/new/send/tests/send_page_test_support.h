#pragma once
// The send page tests' view model: a real send view model over a scripted wallet, with a contact book,
// and the few helpers that fill its outputs, resolve a name and file a sent transaction in the history.

#include "core_services/one_shot.h"
#include "send/address_resolver/address_resolver_service.h"
#include "send/contacts/contact.h"
#include "send/contacts/contact_list_view_model.h"
#include "send/pay_routing/wallet_switch_service.h"

#include "run_task.h"
#include "send_parts_test.h"
#include "send_view_model_support.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace qv::test {

inline const QString kAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
inline const QString kOther = QStringLiteral("bc1q9h7garjqk8wyhu8ul4kv4lhchgcc4h7grsq2cx");
inline const QString kThird = QStringLiteral("3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy");

// Gone once the deletions posted so far have run.
inline bool gone(QObject* object) {
    QPointer<QObject> held(object);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !held;
}

inline CryptoCurrency::Ptr coin(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// The EVM double lists the registry's six chains in their order, no wallet on any chain yet.
inline void listTheSixEvmChains() {
    auto* chains = evmChainScript();
    chains->chains.clear();
    for (const auto& [id, name] :
         std::initializer_list<std::pair<int, const char*>>{{1, "Ethereum"},
                                                            {137, "Polygon"},
                                                            {8453, "Base"},
                                                            {42161, "Arbitrum"},
                                                            {56, "BNB Smart Chain"},
                                                            {4663, "Robinhood Chain"}})
        chains->chains.append(ChainInfo{id, QString::fromLatin1(name), nullptr});
    chains->selectedChains.clear();
    chains->selections.clear();
}

// Switches by making a scripted wallet of the record current; waits for its gate when one is set, and
// answers false or throws as told.
class ScriptedSwitch : public WalletSwitchService {
public:
    explicit ScriptedSwitch(std::shared_ptr<AppStore> appStore)
        : WalletSwitchService(appStore, nullptr), m_store(appStore) {}
    QStringList switched;
    bool throws = false;
    QPointer<OneShot> gate;
    QCoro::Task<> switchToWallet(std::shared_ptr<WalletInfo> record) override {
        if (gate)
            co_await gate->wait(std::chrono::milliseconds(-1));
        if (throws)
            throw WalletSwitchException(QStringLiteral("the wallet file cannot be read"));
        switched << record->name;
        co_await m_store->changeCurrentWallet(std::make_shared<ScriptedWallet>(record->type, record->name));
    }

private:
    std::shared_ptr<AppStore> m_store;
};

class SendViewModelPartsTest : public SendPartsTest {
protected:
    void SetUp() override {
        SendPartsTest::SetUp();
        f.store->registerAdapter(std::make_shared<const ContactAdapter>());
        contactsBox = f.store->openBox(Contact::boxName.toStdString());
    }

    std::unique_ptr<SendViewModel> make(WalletType type = WalletType::bitcoin,
                                        std::optional<UnspentCoinType> coinType = std::nullopt) {
        reactive::runInAction([&] { f.settings->languageCode.set(QStringLiteral("en")); });
        wallet = f.useWallet(type);
        contacts = std::make_shared<ContactListViewModel>(contactsBox, nullptr, f.settings);
        runTask(contacts->initialized());
        SendViewModelCollaborators c;
        c.appStore = f.appStore;
        c.fiatConversionStore = f.fiat;
        c.transactionDescriptionBox = f.descriptions;
        c.contactListViewModel = contacts;
        c.addressResolverService = resolver;
        c.feesViewModel = std::make_shared<FeesViewModel>(f.appStore);
        c.scheduler = &f.clock;
        c.now = [] { return QDateTime(QDate(2026, 12, 19), QTime(10, 0)); };
        return std::make_unique<SendViewModel>(std::move(c), coinType);
    }
    static void fill(SendViewModel& vm, const std::vector<std::pair<QString, QString>>& recipients) {
        reactive::runInAction([&] {
            while (vm.outputs.size() < recipients.size())
                vm.addOutput();
            for (std::size_t i = 0; i < recipients.size(); ++i) {
                vm.outputs[i]->address.set(recipients[i].first);
                vm.outputs[i]->cryptoAmount.set(recipients[i].second);
            }
        });
    }
    static ParsedAddress resolvedName(const QString& name, const QString& address) {
        ParsedAddress parsed;
        parsed.source = AddressSource::openAlias;
        parsed.name = name;
        parsed.addresses[coin(currency_raw::btc)] = address;
        return parsed;
    }
    void addContact(const QString& name, const QString& address) {
        contactsBox->add(qvbox::Value::object(Contact(name, address,
                                                      {.type = coin(currency_raw::btc),
                                                       .lastChange = QDateTime::currentDateTime(),
                                                       .displayName = {}})));
        QApplication::processEvents();
    }
    // The built transaction shows up in the wallet's history.
    void historyGets(const QString& id) {
        auto info = std::make_shared<TransactionInfo>();
        info->setId(id);
        info->setAmount(Money(1000, coin(currency_raw::btc)));
        info->setDirection(TransactionDirection::outgoing);
        info->setIsPending(true);
        info->setDate(QDateTime(QDate(2026, 12, 19), QTime(10, 0)));
        wallet->stubHistory().addOne(info);
    }
    static QString textOf(QWidget& root, const char* key) {
        auto* label = root.findChild<QLabel*>(QString::fromLatin1(key));
        return label ? label->text() : QStringLiteral("<none>");
    }

    SendFixture f;
    std::shared_ptr<qvbox::Box> contactsBox;
    std::shared_ptr<ContactListViewModel> contacts;
    std::shared_ptr<ScriptedWallet> wallet;
    // Null: names are never resolved.
    std::shared_ptr<AddressResolverService> resolver;
};

} // namespace qv::test
