/*
 * Wraps dlopen and dlsym, turning each failure into a Result error that names the library, and
 * scans /proc/self/maps for mapped files by name prefix.
 */
#include "base/SharedLibrary.h"

#include <dlfcn.h>

#include <fstream>

namespace irvo::base {

Result<SharedLibrary> SharedLibrary::open(const char* soname)
{
    // RTLD_NOW resolves every symbol at open, so a missing dependency fails here rather than at
    // the first call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return fail("library", std::string(soname) + " could not be loaded: " + (why ? why : "unknown error"));
    }
    return SharedLibrary(handle, soname);
}

Result<void*> SharedLibrary::symbol(const char* name) const
{
    dlerror();
    void* found = dlsym(m_handle, name);
    if (!found)
        return fail("library", m_soname + " has no " + name);
    return found;
}

bool SharedLibrary::isMapped(std::string_view prefix)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // Matches against the text after the last slash, the file name.
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && std::string_view(line).substr(slash + 1).starts_with(prefix))
            return true;
    }
    return false;
}

} // namespace irvo::base
