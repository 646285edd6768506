#pragma once
// A fresh application database in a temporary application directory, and an in-memory key for node
// passwords, for the tests of the stored records.

#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/node_password.h"

#include "app_directory_scope.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::nameAppDirectory(m_dir.path()));
        setNodePasswordKeyStore(std::make_shared<InMemoryNodePasswordKeyStore>());
        initDb();
    }
    void TearDown() override {
        closeAppDatabase();
        setNodePasswordKeyStore(nullptr);
        test::leaveAppDirectory();
    }
    QString dbPath() const { return m_dir.filePath(QStringLiteral("qova.db")); }
    AppDatabase& db() { return appDatabase(); }
    // One column of every row of a query, as texts.
    QStringList column(const QString& sql, const QString& name) {
        QStringList out;
        for (const auto& row : db().rawQuery(sql))
            out << row.value(name).toString();
        return out;
    }

    QTemporaryDir m_dir;
};

} // namespace qv::test
