/*
 * Loads libcurl while the program runs and fills the `Curl` table with its entry points, once per
 * process; `load` keeps the first outcome, table or error, for every later caller.
 */
#include "net/Curl.h"

#include "base/SharedLibrary.h"

#include <mutex>

namespace irvo::net {

namespace {
    base::Result<const Curl*> loadOnce()
    {
        // Opened only here, on the first `load`, so a launch that never sends a request never maps
        // libcurl.
        auto library = base::SharedLibrary::open("libcurl.so.4");
        if (!library)
            return std::unexpected(library.error());
        // Static so the pointer handed out stays valid for the life of the process.
        static Curl curl {};
        base::Result<void> missing;
        // Each lookup goes through `bind` with the shared `missing`; if that ends up holding an
        // error, the whole table is refused.
        auto get = [&](auto& slot, const char* name) { library->bind(slot, name, missing); };
        get(curl.global_init, "curl_global_init");
        get(curl.easy_init, "curl_easy_init");
        get(curl.easy_setopt, "curl_easy_setopt");
        get(curl.easy_getinfo, "curl_easy_getinfo");
        get(curl.easy_cleanup, "curl_easy_cleanup");
        get(curl.easy_strerror, "curl_easy_strerror");
        get(curl.slist_append, "curl_slist_append");
        get(curl.slist_free_all, "curl_slist_free_all");
        get(curl.multi_init, "curl_multi_init");
        get(curl.multi_add_handle, "curl_multi_add_handle");
        get(curl.multi_remove_handle, "curl_multi_remove_handle");
        get(curl.multi_perform, "curl_multi_perform");
        get(curl.multi_poll, "curl_multi_poll");
        get(curl.multi_wakeup, "curl_multi_wakeup");
        get(curl.multi_info_read, "curl_multi_info_read");
        get(curl.multi_cleanup, "curl_multi_cleanup");
        if (!missing)
            return std::unexpected(missing.error());
        if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return base::fail("library", "libcurl could not start");
        return &curl;
    }
}

const base::Result<const Curl*>& Curl::load()
{
    // A function-local static is initialised once even under concurrent first calls, so a failure
    // is cached too and later calls return the same error without retrying.
    static const base::Result<const Curl*> loaded = loadOnce();
    return loaded;
}

} // namespace irvo::net
