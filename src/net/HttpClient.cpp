/*
 * Runs HTTPS requests on one background thread that drives a libcurl multi handle. `start` wraps
 * each request in a `Transfer`, queues it in `incoming` under the mutex and wakes the thread,
 * which the first request starts. The thread moves queued transfers into `running`, gives each an
 * easy handle, performs them, and passes each result to `finish`, which runs the completion only
 * once. `send`, `sendAndWait` and `fetch` sit on `start`: they post the result to a run loop,
 * block with a deadline, or resume a coroutine. Cancelling sets a flag that the progress callback
 * turns into an abort.
 */
#include "net/HttpClient.h"

#include "base/RunLoop.h"
#include "base/ThreadName.h"
#include "net/Curl.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace irvo::net {

namespace http_client_detail {

    // The system's own authorities, which an extra one joins.
    constexpr const char* systemBundle = "/etc/ssl/certs/ca-certificates.crt";

    // The system's authorities and `extra`, one copy for every client that
    // adds the same extra authority (each app service has a client of its
    // own), kept while one of them lives.
    std::shared_ptr<const std::string> joinedAuthorities(const std::string& extra)
    {
        static std::mutex mutex;
        // Keyed by the extra PEM text and holding weak pointers, so a joined bundle is freed once
        // the last client using it goes.
        static std::map<std::string, std::weak_ptr<const std::string>> joined;
        const std::lock_guard lock(mutex);
        std::erase_if(joined, [](const auto& entry) { return entry.second.expired(); });
        if (auto found = joined.find(extra); found != joined.end())
            return found->second.lock();
        std::ifstream in(systemBundle, std::ios::binary);
        std::error_code ec;
        const auto size = std::filesystem::file_size(systemBundle, ec);
        auto bundle = std::make_shared<std::string>();
        // Room for the system file, a newline and the extra text: a 200000-byte bundle and a
        // 1500-byte extra reserve 201501. If the size cannot be read, only the last two are
        // reserved.
        bundle->reserve((ec ? 0 : size) + 1 + extra.size());
        bundle->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The newline makes the extra PEM block start on a line of its own even when the system
        // file lacks a final newline.
        bundle->append("\n").append(extra);
        bundle->shrink_to_fit();
        joined.emplace(extra, bundle);
        return bundle;
    }

    // Shared between the caller's handle, the thread's vectors and libcurl's callbacks, which get
    // a raw pointer; it stays alive at least while it is in `running`.
    struct Transfer final : HttpClient::Call {
        std::weak_ptr<HttpClient::Impl> owner;
        HttpRequest request;
        std::function<void(HttpResult)> completion;
        // A transfer finished before it got an easy handle keeps `api` null, so its destructor
        // calls nothing in libcurl.
        const Curl* api = nullptr; // set with `easy`
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        curl_slist* routes = nullptr;
        HttpResponse response;
        std::FILE* file = nullptr; // the body's file, while it is written
        size_t received = 0;
        bool fileFailed = false;
        bool tooLarge = false;
        // `cancelled` is set from any thread and read by the progress callback on the network
        // thread; `completed` guards `finish`.
        std::atomic<bool> cancelled {false};
        std::atomic<bool> completed {false};
        char errorText[CURL_ERROR_SIZE] {};

        ~Transfer() override;
        void cancel() override;
        void finish(HttpResult result)
        {
            // `exchange` returns the previous value, so only the first caller gets past it. The
            // completion is moved out, so its captures are released after it runs.
            if (completed.exchange(true))
                return;
            auto fn = std::move(completion);
            if (fn)
                fn(std::move(result));
        }
    };

    // libcurl's write callback receives `size * count` bytes; any return other than that count
    // aborts the transfer. With a limit of 1000, 900 bytes received and a 200-byte chunk, 1100
    // exceeds the limit and sets `tooLarge`. Bytes bound for a file count against the limit too.
    size_t writeBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->request.maxBodyBytes && t->received + n > *t->request.maxBodyBytes) {
            t->tooLarge = true;
            return 0; // aborts the transfer
        }
        t->received += n;
        if (t->file) {
            if (std::fwrite(data, 1, n, t->file) != n) {
                t->fileFailed = true;
                return 0;
            }
            return n;
        }
        t->response.body.append(data, n);
        return n;
    }

    // libcurl calls this now and then while the transfer runs, because the progress meter is
    // switched on; a non-zero return aborts the transfer.
    int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(user)->cancelled.load() ? 1 : 0;
    }

} // namespace http_client_detail

