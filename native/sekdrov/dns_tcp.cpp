#include "dns_tcp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace sekdrov {
namespace {
std::string systemError(int err) {
    return std::strerror(err);
}
} // namespace

DnsTcpConnection::DnsTcpConnection(const sockaddr_storage& address, socklen_t addressLen,
                                   const Limits& limits)
    : m_limits(limits), m_deadline(std::chrono::steady_clock::now() + limits.total) {
    m_fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        throw TransportError(systemError(errno));
    int rc = 0;
    do {
        rc = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), addressLen);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno != EINPROGRESS) {
            const int err = errno;
            ::close(m_fd);
            m_fd = -1;
            throw TransportError(systemError(err));
        }
        try {
            waitFor(POLLOUT, m_limits.connect, "connecting to the resolver timed out");
        } catch (...) {
            ::close(m_fd);
            m_fd = -1;
            throw;
        }
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            ::close(m_fd);
            m_fd = -1;
            throw TransportError(systemError(err));
        }
    }
}

DnsTcpConnection::~DnsTcpConnection() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void DnsTcpConnection::waitFor(short events, std::chrono::milliseconds limit, const char* what) {
    const auto now = std::chrono::steady_clock::now();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - now);
    if (left.count() <= 0)
        throw TransportError("the exchange with the resolver took longer than its time limit");
    const bool overall = left < limit;
    const auto wait = std::min(limit, left);
    pollfd p{m_fd, events, 0};
    int rc = 0;
    const auto until = now + wait;
    do {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        rc = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, remaining.count())));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        throw TransportError(systemError(errno));
    if (rc == 0)
        throw TransportError(overall ? "the exchange with the resolver took longer than its time limit"
                                     : what);
}

void DnsTcpConnection::sendAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        waitFor(POLLOUT, m_limits.read, "writing to the resolver timed out");
        const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw TransportError(systemError(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void DnsTcpConnection::readExactly(std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        waitFor(POLLIN, m_limits.read, "the resolver did not answer in time");
        const ssize_t n = ::recv(m_fd, data, size, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw TransportError(systemError(errno));
        }
        if (n == 0)
            throw TransportError("the resolver closed the connection");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

Bytes DnsTcpConnection::exchange(const Bytes& query) {
    if (query.size() > 0xFFFF)
        throw TransportError("query too long");
    Bytes framed{static_cast<std::uint8_t>(query.size() >> 8), static_cast<std::uint8_t>(query.size())};
    framed.insert(framed.end(), query.begin(), query.end());
    sendAll(framed.data(), framed.size());
    std::uint8_t prefix[2];
    readExactly(prefix, 2);
    Bytes reply((std::size_t{prefix[0]} << 8) | prefix[1]);
    readExactly(reply.data(), reply.size());
    return reply;
}

} // namespace sekdrov
