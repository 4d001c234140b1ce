#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace irvo::platform {

// An Accessibility element of some process (or the system-wide one).
struct AXElement {
    uint64_t id = 0;
    bool operator==(const AXElement&) const = default;
};

// The Accessibility API's error codes, with the Mac's numbers.
enum class AXError : int32_t {
    illegalArgument = -25201,
    invalidUIElement = -25202,
    cannotComplete = -25204, // the process did not answer within the time-out
    attributeUnsupported = -25205,
    apiDisabled = -25211, // the process is not trusted
    noValue = -25212,
};

// An attribute's value. Points and sizes are the Accessibility value type
// ("AXPosition", "AXSize": top-left global points); a URL reads as its text.
using AXValue = std::variant<std::string, double, bool, AXElement, Point, Size>;

// Notifications from one process's elements, delivered on the main loop to the
// callback given at creation, with the element that changed and the
// notification's name. Destroying the observer removes it: no callback comes
// after that.
class AXObserver {
public:
    virtual ~AXObserver() = default;
    // Watches `notification` ("AXWindowCreated", …) on `element` and on
    // everything inside it. Fails with `apiDisabled` without trust.
    virtual std::expected<void, AXError> addNotification(AXElement element, const std::string& notification) = 0;
};
using AXObserverCallback = std::function<void(AXElement element, const std::string& notification)>;

// Other processes' user interfaces, as the Accessibility API exposes them.
// Any thread, as on a Mac (most callers are on the main thread; menu searches
// run on a queue of their own). Every read fails with `apiDisabled` without trust; a process that
// does not answer costs the element's messaging time-out and fails with
// `cannotComplete`.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    virtual AXElement systemWide() = 0;
    // How long a call on this element waits for its process; 0 restores the default.
    virtual void setMessagingTimeout(AXElement element, double seconds) = 0;
    virtual std::expected<AXValue, AXError> copyAttribute(AXElement element, const std::string& name) = 0;

    // The application element of a process (AXUIElementCreateApplication).
    // Made without checking the process: reads of a process that is gone fail
    // with `invalidUIElement`.
    virtual AXElement application(int32_t pid) = 0;
    // An attribute whose value is a list of elements ("AXWindows", "AXChildren");
    // fails as `copyAttribute` does, and with `illegalArgument` when the
    // attribute's value is not such a list.
    virtual std::expected<std::vector<AXElement>, AXError> copyElements(AXElement element, const std::string& name) = 0;
    virtual std::expected<void, AXError> setAttributeValue(AXElement element, const std::string& name, AXValue value)
        = 0;
    virtual std::expected<void, AXError> performAction(AXElement element, const std::string& action) = 0;
    // The element at a global point (top-left origin) of the system-wide element.
    virtual std::expected<AXElement, AXError> elementAtPosition(AXElement element, float x, float y) = 0;
    virtual std::expected<int32_t, AXError> pid(AXElement element) = 0;
    // An observer of one process's notifications.
    virtual std::expected<std::unique_ptr<AXObserver>, AXError> createObserver(int32_t pid, AXObserverCallback callback)
        = 0;
    // Whether an attribute can be written, and an element's action names
    // ("AXPress", "AXIncrement", …); diagnostics only. Trees that keep neither
    // answer `attributeUnsupported`.
    virtual std::expected<bool, AXError> isAttributeSettable(AXElement element, const std::string& name)
    {
        (void)element;
        (void)name;
        return std::unexpected(AXError::attributeUnsupported);
    }
    virtual std::expected<std::vector<std::string>, AXError> copyActionNames(AXElement element)
    {
        (void)element;
        return std::unexpected(AXError::attributeUnsupported);
    }
};

} // namespace irvo::platform
