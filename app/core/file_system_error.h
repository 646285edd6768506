#pragma once

#include "qova_exception.h"

namespace qv {

// The file system refused an operation; the message names the operation, the path and the reason.
class FileSystemError : public QovaException {
public:
    using QovaException::QovaException;
};

} // namespace qv
