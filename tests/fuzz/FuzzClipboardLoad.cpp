// The clipboard's store as it is read at launch: the input is the bytes of
// "clipboard.json". Records that load are kept, the rest set aside; nothing
// may crash, and a file that is no list of records loads nothing.

#include "clipboard/ClipboardHistory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto contents = irvo::ClipboardHistory::decodeStore({reinterpret_cast<const char*>(data), size});
    if (!contents.readable && (!contents.items.empty() || !contents.unreadable.empty())) {
        std::fprintf(stderr, "an unreadable file loaded records\n");
        std::abort();
    }
    // Nothing is invented: every record kept or set aside came from the file.
    if (contents.items.size() + contents.unreadable.size() > size) {
        std::fprintf(stderr, "more records than bytes\n");
        std::abort();
    }
    return 0;
}
