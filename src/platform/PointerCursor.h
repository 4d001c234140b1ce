#pragma once

namespace irvo::platform {

enum class CursorKind { arrow, pointingHand };

// The pointer's shape (NSCursor). A shape set while another app is frontmost
// takes effect only when the app's window-server connection may set the
// cursor in the background. Main thread.
class PointerCursor {
public:
    virtual ~PointerCursor() = default;
    virtual void set(CursorKind kind) = 0;
};

} // namespace irvo::platform
