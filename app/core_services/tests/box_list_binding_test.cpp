#include "core_services/box_list_binding.h"

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

struct Contact {
    qvbox::Key keyIndex;
    std::string name;
};

struct Row {
    qvbox::Key keyIndex;
    std::string title;
    friend bool operator==(const Row&, const Row&) = default;
};

// A box that reports its changes, over an ordered map.
class MemoryBox : public WatchableBox {
public:
    bool open = true;
    std::map<qvbox::Key, qvbox::Value> entries;

    bool isOpen() const override { return open; }
    std::vector<qvbox::Value> values() const override {
        std::vector<qvbox::Value> out;
        for (const auto& [key, value] : entries)
            out.push_back(value);
        return out;
    }
    std::vector<std::pair<qvbox::Key, qvbox::Value>> keyedValues() const override {
        return {entries.begin(), entries.end()};
    }
    reactive::Disposer watch(std::function<void(const BoxEvent&)> listener) override {
        return m_listeners.add(std::move(listener));
    }

    void put(std::int64_t key, const std::string& name) {
        const qvbox::Value value = qvbox::Value::object(Contact{key, name});
        entries[key] = value;
        m_listeners.notify(BoxEvent{key, false, value});
    }
    void putValue(std::int64_t key, qvbox::Value value) {
        entries[key] = value;
        m_listeners.notify(BoxEvent{key, false, std::move(value)});
    }
    void remove(std::int64_t key) {
        entries.erase(key);
        m_listeners.notify(BoxEvent{key, true, {}});
    }

private:
    reactive::Listeners<BoxEvent> m_listeners;
};

std::optional<Row> toRow(const qvbox::Value& value) {
    if (std::shared_ptr<Contact> c = value.as<Contact>())
        return Row{c->keyIndex, "Contact " + c->name};
    return std::nullopt;
}

std::vector<std::string> titles(const reactive::ObservableList<Row>& list) {
    std::vector<std::string> out;
    for (const Row& r : list.values())
        out.push_back(r.title);
    return out;
}

TEST(BoxListBinding, ListFollowsPutsReplacementsAndDeletions) {
    MemoryBox box;
    box.entries[std::int64_t(1)] = qvbox::Value::object(Contact{std::int64_t(1), "Ann"});
    box.entries[std::int64_t(2)] = qvbox::Value::object(Contact{std::int64_t(2), "Bob"});
    box.entries[std::int64_t(3)] = qvbox::Value("not a contact");
    reactive::ObservableList<Row> list;
    int changes = 0;
    reactive::Disposer counting = list.observe([&](const auto&) { ++changes; });

    reactive::Disposer binding = bindToListWithTransform<Row>(box, list, toRow);
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Contact Ann", "Contact Bob"}));
    EXPECT_EQ(changes, 1); // filled in one step

    box.put(4, "Cid");                // a new key appends
    box.put(1, "Anna");               // a present key is replaced in place
    box.putValue(5, qvbox::Value(7)); // neither transformed nor a row: ignored
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Contact Anna", "Contact Bob", "Contact Cid"}));

    box.remove(2);
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Contact Anna", "Contact Cid"}));

    binding.dispose();
    box.put(6, "Dee");
    EXPECT_EQ(list.size(), 2u);
}

TEST(BoxListBinding, DeletionRemovesEveryElementWithTheKeyAndRecordsOfTheElementTypeAreTaken) {
    reactive::ObservableList<Row> list(
        {Row{std::int64_t(1), "a"}, Row{std::int64_t(2), "b"}, Row{std::int64_t(1), "c"}});
    acceptBoxChange(list, BoxEvent{std::int64_t(1), true, {}});
    EXPECT_EQ(titles(list), std::vector<std::string>{"b"});

    // Without a transformed value the event's record is taken when it is of the list's type.
    acceptBoxChange(list,
                    BoxEvent{std::string("k"), false, qvbox::Value::object(Row{std::string("k"), "d"})});
    acceptBoxChange(list,
                    BoxEvent{std::int64_t(2), false, qvbox::Value::object(Contact{std::int64_t(2), "x"})});
    EXPECT_EQ(titles(list), (std::vector<std::string>{"b", "d"}));
}

TEST(BoxListBinding, ClosedBoxIsRefused) {
    MemoryBox box;
    box.open = false;
    reactive::ObservableList<Row> list;
    EXPECT_THROW((void)bindToListWithTransform<Row>(box, list, toRow), std::logic_error);
}

} // namespace
} // namespace qv
