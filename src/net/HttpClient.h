#pragma once

#include "base/Clock.h"
#include "base/Error.h"
#include "base/Task.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace irvo::base {
class RunLoop;
}

namespace irvo::net {

struct HttpRequest {
    std::string method = "GET";
    std::string url {};
    std::vector<std::pair<std::string, std::string>> headers {};
    std::string body {};
    // The whole exchange, connection included.
    base::Duration timeout = base::seconds(60);
    // Asks every cache on the way for a fresh answer.
    bool ignoreCache = false;
    // A longer body fails the transfer as soon as it passes this size.
    std::optional<size_t> maxBodyBytes {};
    // The body goes to this file (created or emptied) instead of the
    // response; a failed transfer removes the file.
    std::optional<std::filesystem::path> bodyFile {};
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Error codes of a failed transfer: "timeout", "cancelled", "tooLarge",
// "transport" (no connection, a certificate that does not verify, a reset…).
using HttpResult = base::Result<HttpResponse>;

// An HTTPS client: libcurl on a thread of its own. Certificates are always
// verified; each request starts afresh (no cookies, no connection or session
// reused, nothing cached). Safe from any thread. Completions go to the loop
// a request names: the client must end before that loop does.
//
// `routes` sends a host's connections to another address ("irvo.app" →
// 127.0.0.1:port) while the URL keeps its host and no port, so the host's
// certificate is still checked by name; `extraAuthorityPem` is trusted besides
// the system's authorities.
class HttpClient {
public:
    struct Options {
        std::map<std::string, std::pair<std::string, int>> routes; // host → (address, port)
        std::string extraAuthorityPem;
    };

    // One request in flight; cancelling it aborts the transfer, and its
    // completion then gets "cancelled" (unless it had already finished).
    class Call {
    public:
        virtual ~Call() = default;
        virtual void cancel() = 0;
    };

    explicit HttpClient(Options options = {});
    // Options read on the first request (from any thread, once): a client
    // made at launch leaves what they come from untouched until it is used.
    explicit HttpClient(std::function<Options()> options);
    ~HttpClient(); // cancels what is still in flight and waits for the thread
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // `completion` runs on the client's own thread, once.
    std::shared_ptr<Call> start(HttpRequest request, std::function<void(HttpResult)> completion);
    // `completion` runs on `loop`, once.
    std::shared_ptr<Call> send(base::RunLoop& loop, HttpRequest request, std::function<void(HttpResult)> completion);
    // Blocks the calling thread, never needing a run loop (the quit path): the
    // result, or "timeout" once `wait` has passed (the transfer is aborted).
    HttpResult sendAndWait(HttpRequest request, base::Duration wait);
    // For a task on the main loop: cancelling the task aborts the transfer.
    // Pass a named request (std::move): g++ 12 destroys a braced temporary
    // argument twice inside a coroutine's co_await expression.
    base::Task<HttpResult> fetch(HttpRequest request);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

// Percent-encodes everything but the unreserved characters (letters, digits,
// "-", ".", "_", "~"), for a value in a query or a path.
std::string percentEncoded(std::string_view text);

} // namespace irvo::net
