#include "holding_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qv::test {

namespace {

// Reads more bytes into `buffer`; false at the end of the stream, on an error or once `stopping` is set.
bool readMore(int fd, std::string& buffer, const std::atomic<bool>& stopping) {
    char chunk[65536];
    while (!stopping) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, 100);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One HTTP message (head and a body of Content-Length bytes) taken from the front of `buffer`, reading
// more as needed. `untilClose`: without a length the body runs to the end of the stream (an answer).
bool takeMessage(int fd, std::string& buffer, std::string& message, bool untilClose,
                 const std::atomic<bool>& stopping) {
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
        if (!readMore(fd, buffer, stopping))
            return false;
    const std::string head = lowered(buffer.substr(0, headEnd));
    const std::size_t bodyStart = headEnd + 4;
    const std::size_t field = head.find("\r\ncontent-length:");
    if (field == std::string::npos) {
        if (!untilClose) {
            message = buffer.substr(0, bodyStart);
            buffer.erase(0, bodyStart);
            return true;
        }
        while (readMore(fd, buffer, stopping)) {
        }
        message = std::move(buffer);
        buffer.clear();
        return !message.empty();
    }
    const std::size_t length = std::strtoull(head.c_str() + field + 17, nullptr, 10);
    while (buffer.size() < bodyStart + length)
        if (!readMore(fd, buffer, stopping))
            return false;
    message = buffer.substr(0, bodyStart + length);
    buffer.erase(0, bodyStart + length);
    return true;
}

int connectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

HoldingRelay::HoldingRelay(int upstreamPort) : m_upstreamPort(upstreamPort) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return;
    const int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

HoldingRelay::~HoldingRelay() {
    m_stopping = true;
    {
        std::lock_guard lock(m_mutex);
        m_heldPath.clear();
        for (const int fd : m_clients)
            shutdown(fd, SHUT_RDWR);
    }
    m_released.notify_all();
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& connection : m_connections)
        connection.join();
    if (m_listener >= 0)
        close(m_listener);
}

void HoldingRelay::hold(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_heldPath = path;
}

void HoldingRelay::release() {
    {
        std::lock_guard lock(m_mutex);
        m_heldPath.clear();
    }
    m_released.notify_all();
}

std::vector<std::string> HoldingRelay::paths() const {
    std::lock_guard lock(m_mutex);
    return m_paths;
}

std::vector<std::string> HoldingRelay::methods() const {
    std::lock_guard lock(m_mutex);
    return m_methods;
}

void HoldingRelay::clearMethods() {
    std::lock_guard lock(m_mutex);
    m_methods.clear();
}

void HoldingRelay::noteMethods(const std::string& request) {
    // Method names are plain identifiers, so the text after each "method" key up to its closing quote is
    // the whole name; a params text that spells the key itself would be seen as a call too.
    const std::size_t bodyStart = request.find("\r\n\r\n");
    if (bodyStart == std::string::npos)
        return;
    std::vector<std::string> found;
    const std::string key = "\"method\"";
    for (std::size_t at = request.find(key, bodyStart); at != std::string::npos;
         at = request.find(key, at + key.size())) {
        std::size_t p = at + key.size();
        while (p < request.size() && (request[p] == ' ' || request[p] == ':'))
            ++p;
        if (p >= request.size() || request[p] != '"')
            continue;
        const std::size_t close = request.find('"', p + 1);
        if (close == std::string::npos)
            break;
        found.push_back(request.substr(p + 1, close - p - 1));
    }
    std::lock_guard lock(m_mutex);
    m_methods.insert(m_methods.end(), found.begin(), found.end());
}

void HoldingRelay::acceptLoop() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_clients.push_back(client);
        m_connections.emplace_back([this, client] { serve(client); });
    }
}

bool HoldingRelay::shouldHold(const std::string& path) {
    std::unique_lock lock(m_mutex);
    m_paths.push_back(path);
    if (m_heldPath.empty() || path != m_heldPath)
        return false;
    ++m_heldSoFar;
    ++m_waiting;
    m_released.wait(lock, [&] { return m_stopping || m_heldPath != path; });
    --m_waiting;
    return m_stopping;
}

void HoldingRelay::serve(int client) {
    std::string fromClient, fromNode, request, answer;
    int upstream = -1;
    while (!m_stopping) {
        if (!takeMessage(client, fromClient, request, false, m_stopping))
            break;
        const std::size_t space = request.find(' ');
        const std::size_t end = space == std::string::npos ? space : request.find(' ', space + 1);
        const std::string path =
            end == std::string::npos ? std::string() : request.substr(space + 1, end - space - 1);
        noteMethods(request);
        if (shouldHold(path))
            break;
        if (upstream < 0 && (upstream = connectLoopback(m_upstreamPort)) < 0)
            break;
        if (!sendAll(upstream, request) || !takeMessage(upstream, fromNode, answer, true, m_stopping) ||
            !sendAll(client, answer))
            break;
        if (lowered(answer.substr(0, answer.find("\r\n\r\n"))).find("\r\nconnection: close") !=
            std::string::npos) {
            close(upstream);
            upstream = -1;
            fromNode.clear();
        }
    }
    if (upstream >= 0)
        close(upstream);
    std::lock_guard lock(m_mutex);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
    shutdown(client, SHUT_RDWR);
    close(client);
}

} // namespace qv::test
