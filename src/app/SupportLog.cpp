/*
 * Appends timestamped lines to a log under the home folder's Library/Logs/Irvo and reads the
 * latest lines back with the home shortened to "~". An Installation publishes the platform through
 * an atomic pointer; while none is installed, every call does nothing or returns empty. Lines are
 * built on the calling thread and written in order on one serial queue, where rotation keeps the
 * current file and one older one. tail and waitForPendingLines go through the same queue, so they
 * see every line queued before them.
 */
#include "app/SupportLog.h"

#include "base/Defaults.h"
#include "base/SerialQueue.h"
#include "base/Text.h"
#include "platform/Files.h"
#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>

namespace irvo {

namespace {
    base::SerialQueue& queue()
    {
        // Created on first use and shared by every caller, so writes keep their queued order.
        static base::SerialQueue q("app.irvo.log", base::QualityOfService::defaultQoS);
        return q;
    }

    constexpr const char* verboseKey = "supportVerboseUntil";

    // Any thread reads it.
    std::atomic<platform::Platform*> g_platform {nullptr};

    std::string timestamp(base::Date date)
    {
        std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
        std::tm parts {};
        gmtime_r(&t, &parts);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return buffer;
    }

    std::filesystem::path folderUnder(const std::filesystem::path& home) { return home / "Library" / "Logs" / "Irvo"; }

    void writeLine(const std::filesystem::path& folder, const std::string& line)
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const auto current = folder / "Irvo.log";
        // A missing file sets ec and skips rotation. Past the threshold, the older file is
        // replaced by the current one, so at most two files exist and the next write starts a new
        // current file.
        auto size = std::filesystem::file_size(current, ec);
        if (!ec && size > SupportLog::rotationThreshold) {
            std::filesystem::remove(folder / "Irvo.1.log", ec);
            std::filesystem::rename(current, folder / "Irvo.1.log", ec);
        }
        std::ofstream out(current, std::ios::binary | std::ios::app);
        if (out)
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }

    // Appends the whole file in one read: a stream copied through a string
    // stream costs ten times as much for the two megabytes of a full log.
    void appendFile(const std::filesystem::path& path, std::string& text)
    {
        // Opened at the end, so tellg gives the size; an empty or unopenable file adds nothing.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in)
            return;
        const std::streamoff size = in.tellg();
        if (size <= 0)
            return;
        in.seekg(0);
        const size_t at = text.size();
        text.resize(at + size_t(size));
        in.read(text.data() + at, size);
        // A short read is trimmed to the bytes actually read.
        text.resize(at + size_t(std::max<std::streamsize>(in.gcount(), 0)));
    }
}

SupportLog::Installation::Installation(platform::Platform& platform) { g_platform.store(&platform); }

SupportLog::Installation::~Installation()
{
    g_platform.store(nullptr);
    // Lines already queued still reach the disk before the home goes away.
    waitForPendingLines();
}

void SupportLog::waitForPendingLines()
{
    // An empty block queued synchronously returns only after every earlier queued write has run.
    queue().sync([] {});
}

std::filesystem::path SupportLog::folder()
{
    auto* ctx = g_platform.load();
    return ctx ? folderUnder(ctx->files.home()) : std::filesystem::path();
}

std::optional<base::Date> SupportLog::verboseUntil()
{
    auto* ctx = g_platform.load();
    if (!ctx)
        return std::nullopt;
    auto until = ctx->defaults.date(verboseKey);
    // A deadline at or before now means verbose logging is off.
    if (!until || *until <= ctx->clock.now())
        return std::nullopt;
    return until;
}

void SupportLog::log(std::string_view category, std::string_view message, bool verbose)
{
    auto* ctx = g_platform.load();
    if (!ctx)
        return;
    if (verbose && !isVerbose())
        return;
    std::string line;
    line.reserve(std::min(message.size(), messageLimit) + category.size() + 48);
    line += timestamp(ctx->clock.now());
    line += " [";
    line += category;
    line += "] ";
    line += base::validUTF8(base::cappedText(message, messageLimit));
    line += '\n';
    // The folder and the line are captured by value, so the write needs no platform after log
    // returns.
    queue().async([folder = folderUnder(ctx->files.home()), line = std::move(line)] { writeLine(folder, line); });
}

void SupportLog::setVerbose(bool on)
{
    auto* ctx = g_platform.load();
    if (!ctx)
        return;
    if (on) {
        // Verbose logging lasts 86,400 seconds, which is 24 hours from now.
        ctx->defaults.set(verboseKey, ctx->clock.now() + std::chrono::seconds(86'400));
        log("destek", "Ayrıntılı günlük açıldı (24 saat)");
    } else {
        ctx->defaults.remove(verboseKey);
        log("destek", "Ayrıntılı günlük kapatıldı");
    }
}

std::string SupportLog::tail(int lines)
{
    auto* ctx = g_platform.load();
    if (!ctx || lines <= 0)
        return {};
    std::string text;
    const auto folder = folderUnder(ctx->files.home());
    // Reading on the queue waits for queued writes. The older file comes first, so the lines stay
    // in time order.
    queue().sync([&] {
        appendFile(folder / "Irvo.1.log", text);
        appendFile(folder / "Irvo.log", text);
    });

    std::vector<std::string_view> kept;
    std::string_view all(text);
    size_t start = 0;
    // Empty lines are skipped, and the loop ends once start passes the end, so a, newline,
    // newline, b keeps just "a" and "b".
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        if (end > start)
            kept.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // With 10 lines kept and lines set to 3, first is 7, and the last three lines are joined with
    // newlines.
    size_t first = kept.size() > static_cast<size_t>(lines) ? kept.size() - static_cast<size_t>(lines) : 0;
    std::string out;
    for (size_t i = first; i < kept.size(); ++i) {
        if (i > first)
            out += '\n';
        out += kept[i];
    }
    // The home as a path is written in lines: without a trailing separator
    // (a home given as "/Users/ada/" still hides "/Users/ada/Downloads" as
    // "~/Downloads") and without "." or ".." steps.
    std::string home = ctx->files.home().lexically_normal().string();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    // A home of "/" is left alone, since every slash would otherwise become "~".
    if (!home.empty() && home != "/") {
        // Built piece by piece rather than with replace(), which g++ 12 at -O3
        // flags with a false -Wrestrict overlap.
        std::string shortened;
        size_t from = 0;
        // Every occurrence becomes "~": with home "/Users/me", "/Users/me/Downloads" reads
        // "~/Downloads".
        for (size_t at = out.find(home); at != std::string::npos; at = out.find(home, from)) {
            shortened.append(out, from, at - from).push_back('~');
            from = at + home.size();
        }
        shortened.append(out, from);
        out = std::move(shortened);
    }
    return out;
}

} // namespace irvo
