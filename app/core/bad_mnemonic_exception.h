#pragma once

#include "qova_exception.h"

namespace qv {

// Seed words that are not a mnemonic the operation takes; the message never holds the words.
class BadMnemonicException : public QovaException {
public:
    using QovaException::QovaException;
};

} // namespace qv
