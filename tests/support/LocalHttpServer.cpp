// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rq::test {

namespace {

// No connection is served longer than this, stalled or not: the server always ends.
constexpr int kMostConnectionMs = 20000;

// Sends everything or returns false, in which case part of it may already be out. A single send
// may take fewer bytes than asked, hence the loop.
bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a client that has hung up into an error return; otherwise SIGPIPE
        // would end the whole test process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Listens on the loopback address and serves from a thread of its own. The thread starts only
// after every step has succeeded; on a failure the constructor returns early and no thread runs.
LocalHttpServer::LocalHttpServer()
{
    if (pipe(m_stopPipe) != 0)
        return;
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname reads back after the bind.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

// Order matters: wake the thread, wait for it to end, and only then close the descriptors it was
// polling.
LocalHttpServer::~LocalHttpServer()
{
    if (m_stopPipe[1] >= 0) {
        const char stop = 's';
        // Nothing reads this byte, so the pipe stays readable: a wait inside Answer ends, and the
        // next poll in Serve sees the stop as well.
        [[maybe_unused]] const ssize_t n = write(m_stopPipe[1], &stop, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_stopPipe[0], m_stopPipe[1]})
        if (fd >= 0)
            close(fd);
}

std::string LocalHttpServer::Url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/api/interpreter";
}

// Takes effect for requests that finish arriving later; a connection that has already copied its
// reply keeps the old one.
void LocalHttpServer::SetReply(Reply reply)
{
    const std::lock_guard lock(m_mutex);
    m_reply = std::move(reply);
}

std::string LocalHttpServer::LastRequest() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

// Handles one connection at a time until the stop pipe is readable; further clients wait in the
// listen queue.
void LocalHttpServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            return;
        // Looked at before accepting, so a stop wins over a client that is waiting at the same
        // moment.
        if (fds[1].revents != 0)
            return;
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        Answer(client);
        close(client);
    }
}

// Reads one whole request, records it and sends the reply set at that time. It may return early at
// any step; Serve closes the connection in every case.
void LocalHttpServer::Answer(int client)
{
    // The request: headers, then as many body bytes as Content-Length says.
    std::string request;
    char buffer[16384];
    // The largest value means "not known yet" and keeps the loop going until the end of the
    // headers is found.
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, kMostConnectionMs) <= 0 || fds[1].revents != 0)
            return;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && wanted == std::string::npos) {
            std::size_t length = 0;
            const std::size_t at = request.find("Content-Length:");
            // A match beyond the headers belongs to the body and is ignored; without the header
            // the body counts as empty. 15 is the length of "Content-Length:".
            if (at != std::string::npos && at < end)
                length = std::strtoul(request.c_str() + at + 15, nullptr, 10);
            // With the blank line found at 100 and a body of 20 bytes, the request is complete at
            // 124.
            wanted = end + 4 + length;
        }
    }
    Reply reply;
    {
        const std::lock_guard lock(m_mutex);
        m_lastRequest = request;
        // Copied under the lock and sent without it, so a slow or stalled client does not block
        // SetReply or LastRequest.
        reply = m_reply;
    }
    ++m_requests;

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    head += "Content-Type: application/osm3s+xml\r\nConnection: close\r\n";
    // States the size of the full body even when sendBytes is smaller, which is how a test gets an
    // answer that breaks off early.
    if (reply.sendLength)
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "\r\n";
    const std::size_t bodyBytes = std::min(reply.sendBytes, reply.body.size());
    if (!SendAll(client, head.data(), head.size()) ||
        !SendAll(client, reply.body.data(), bodyBytes))
        return;
    if (reply.stall) {
        // Nothing more until the client gives up or the server stops.
        pollfd fds[2] = {{client, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        poll(fds, 2, kMostConnectionMs);
    }
}

} // namespace rq::test
