#include "shell/BundleIcon.h"

#include "base/ThreadName.h"
#include "controls/IrvoIcon.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <cmath>

namespace irvo {

namespace {
    // The logo on a transparent square: only the tile is opaque.
    ui::Bitmap drawnIcon(int side)
    {
        // The tile takes the same share of the picture as the workspace's letter tiles.
        const double size = side, tile = std::round(side * 0.88);
        return ui::renderView(
            ui::View(IrvoIcon(tile)).frame(size, size), {size, size}, ui::ColorScheme::light, 1, {}, /*opaque*/ false);
    }

    base::Result<void> write(const ui::Bitmap& picture, const std::filesystem::path& file)
    {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return base::fail("file.unwritable", file.parent_path().string() + ": " + error.message());
        auto partial = file;
        partial += ".partial";
        if (!picture || !picture.writePNG(partial))
            return base::fail("file.unwritable", partial.string() + ": the icon could not be written");
        std::filesystem::rename(partial, file, error);
        if (error) {
            std::filesystem::remove(partial, error);
            return base::fail("file.unwritable", file.string() + ": " + error.message());
        }
        return {};
    }
}

base::Result<void> writeBundleIcon(const std::filesystem::path& file, int side) { return write(drawnIcon(side), file); }

BundleIconWriter::BundleIconWriter(std::filesystem::path file, int side)
    // The picture is the writer's alone from here on: cairo lets another
    // thread encode a surface that no other thread touches.
    : m_thread(base::namedThread(
        "bundle-icon", [this, picture = drawnIcon(side), file = std::move(file)] { m_result = write(picture, file); }))
{
}

BundleIconWriter::~BundleIconWriter() { wait(); }

const base::Result<void>& BundleIconWriter::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_result;
}

} // namespace irvo
