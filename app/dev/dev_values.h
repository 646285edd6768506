#pragma once
// What the developer view models share: observable values that every write announces, for lists that
// are read again in place.

namespace qv::dev {

// "Did it change?" always answers yes: a reload of the same list wakes its readers.
template <class T> struct AlwaysChanged {
    bool operator()(const T&, const T&) const { return false; }
};

} // namespace qv::dev
