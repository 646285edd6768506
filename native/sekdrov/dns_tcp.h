#pragma once
// DNS over TCP to one server: each message preceded by its length as a 16-bit big-endian number.
// Every connect, read and write has a time limit, and the whole exchange a deadline, so that a
// server that never answers cannot hold the caller's thread for ever.

#include "txt_proof.h"

#include <chrono>
#include <stdexcept>
#include <sys/socket.h>

namespace sekdrov {

// The reason text is what follows "Failed to build TXT proof: ".
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DnsTcpConnection {
public:
    DnsTcpConnection(const sockaddr_storage& address, socklen_t addressLen, const Limits& limits);
    ~DnsTcpConnection();
    DnsTcpConnection(const DnsTcpConnection&) = delete;
    DnsTcpConnection& operator=(const DnsTcpConnection&) = delete;

    Bytes exchange(const Bytes& query);

private:
    void waitFor(short events, std::chrono::milliseconds limit, const char* what);
    void sendAll(const std::uint8_t* data, std::size_t size);
    void readExactly(std::uint8_t* data, std::size_t size);

    int m_fd = -1;
    Limits m_limits;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace sekdrov