using namespace http_client_detail;

struct HttpClient::Impl : std::enable_shared_from_this<Impl> {
    Options options;
    // Deferred, so building the options costs nothing until the first request.
    std::function<Options()> pendingOptions; // read on the first request
    // The system's plus the extra one; none: the system's alone.
    std::shared_ptr<const std::string> authorities;
    const Curl* api = nullptr;
    CURLM* multi = nullptr;
    std::mutex mutex;
    // With nothing in flight the thread sleeps here, not in libcurl's poll, so
    // that it costs nothing at rest and no wake can be missed.
    std::condition_variable idle;
    // `incoming` is shared under `mutex`; `running` is touched only by the network thread.
    std::vector<std::shared_ptr<Transfer>> incoming;
    std::vector<std::shared_ptr<Transfer>> running;
    bool stopping = false;
    std::thread thread;

    // With `mutex` held.
    void wake()
    {
        // The notify reaches a thread asleep on `idle`; `multi_wakeup` reaches one inside
        // `multi_poll`.
        idle.notify_all();
        if (multi)
            api->multi_wakeup(multi);
    }

    // With `mutex` held: libcurl and the thread, on the first request. Says
    // why when libcurl cannot be loaded.
    base::Result<void> startLocked()
    {
        // A joinable thread means setup is done. A failed setup starts no thread, so the next
        // request tries again.
        if (thread.joinable())
            return {};
        if (pendingOptions)
            options = std::exchange(pendingOptions, nullptr)();
        if (!options.extraAuthorityPem.empty() && !authorities)
            authorities = joinedAuthorities(options.extraAuthorityPem);
        const auto& loaded = Curl::load();
        if (!loaded)
            return std::unexpected(loaded.error());
        api = *loaded;
        multi = api->multi_init();
        if (!multi)
            return base::fail("transport", "libcurl could not make a transfer set");
        // Started last, once `multi` exists for it to drive.
        thread = base::namedThread("net.http", [this] { run(); });
        return {};
    }

