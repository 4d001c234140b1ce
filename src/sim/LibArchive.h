/*
 * Declares the table of libarchive entry points that the disk-image code calls through, with one
 * X-macro list as the single place the functions are named. The list expands once into the
 * struct's pointer slots and once in the loader into symbol lookups. Adding a name to the list is
 * therefore enough for it to be both declared and loaded. Each slot takes its type from the
 * function's declaration in libarchive's headers, so those headers must be included here. A
 * signature mismatch then fails at compile time rather than at run time.
 */
#pragma once

// Include only from .cpp files: it brings in libarchive's headers.
#include <archive.h>
#include <archive_entry.h>

#include "base/Error.h"

namespace irvo::sim {

// The libarchive functions the disk images use, from the library loaded on
// first use: its compression and XML stack has no place in a launch that
// attaches no image. Loaded once; safe from any thread.
#define IRVO_LIBARCHIVE_FUNCTIONS(X)                                                                                   \
    X(archive_error_string)                                                                                            \
    X(archive_write_new)                                                                                               \
    X(archive_write_free)                                                                                              \
    X(archive_write_set_format_pax_restricted)                                                                         \
    X(archive_write_set_bytes_in_last_block)                                                                           \
    X(archive_write_open)                                                                                              \
    X(archive_write_header)                                                                                            \
    X(archive_write_data)                                                                                              \
    X(archive_write_data_block)                                                                                        \
    X(archive_write_close)                                                                                             \
    X(archive_write_disk_new)                                                                                          \
    X(archive_write_disk_set_options)                                                                                  \
    X(archive_read_new)                                                                                                \
    X(archive_read_free)                                                                                               \
    X(archive_read_support_format_tar)                                                                                 \
    X(archive_read_open_filename)                                                                                      \
    X(archive_read_next_header)                                                                                        \
    X(archive_read_data_block)                                                                                         \
    X(archive_entry_new)                                                                                               \
    X(archive_entry_free)                                                                                              \
    X(archive_entry_pathname)                                                                                          \
    X(archive_entry_set_pathname)                                                                                      \
    X(archive_entry_copy_stat)                                                                                         \
    X(archive_entry_set_symlink)                                                                                       \
    X(archive_entry_set_size)                                                                                          \
    X(archive_entry_hardlink)

// Holds one function pointer per listed name. Callers take the filled table from load and call
// through it, for example table->archive_read_new(), instead of linking the functions directly.
struct LibArchive {
// decltype(&::name) names the pointer type of the global libarchive function, so each slot's name
// and signature match the header declaration exactly.
#define IRVO_LIBARCHIVE_SLOT(name) decltype(&::name) name;
    IRVO_LIBARCHIVE_FUNCTIONS(IRVO_LIBARCHIVE_SLOT)
#undef IRVO_LIBARCHIVE_SLOT

    // The table, loading the library the first time; the same error every
    // time when it cannot be loaded.
    static const base::Result<const LibArchive*>& load();
};

} // namespace irvo::sim
