#pragma once

#include "app/Permissions.h"
#include "ui/Geometry.h"
#include "ui/View.h"

namespace irvo {

// The permissions page of the onboarding: the orbit, the title, the four
// permission rows and, while the store asks for it, the restart notice. It
// keeps no state: every change in `Permissions` redraws it. Main thread only.
struct PermissionsStep : ui::Component {
    bool operator==(const PermissionsStep&) const = default;
    ui::View body(ui::Context& cx) const override;

    static constexpr double columnWidth = 350;
    static constexpr double gridWidth = 2 * columnWidth + 12;
};

// The animated header: the app icon ringed by the four permission icons, a
// quarter turn apart, going round once about every 17.95 s.
struct PermissionOrbit : ui::Component {
    bool operator==(const PermissionOrbit&) const = default;
    ui::View body(ui::Context& cx) const override;

    static constexpr double side = 132;
    static constexpr double radius = 66;
    // The angle in radians of kind `index`'s icon at reference time `seconds`.
    static double angle(int index, double seconds);
    // Where that icon's centre sits, relative to the orbit's centre.
    static ui::Point position(int index, double seconds);
};

// One permission with the control its status calls for.
struct PermissionRow : ui::Component {
    explicit PermissionRow(PermissionKind kind)
        : kind(kind)
    {
    }
    PermissionKind kind;
    bool operator==(const PermissionRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The status the page shows for `kind`: a kind missing from `statuses` has
// not been asked for yet.
PermissionStatus shownStatus(const Permissions::Statuses& statuses, PermissionKind kind);

} // namespace irvo
