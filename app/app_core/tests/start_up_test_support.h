#pragma once
// The registry keeps the key store of the first start in a process, as the application keeps the
// platform's for its whole run: every start in these tests uses this one, emptied before each test.

#include "app_core/start_up.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "secrets/secure_storage.h"

#include "app_directory_scope.h"
#include "run_task.h"

#include <securestore/memory_secure_store.h>

#include <memory>

namespace qv::test {

struct ProcessKeyStore {
    qvsecure::MemorySecureStore* backend = nullptr;
    std::shared_ptr<SecureStorage> storage;
};

inline ProcessKeyStore& processKeyStore() {
    static ProcessKeyStore store = [] {
        ProcessKeyStore made;
        made.backend = new qvsecure::MemorySecureStore;
        made.storage = std::shared_ptr<SecureStorage>(made.backend);
        return made;
    }();
    return store;
}

// The shared store, reachable and empty.
inline ProcessKeyStore& freshProcessKeyStore() {
    ProcessKeyStore& store = processKeyStore();
    store.backend->setUnavailable(false);
    runTask(store.storage->removeAll());
    return store;
}

// Closes what a start opened and forgets the directory override, so that the next test starts anew.
inline void closeStartedStorage() {
    if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
        store->closeAll();
    closeAppDatabase();
    test::leaveAppDirectory();
}

} // namespace qv::test
