#pragma once
// The built libdrazmel.so opened as the application opens it: by file, every export resolved by name.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace drazmel_c_test {

class Drazmel {
public:
    static Drazmel& library() {
        static Drazmel loaded;
        return loaded;
    }
    // The export `name` as a function of type `F`; throws when the library lacks it.
    template <class F> F* fn(const char* name) const { return reinterpret_cast<F*>(symbol(name)); }
    void* symbol(const char* name) const {
        void* found = dlsym(m_handle, name);
        if (found == nullptr)
            throw std::runtime_error(std::string("no export ") + name);
        return found;
    }
    int constant(const char* name) const { return *static_cast<const int*>(symbol(name)); }

private:
    Drazmel() {
        m_handle = dlopen(DRAZMEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr)
            throw std::runtime_error(std::string("cannot open drazmel: ") + dlerror());
    }
    void* m_handle = nullptr;
};

// Calls export `name` with `args`, deducing its type from the result type R and the arguments.
template <class R, class... A> R call(const char* name, A... args) {
    return Drazmel::library().fn<R(A...)>(name)(args...);
}

// An owned text result: copied out and released with MONERO_free.
template <class... A> std::string text(const char* name, A... args) {
    const char* result = call<const char*>(name, args...);
    EXPECT_NE(result, nullptr) << name;
    std::string copy = result == nullptr ? std::string() : std::string(result);
    call<void>("MONERO_free", const_cast<void*>(static_cast<const void*>(result)));
    return copy;
}

} // namespace drazmel_c_test
