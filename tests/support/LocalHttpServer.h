// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace rq::test {

// A tiny HTTP server on 127.0.0.1 (a port of its own) on a thread of its own, answering every
// request with the reply set last: so a test of a network client never leaves the machine and
// works whatever the test's own thread does (waits in an event loop, runs a child program).
class LocalHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string reason = "OK";
        std::string body;
        bool sendLength = true;
        // Only this many bytes of the body are sent; then the connection is closed (a cut
        // answer), or kept open with nothing more sent when stall is set (a slow server).
        std::size_t sendBytes = std::string::npos;
        bool stall = false;

        // A 200 answer with this body.
        static Reply Answer(std::string body)
        {
            Reply r;
            r.body = std::move(body);
            return r;
        }
        // Another status, with a small page.
        static Reply Status(int status, std::string reason)
        {
            Reply r;
            r.status = status;
            r.reason = std::move(reason);
            r.body = "<html/>";
            return r;
        }
        // Only the first bytes of the body, then the connection closed.
        Reply& Cut(std::size_t bytes)
        {
            sendBytes = bytes;
            return *this;
        }
        // Only the first bytes of the body, then nothing more.
        Reply& Stall(std::size_t bytes)
        {
            sendBytes = bytes;
            stall = true;
            return *this;
        }
        Reply& NoLength()
        {
            sendLength = false;
            return *this;
        }
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool Listening() const { return m_port != 0; }
    // "http://127.0.0.1:PORT/api/interpreter"
    std::string Url() const;
    void SetReply(Reply reply);
    int Requests() const { return m_requests.load(); }
    // The last request as it came: request line, headers and body.
    std::string LastRequest() const;

private:
    void Serve();
    void Answer(int client);

    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_port = 0;
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    Reply m_reply;
    std::string m_lastRequest;
    std::thread m_thread;
};

} // namespace rq::test
