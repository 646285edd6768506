#include "send/contacts/contact_view_model.h"

#include "core/wallet_base.h"
#include "forms/address_validator.h"

#include <exception>

namespace qv {

namespace {

const QString kNameExists =
    QStringLiteral("A contact with that name already exists. Please choose a different name.");

bool isZano(const CryptoCurrency& currency) {
    return currency.raw() == currency_raw::zano || currency.title() == QLatin1String("ZANO");
}

} // namespace

ContactViewModel::ContactViewModel(std::shared_ptr<qvbox::Box> contactsBox,
                                   std::shared_ptr<AppStore> appStore,
                                   std::shared_ptr<AddressResolverService> resolver,
                                   std::shared_ptr<ContactRecord> record)
    : name(record ? record->name() : QString()), address(record ? record->address() : QString()),
      displayName(record ? record->displayName() : QString()),
      currency(record ? record->type() : CryptoCurrency::Ptr()), isReady([this] {
          const CryptoCurrency::Ptr& chosen = currency.get();
          return !name.get().isEmpty() && chosen && !chosen->title().isEmpty() && !address.get().isEmpty();
      }),
      m_box(std::move(contactsBox)), m_appStore(std::move(appStore)), m_resolver(std::move(resolver)),
      m_record(std::move(record)) {
    if (!m_box)
        throw std::invalid_argument("The contact editor needs the contacts box");
}

bool ContactViewModel::doesContactNameExist(const QString& candidate) const {
    for (const qvbox::Value& value : m_box->values()) {
        if (const std::shared_ptr<Contact> contact = value.as<Contact>();
            contact && contact->name() == candidate)
            return true;
    }
    return false;
}

QCoro::Task<> ContactViewModel::save() {
    reactive::runInAction([&] { state.set(ExecutionState{ExecutionState::Kind::isExecuting, {}}); });
    const QDateTime now = QDateTime::currentDateTime();
    try {
        const QString newName = name.get();
        if (!m_record && doesContactNameExist(newName)) {
            reactive::runInAction([&] { state.set(ExecutionState::failure(kNameExists)); });
            co_return;
        }
        // Keeping the edited contact's own stored name is allowed.
        if (m_record && doesContactNameExist(newName) && newName != m_record->boxObject().name()) {
            reactive::runInAction([&] { state.set(ExecutionState::failure(kNameExists)); });
            co_return;
        }
        const CryptoCurrency::Ptr chosen = currency.get();
        if (!chosen)
            throw std::invalid_argument("Choose the contact's currency");
        if (m_record && m_record->isInBox()) {
            reactive::runInAction([&] {
                m_record->setName(newName);
                m_record->setAddress(address.get());
                m_record->setType(chosen);
                m_record->setDisplayName(displayName.get());
            });
            m_record->setLastChange(now);
            m_record->save();
        } else {
            // Also a record whose contact was deleted meanwhile: it comes back as a new contact.
            m_box->add(qvbox::Value::object(
                Contact(newName, address.get(),
                        {.type = chosen, .lastChange = now, .displayName = displayName.get()})));
        }
        reactive::runInAction([&] { state.set(ExecutionState::success()); });
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        reactive::runInAction([&] { state.set(ExecutionState::failure(text)); });
    }
}

void ContactViewModel::reset() {
    reactive::runInAction([&] {
        address.set(QString());
        name.set(QString());
        displayName.set(QString());
        currency.set(nullptr);
    });
}

QCoro::Task<std::optional<ParsedAddress>> ContactViewModel::extractParsedAddress() {
    const std::shared_ptr<WalletBase> wallet = m_appStore ? m_appStore->wallet.get() : nullptr;
    const CryptoCurrency::Ptr chosen = currency.get();
    const QString text = address.get().trimmed();
    if (!wallet || !chosen || text.isEmpty() || !m_resolver)
        co_return std::nullopt;
    // A Zano alias can look like an address: every Zano text is asked.
    if (!isZano(*chosen) && AddressValidator(chosen).isValid(text))
        co_return std::nullopt;
    const std::vector<ParsedAddress> found = co_await m_resolver->resolve(chosen, text, wallet.get());
    if (found.empty())
        co_return std::nullopt;
    const std::optional<QString> resolved = found.front().addressFor(chosen);
    if (!resolved || resolved->isEmpty())
        co_return std::nullopt;
    co_return found.front();
}

void ContactViewModel::applyParsedAddress(const ParsedAddress& parsed) {
    const CryptoCurrency::Ptr chosen = currency.get();
    if (!chosen)
        return;
    const std::optional<QString> resolved = parsed.addressFor(chosen);
    if (!resolved || resolved->isEmpty())
        return;
    reactive::runInAction([&] {
        address.set(*resolved);
        displayName.set(parsed.profileName.isEmpty() ? parsed.name : parsed.profileName);
    });
}

} // namespace qv
