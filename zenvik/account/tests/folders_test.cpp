// Folders and spending categories: one per name, byte-order listings, renames that refuse a taken name,
// and deletions that release what referred to them.

#include "account/folders.h"
#include "account_fixture.h"

using namespace zenvik;
using namespace zenvik::test;

namespace {

std::vector<std::string> folder_names(db::Connection& c) {
    std::vector<std::string> out;
    for (const auto& f : account::list_folders(c))
        out.push_back(f.name);
    return out;
}

TEST(AccountFolders, OneFolderPerExactNameListedInByteOrder) {
    AccountDatabase d;
    EXPECT_TRUE(account::list_folders(d.c).empty());
    const auto savings = account::create_new_folder(d.c, "savings");
    EXPECT_EQ(account::create_new_folder(d.c, "savings"), savings);
    const auto upper = account::create_new_folder(d.c, "Savings");
    const auto spaced = account::create_new_folder(d.c, "savings ");
    const auto empty = account::create_new_folder(d.c, "");
    EXPECT_NE(upper.id, savings.id);
    EXPECT_NE(spaced.id, savings.id);
    EXPECT_NE(savings.id, 0u);
    EXPECT_EQ(folder_names(d.c), (std::vector<std::string>{"", "Savings", "savings", "savings "}));

    // Two stored rows of one name (the schema allows it): the lowest id is the folder of that name.
    d.c.exec("INSERT INTO folders(name) VALUES ('savings')");
    EXPECT_EQ(account::create_new_folder(d.c, "savings").id, savings.id);
    d.c.exec("DELETE FROM folders WHERE name = 'savings' AND id_folder <> " + std::to_string(savings.id));

    for (const std::string taken : {"Savings", "savings"})
        EXPECT_EQ(error_of([&] { account::rename_folder(d.c, savings.id, taken); }),
                  "Folder name already exists");
    account::rename_folder(d.c, 999, "ghost");
    EXPECT_EQ(folder_names(d.c), (std::vector<std::string>{"", "Savings", "savings", "savings "}));
    account::rename_folder(d.c, empty.id, "daily");
    EXPECT_EQ(account::list_folders(d.c).front(), (wire::Folder{upper.id, "Savings"}));
    EXPECT_EQ(account::create_new_folder(d.c, "daily").id, empty.id);
}

TEST(AccountFolders, DeletingAFolderLeavesItsAccountsInNoFolder) {
    AccountDatabase d;
    const auto keep = account::create_new_folder(d.c, "keep");
    const auto gone = account::create_new_folder(d.c, "gone");
    std::vector<std::uint32_t> accounts;
    for (const char* name : {"a", "b", "c"})
        accounts.push_back(
            db::store_account_metadata(d.c, name, std::nullopt, std::nullopt, 1, false, false));
    auto put = d.c.prepare("UPDATE accounts SET folder = ?2 WHERE id_account = ?1");
    put.bind_all(accounts[0], gone.id).run();
    put.reset();
    put.bind_all(accounts[1], gone.id).run();
    put.reset();
    put.bind_all(accounts[2], keep.id).run();

    account::delete_folders(d.c, {});
    EXPECT_EQ(account::list_folders(d.c).size(), 2u);
    account::delete_folders(d.c, {gone.id, 999, gone.id});
    EXPECT_EQ(account::list_folders(d.c), (std::vector<wire::Folder>{keep}));
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts WHERE folder IS NULL"), 2);
    EXPECT_EQ(d.column("folder", accounts[2]), keep.id);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts"), 3) << "the accounts themselves stay";
}

TEST(SpendingCategories, DefaultsCreationRenamesAndDeletion) {
    AccountDatabase d;
    const auto listed = account::list_categories(d.c);
    ASSERT_EQ(listed.size(), 15u);
    std::vector<std::string> expense, income;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        (listed[i].income ? income : expense).push_back(listed[i].name);
        if (i) {
            EXPECT_LE(listed[i - 1].income, listed[i].income) << "expenses first";
        }
    }
    EXPECT_EQ(expense.size(), 11u);
    EXPECT_TRUE(std::is_sorted(expense.begin(), expense.end()));
    EXPECT_EQ(income, (std::vector<std::string>{"Investment Income/Mining", "Other Income",
                                                "Rental/Property Income", "Salary"}));

    // An existing name gives its id and keeps its flag; a name differing in case is another category.
    const auto salary =
        std::find_if(listed.begin(), listed.end(), [](auto& c) { return c.name == "Salary"; });
    EXPECT_EQ(account::create_new_category(d.c, wire::Category{0, "Salary", false}), salary->id);
    EXPECT_EQ(d.count("SELECT income FROM categories WHERE name = 'Salary'"), 1);
    const auto lower = account::create_new_category(d.c, wire::Category{77, "salary", false});
    EXPECT_NE(lower, salary->id);
    EXPECT_EQ(account::list_categories(d.c).size(), 16u);
    EXPECT_EQ(account::list_categories(d.c)[0].name, "Debt & Financial Obligations");

    for (const wire::Category& attempt :
         {wire::Category{lower, "salary", true}, wire::Category{lower, "Salary", false}})
        EXPECT_EQ(error_of([&] { account::rename_category(d.c, attempt); }), "Category name already exists");
    EXPECT_EQ(d.count("SELECT income FROM categories WHERE id_category = " + std::to_string(lower)), 0);
    account::rename_category(d.c, wire::Category{9999, "ghost", true});
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM categories WHERE name = 'ghost'"), 0);
    account::rename_category(d.c, wire::Category{lower, "Bonus", true});
    EXPECT_EQ(account::list_categories(d.c)[11], (wire::Category{lower, "Bonus", true}))
        << "the first income category";
    EXPECT_EQ(d.count("SELECT income FROM categories WHERE name = 'Bonus'"), 1);

    // Deleting clears the category from the transactions of every account, not from pending payments.
    d.c.prepare("INSERT INTO transactions(txid, height, account, category) VALUES (x'01', 1, 1, ?1), "
                "(x'02', 1, 2, ?1), (x'03', 1, 2, ?2)")
        .bind_all(lower, salary->id)
        .run();
    d.c.prepare("INSERT INTO pending_txs(account, txid, height, category) VALUES (1, x'04', 1, ?1)")
        .bind(1, lower)
        .run();
    account::delete_categories(d.c, {});
    EXPECT_EQ(account::list_categories(d.c).size(), 16u);
    account::delete_categories(d.c, {lower, 4242});
    EXPECT_EQ(account::list_categories(d.c).size(), 15u);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions WHERE category IS NULL"), 2);
    EXPECT_EQ(d.count("SELECT category FROM transactions WHERE txid = x'03'"), salary->id);
    EXPECT_EQ(d.count("SELECT category FROM pending_txs"), lower);
}

} // namespace
