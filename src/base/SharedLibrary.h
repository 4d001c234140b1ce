#pragma once

#include "base/Error.h"

#include <string>
#include <string_view>

namespace irvo::base {

// A shared library opened when first needed (dlopen), so that a stack the
// app rarely uses (HTTPS, archives, signatures) costs nothing at launch.
// Opened once and kept for the life of the process; its functions are looked
// up by name. Safe from any thread.
class SharedLibrary {
public:
    // Opens `soname` ("libcurl.so.4") or says why it could not.
    static Result<SharedLibrary> open(const char* soname);

    // The address of the function `name`, or an error naming it.
    Result<void*> symbol(const char* name) const;

    // Sets `slot` to the function `name`; where it is missing, leaves the
    // slot as it is and, unless one is there already, puts the error in `missing`.
    template <class Function> void bind(Function*& slot, const char* name, Result<void>& missing) const
    {
        if (auto found = symbol(name))
            slot = reinterpret_cast<Function*>(*found);
        else if (missing)
            missing = std::unexpected(found.error());
    }

    // Whether a library whose file name starts with `prefix` ("libcurl.so")
    // is mapped into this process now (/proc/self/maps).
    static bool isMapped(std::string_view prefix);

private:
    explicit SharedLibrary(void* handle, std::string soname)
        : m_handle(handle)
        , m_soname(std::move(soname))
    {
    }

    void* m_handle = nullptr;
    std::string m_soname;
};

} // namespace irvo::base
