#include "net/HttpClient.h"

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "base/Task.h"
#include "sim/SimVendorService.h"
#include "support/Pump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace irvo {

namespace {

    class HttpClientTest : public ::testing::Test {
    protected:
        HttpClientTest()
        {
            auto started = sim::SimVendorService::start("irvo.app");
            EXPECT_TRUE(started) << started.error().message;
            service = std::move(*started);
            // The loop is cleared again in the destructor, so no later test finds this fixture's
            // loop as main after it is gone.
            base::RunLoop::setMain(&loop);
        }
        ~HttpClientTest() override { base::RunLoop::setMain(nullptr); }

        net::HttpClient::Options trusting() const
        {
            return {{{"irvo.app", {"127.0.0.1", service->port()}}}, service->authorityPem()};
        }

        base::ManualClock clock;
        base::RunLoop loop {clock};
        std::unique_ptr<sim::SimVendorService> service;
    };

} // namespace

TEST_F(HttpClientTest, ReachesTheRoutedHostByNameAndVerifiesItsCertificate)
{
    net::HttpClient client(trusting());
    std::optional<net::HttpResult> got;
    client.send(
        loop,
        {.method = "POST",
         .url = "https://irvo.app/feedback.php?x=" + net::percentEncoded("a&b c"),
         .headers = {{"Content-Type", "application/json"}},
         .body = R"({"m":1})"},
        [&](net::HttpResult r) { got = std::move(r); });
    ASSERT_TRUE(test::pumpUntil(loop, [&] { return got.has_value(); }));
    ASSERT_TRUE(*got) << got->error().message;
    EXPECT_EQ((*got)->status, 200);
    auto seen = service->requests("/feedback.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, R"({"m":1})");
    // The wire form keeps the encoding, with '&' as %26 and ' ' as %20, while the decoded query
    // gives back "a&b c".
    EXPECT_EQ(seen[0].rawQuery, "x=a%26b%20c");
    EXPECT_EQ(seen[0].query.find("x")->second, "a&b c");
    EXPECT_EQ(seen[0].headers["Host"], "irvo.app") << "the URL keeps its host and no port";

    // The same service is refused without its authority, and over plain http.
    net::HttpClient untrusting({{{"irvo.app", {"127.0.0.1", service->port()}}}, ""});
    // Both calls fail with "transport": https cannot verify the certificate without the authority,
    // and plain http is refused. The check on the next lines confirms that neither request reached
    // the service.
    for (const std::string url : {"https://irvo.app/crash.php", "http://irvo.app/crash.php"}) {
        SCOPED_TRACE(url);
        auto result = untrusting.sendAndWait({.url = url}, base::seconds(10));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, "transport");
    }
    EXPECT_EQ(service->requests("/crash.php").size(), 0u);
}

TEST_F(HttpClientTest, TimeoutsLimitsAndCancellation)
{
    net::HttpClient client(trusting());
    service->script("/slow", {.body = "late", .delay = std::chrono::milliseconds(1500)});
    // The request's own 0.2 s timeout runs out well before the service's 1.5 s delay, so the 10 s
    // wait is never reached.
    auto timedOut
        = client.sendAndWait({.url = "https://irvo.app/slow", .timeout = base::seconds(0.2)}, base::seconds(10));
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error().code, "timeout");

    // The quit path's wait needs no run loop and gives up on its own.
    service->script("/slow", {.body = "late", .delay = std::chrono::milliseconds(1500)});
    // This request has no timeout of its own, so the wait's 0.2 s deadline is what ends it with
    // the same code.
    auto waited = client.sendAndWait({.url = "https://irvo.app/slow"}, base::seconds(0.2));
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().code, "timeout");

    service->script("/big", {.body = std::string(5000, 'x')});
    // A 5000-byte body is over the 4096-byte limit.
    auto big = client.sendAndWait({.url = "https://irvo.app/big", .maxBodyBytes = 4096}, base::seconds(10));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().code, "tooLarge");

    // Cancelling the task aborts its transfer at once.
    service->script("/slow", {.body = "late", .delay = std::chrono::milliseconds(3000)});
    std::optional<net::HttpResult> fetched;
    auto fetch = [&]() -> base::Task<void> {
        net::HttpRequest slow {.url = "https://irvo.app/slow"};
        fetched = co_await client.fetch(std::move(slow));
    };
    auto task = base::launch(loop, fetch());
    // Running the loop until idle lets the task start its fetch, so the cancel below hits a
    // transfer that is already in flight. The 2000 ms bound is under the 3000 ms delay, which
    // shows the transfer was aborted rather than waited out.
    loop.runUntilIdle();
    task.cancel();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::pumpUntil(loop, [&] { return fetched.has_value(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));
    ASSERT_FALSE(*fetched);
    EXPECT_EQ(fetched->error().code, "cancelled");
}

TEST(PercentEncoding, KeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(net::percentEncoded("aZ09-._~"), "aZ09-._~");
    // Each reserved byte becomes %XX, for example '/' as %2F and '+' as %2B. The dotless ı is the
    // two UTF-8 bytes C4 B1, and each byte is encoded separately.
    EXPECT_EQ(net::percentEncoded("a&b#c/d?e=f g+ı"), "a%26b%23c%2Fd%3Fe%3Df%20g%2B%C4%B1");
}

// A body written to a file stops at the limit, and a failed one leaves no file.
TEST_F(HttpClientTest, WritesABodyToAFileUpToItsLimit)
{
    net::HttpClient client(trusting());
    test::TempHome folder;
    const auto file = folder.path() / "download";
    service->script("/image", {.body = std::string(3000, 'i')});
    auto whole = client.sendAndWait(
        {.url = "https://irvo.app/image", .maxBodyBytes = 3000, .bodyFile = file}, base::seconds(10));
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->status, 200);
    // The body goes to the file, so the in-memory body stays empty.
    EXPECT_TRUE(whole->body.empty());
    EXPECT_EQ(test::readFile(file), std::string(3000, 'i'));

    // An 8 MiB body against a 3000-byte limit.
    service->script("/image", {.body = std::string(8 << 20, 'i')});
    auto cut = client.sendAndWait(
        {.url = "https://irvo.app/image", .maxBodyBytes = 3000, .bodyFile = file}, base::seconds(10));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().code, "tooLarge");
    EXPECT_FALSE(std::filesystem::exists(file));

    // The parent folder does not exist, so the file cannot be opened, and that is reported as
    // "transport".
    auto unwritable = client.sendAndWait(
        {.url = "https://irvo.app/image", .bodyFile = folder.path() / "missing/download"}, base::seconds(10));
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().code, "transport");
}

} // namespace irvo
