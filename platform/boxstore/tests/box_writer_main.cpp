// Applies the test stream of changes to one box, from a given index on, and writes each index to
// standard output once the change is on the disk, until it is killed.
// Usage: qvboxstore_test_writer DIR plain|sealed FIRST_INDEX

#include "box_writer_ops.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    qvbox::BoxStore store(argv[1]);
    const bool sealed = std::string(argv[2]) == "sealed";
    auto box = store.openBox("stream", sealed ? std::optional(qvbox::test::writerKey()) : std::nullopt);
    for (std::uint64_t i = std::strtoull(argv[3], nullptr, 10);; ++i) {
        const auto op = qvbox::test::writerOp(i);
        if (op.remove)
            box->remove(op.key);
        else
            box->put(op.key, qvbox::Value(op.value));
        const std::string line = std::to_string(i) + "\n";
        if (::write(1, line.data(), line.size()) != ssize_t(line.size()))
            return 1;
    }
}