    void configure(Transfer& t)
    {
        CURL* e = t.easy;
        api->easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
        api->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
        // HTTPS only and no signals, as libcurl needs when used from threads; peer and host are
        // verified, and every request opens a new connection that is not kept.
        api->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        api->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        api->easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        api->easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        // Whole milliseconds: a 30-second timeout becomes 30000.
        api->easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(base::toSeconds(t.request.timeout) * 1000));
        api->easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        api->easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
        api->easy_setopt(e, CURLOPT_WRITEDATA, &t);
        api->easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        api->easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress);
        api->easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        if (authorities) {
            // `CURL_BLOB_NOCOPY` makes libcurl read the bytes in place, so `authorities` must
            // outlive the transfer; `Impl` holds it.
            curl_blob blob {const_cast<char*>(authorities->data()), authorities->size(), CURL_BLOB_NOCOPY};
            api->easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
        // One `CONNECT_TO` entry per route: host "h" routed to ("t", 8443) gives "h:443:t:8443".
        for (const auto& [host, target] : options.routes)
            t.routes = api->slist_append(
                t.routes, (host + ":443:" + target.first + ":" + std::to_string(target.second)).c_str());
        if (t.routes)
            api->easy_setopt(e, CURLOPT_CONNECT_TO, t.routes);
        for (const auto& [name, value] : t.request.headers)
            t.headers = api->slist_append(t.headers, (name + ": " + value).c_str());
        if (t.request.ignoreCache) {
            t.headers = api->slist_append(t.headers, "Cache-Control: no-cache");
            t.headers = api->slist_append(t.headers, "Pragma: no-cache");
        }
        if (t.headers)
            api->easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        // Methods other than GET send the body with an explicit size, so it may hold zero bytes;
        // libcurl does not copy it, and it lives in `t.request`.
        if (t.request.method == "GET") {
            api->easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else {
            if (t.request.method == "POST") {
                api->easy_setopt(e, CURLOPT_POST, 1L);
            } else {
                api->easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.request.method.c_str());
            }
            api->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
            api->easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
        }
    }

    HttpResult resultOf(Transfer& t, CURLcode code)
    {
        // The file is closed first, so an error on close also counts as a failed write; any
        // failure removes the partial file.
        if (t.file) {
            if (std::fclose(std::exchange(t.file, nullptr)) != 0)
                t.fileFailed = true;
            if (code != CURLE_OK || t.fileFailed) {
                std::error_code ignored;
                std::filesystem::remove(*t.request.bodyFile, ignored);
            }
        }
        // A cancelled transfer reports the cancel instead.
        if (t.fileFailed && !t.cancelled.load())
            return base::fail("transport", "cannot write " + t.request.bodyFile->string() + ": " + t.request.url);
        if (code == CURLE_OK) {
            // Any HTTP status, 404 included, comes back as a response; only transport failures are
            // errors.
            api->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.response.status);
            return std::move(t.response);
        }
        // Checked in this order because an abort by callback or by a short write surfaces as some
        // libcurl error code, which alone would not say why.
        if (t.cancelled.load())
            return base::fail("cancelled", "the request was cancelled: " + t.request.url);
        if (t.tooLarge)
            return base::fail("tooLarge", "the answer is longer than expected: " + t.request.url);
        if (code == CURLE_OPERATION_TIMEDOUT)
            return base::fail("timeout", "no answer in time: " + t.request.url);
        // `errorText` is the buffer libcurl fills through `CURLOPT_ERRORBUFFER`; the generic text
        // is the fallback.
        std::string detail = t.errorText[0] ? t.errorText : api->easy_strerror(code);
        return base::fail("transport", detail + ": " + t.request.url);
    }

    void run()
    {
        for (;;) {
            std::vector<std::shared_ptr<Transfer>> added;
            bool stop;
            {
                std::unique_lock lock(mutex);
                // Sleeps only with nothing running; while transfers run, the loop waits in
                // `multi_poll` instead.
                if (running.empty())
                    idle.wait(lock, [this] { return stopping || !incoming.empty(); });
                // Takes the whole queue under the lock; setup happens outside it.
                added.swap(incoming);
                stop = stopping;
            }
            for (auto& t : added) {
                if (t->cancelled.load() || stop) {
                    t->finish(base::fail("cancelled", "the request was cancelled: " + t->request.url));
                    continue;
                }
                // The body file is opened before any handle exists, so this failure needs no
                // libcurl cleanup.
                if (t->request.bodyFile && !(t->file = std::fopen(t->request.bodyFile->c_str(), "wb"))) {
                    t->finish(base::fail("transport", "cannot write " + t->request.bodyFile->string()));
                    continue;
                }
                t->api = api;
                t->easy = api->easy_init();
                configure(*t);
                api->multi_add_handle(multi, t->easy);
                running.push_back(t);
            }
            // When stopping, running transfers are flagged and aborted by their progress
            // callbacks; the loop goes on until each has reported, then returns.
            if (stop && running.empty())
                return;
            if (stop)
                for (auto& t : running)
                    t->cancelled = true;
            int still = 0;
            api->multi_perform(multi, &still);
            int left = 0;
            while (CURLMsg* msg = api->multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                auto it = std::find_if(
                    running.begin(), running.end(), [&](auto& t) { return t->easy == msg->easy_handle; });
                if (it == running.end())
                    continue;
                // The copy keeps the transfer alive through `finish` after it leaves `running`;
                // the completion runs on this thread.
                auto t = *it;
                running.erase(it);
                const CURLcode code = msg->data.result;
                api->multi_remove_handle(multi, t->easy);
                auto result = resultOf(*t, code);
                t->finish(std::move(result));
            }
            if (!running.empty())
                api->multi_poll(multi, nullptr, 0, 50, nullptr);
        }
    }
};

Transfer::~Transfer()
{
    if (file)
        std::fclose(file);
    if (api) {
        if (easy)
            api->easy_cleanup(easy);
        api->slist_free_all(headers);
        api->slist_free_all(routes);
    }
}

// The flag alone is not enough for a sleeping thread: the wake makes it run again, so a queued
// transfer ends as cancelled and a running one reaches its progress check.
void Transfer::cancel()
{
    cancelled = true;
    if (auto impl = owner.lock()) {
        std::lock_guard lock(impl->mutex);
        impl->wake();
    }
}

HttpClient::HttpClient(Options options)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->options = std::move(options);
}

HttpClient::HttpClient(std::function<Options()> options)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->pendingOptions = std::move(options);
}

