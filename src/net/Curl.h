#pragma once

// Include only from .cpp files: it brings in libcurl's header.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "base/Error.h"

namespace irvo::net {

// The libcurl functions the client uses, from the library loaded on first
// use: libcurl brings some thirty libraries (TLS, SSH, LDAP, Kerberos…) that
// a launch without a request should not load. Loaded once, with
// curl_global_init done; safe from any thread.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;

    // The table, loading the library the first time; the same error every
    // time when it cannot be loaded.
    static const base::Result<const Curl*>& load();
};

} // namespace irvo::net
