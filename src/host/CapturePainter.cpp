/*
 * Lets the simulated screen capture draw with the compositor: window and desktop captures are
 * rendered into a cairo bitmap and copied into a `CapturedImage`. Both painters capture the
 * compositor by reference, and the destructor clears them.
 */
#include "host/CapturePainter.h"

#include "appkit/Compositor.h"
#include "platform/Geometry.h"
#include "sim/SimScreenCapture.h"

#include <cairo.h>

#include <cstring>

namespace irvo::host {

namespace {
    // Both hold premultiplied ARGB words; only the row stride differs.
    std::shared_ptr<const platform::CapturedImage> captured(const ui::Bitmap& bitmap, int pixelWidth, int pixelHeight)
    {
        // An empty bitmap, or one whose size differs from the requested size, yields no image.
        if (!bitmap || bitmap.pixelWidth() != pixelWidth || bitmap.pixelHeight() != pixelHeight)
            return nullptr;
        cairo_surface_t* surface = bitmap.surface();
        // Flushes pending drawing so that the raw data read below is current.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto image = std::make_shared<platform::CapturedImage>();
        image->pixelWidth = pixelWidth;
        image->pixelHeight = pixelHeight;
        image->pixels.resize(size_t(pixelWidth) * size_t(pixelHeight));
        // Copied row by row because cairo's stride can be larger than width × 4 bytes, while the
        // image packs its rows tightly.
        for (int y = 0; y < pixelHeight; ++y)
            std::memcpy(
                image->pixels.data() + size_t(y) * pixelWidth, data + size_t(y) * stride, size_t(pixelWidth) * 4);
        return image;
    }
}

CapturePainter::CapturePainter(sim::SimScreenCapture& capture, ui::Compositor& compositor)
    : m_capture(capture)
{
    capture.setWindowPainter([&compositor](uint32_t windowID, int pixelWidth, int pixelHeight) {
        return captured(compositor.renderWindow(windowID, pixelWidth, pixelHeight), pixelWidth, pixelHeight);
    });
    capture.setDesktopPainter([&compositor](
                                  uint32_t displayID, const platform::Rect& source, int pixelWidth, int pixelHeight) {
        return captured(compositor.renderDesktop(displayID, source, pixelWidth, pixelHeight), pixelWidth, pixelHeight);
    });
}

CapturePainter::~CapturePainter()
{
    // Clearing the painters stops the capture from calling lambdas that still refer to the
    // compositor.
    m_capture.setWindowPainter(nullptr);
    m_capture.setDesktopPainter(nullptr);
}

} // namespace irvo::host