// The thread drains every transfer before it exits, so each completion has run before the multi
// handle is cleaned up.
HttpClient::~HttpClient()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
        m_impl->wake();
    }
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    if (m_impl->multi)
        m_impl->api->multi_cleanup(m_impl->multi);
    m_impl->multi = nullptr;
}

std::shared_ptr<HttpClient::Call> HttpClient::start(HttpRequest request, std::function<void(HttpResult)> completion)
{
    auto t = std::make_shared<Transfer>();
    t->owner = m_impl;
    t->request = std::move(request);
    t->completion = std::move(completion);
    // Left as is when the client is already stopping.
    base::Result<void> started = base::fail("cancelled", "the client is shutting down");
    {
        std::lock_guard lock(m_impl->mutex);
        if (!m_impl->stopping) {
            started = m_impl->startLocked();
            if (started) {
                m_impl->incoming.push_back(t);
                m_impl->wake();
                return t;
            }
        }
    }
    // Outside the lock: the completion may start another request.
    t->finish(std::unexpected(base::Error {started.error().code, started.error().message + ": " + t->request.url}));
    return t;
}

std::shared_ptr<HttpClient::Call>
HttpClient::send(base::RunLoop& loop, HttpRequest request, std::function<void(HttpResult)> completion)
{
    // The loop is held by reference, so it must outlive the request.
    return start(std::move(request), [&loop, completion = std::move(completion)](HttpResult result) mutable {
        loop.post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    });
}

HttpResult HttpClient::sendAndWait(HttpRequest request, base::Duration wait)
{
    // Shared, so a completion arriving after a timeout still has a slot to write into, though
    // nobody reads it.
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<HttpResult> result;
    };
    auto slot = std::make_shared<Slot>();
    const std::string url = request.url;
    auto call = start(std::move(request), [slot](HttpResult result) {
        std::lock_guard lock(slot->mutex);
        slot->result = std::move(result);
        slot->ready.notify_all();
    });
    std::unique_lock lock(slot->mutex);
    // The slot lock is released before `cancel`, which takes the client's mutex.
    if (!slot->ready.wait_for(lock, wait, [&] { return slot->result.has_value(); })) {
        lock.unlock();
        call->cancel();
        return base::fail("timeout", "no answer in time: " + url);
    }
    return std::move(*slot->result);
}

namespace http_client_detail {

    // Resumes the task on its loop with the transfer's result; the task's
    // cancellation aborts the transfer, which then ends as "cancelled".
    struct FetchAwaiter {
        HttpClient& client;
        HttpRequest request;
        std::optional<HttpResult> result;

        bool await_ready() const noexcept { return false; }
        template <class P> void await_suspend(std::coroutine_handle<P> h)
        {
            auto& promise = base::detail::promiseOf(h);
            base::RunLoop* loop = promise.loop;
            auto cancelState = promise.cancel;
            // Already cancelled: the resumption is posted to the loop, not done inline.
            if (cancelState->isCancelled()) {
                result = base::fail("cancelled", "the request was cancelled: " + request.url);
                loop->post([h] { h.resume(); });
                return;
            }
            // Filled only after `start` returns; the posted resumption reads it on the loop to
            // remove the cancel handler, so that handler does not outlive the await.
            auto handlerId = std::make_shared<uint64_t>(0);
            auto call = client.start(std::move(request), [this, h, loop, cancelState, handlerId](HttpResult r) {
                loop->post([this, h, cancelState, handlerId, r = std::move(r)]() mutable {
                    cancelState->removeHandler(*handlerId);
                    result = std::move(r);
                    h.resume();
                });
            });
            *handlerId = cancelState->onCancel([call] { call->cancel(); });
        }
        HttpResult await_resume() { return std::move(*result); }
    };

} // namespace http_client_detail

base::Task<HttpResult> HttpClient::fetch(HttpRequest request)
{
    // The awaiter lives in the coroutine frame, so the `this` captured by its callbacks stays
    // valid until the task resumes.
    FetchAwaiter awaiter {*this, std::move(request), std::nullopt};
    HttpResult result = co_await awaiter;
    co_return result;
}

// Keeps the unreserved characters and writes every other byte as %XX in upper-case hex: "a b"
// gives "a%20b", and the UTF-8 bytes of "é" give "%C3%A9".
std::string percentEncoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

} // namespace irvo::net
