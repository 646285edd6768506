#pragma once
// The two guards of every proxy operation. A hard guard is for callers that only ever pass values of
// the proxy's family: another family's value is a programming error and fails with a type error
// before anything is touched. A soft guard is for callers that may hold any wallet: a foreign value
// gives the operation's neutral result.

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qv {

class ProxyTypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// what names the argument in the error ("wallet", "priority", "transaction").
template <class Target, class Source>
requires std::is_polymorphic_v<Source> Target& hardCast(Source& value, const char* what) {
    if (auto* target = dynamic_cast<Target*>(&value))
        return *target;
    throw ProxyTypeError(std::string("a ") + what + " of another coin family was given");
}

template <class Target, class Source>
std::shared_ptr<Target> hardCast(const std::shared_ptr<Source>& value, const char* what) {
    if (auto target = std::dynamic_pointer_cast<Target>(value))
        return target;
    throw ProxyTypeError(std::string("a ") + what +
                         (value ? " of another coin family was given" : " is missing"));
}

template <class Target, class Source>
requires std::is_polymorphic_v<Source> Target* softCast(Source* value) {
    return dynamic_cast<Target*>(value);
}

template <class Target, class Source> std::shared_ptr<Target> softCast(const std::shared_ptr<Source>& value) {
    return std::dynamic_pointer_cast<Target>(value);
}

} // namespace qv
