#pragma once

namespace irvo::platform {

enum class CursorKind { arrow, pointingHand };

// The pointer's shape (NSCursor). A shape set while another app is frontmost
// takes effect only when the app's window-server connection may set the
// cursor in the background. Main thread.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void set(CursorKind kind) = 0;
};

} // namespace irvo::platform
