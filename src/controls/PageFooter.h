#pragma once

#include "ui/View.h"

namespace irvo {

// The last section of every settings page: the web site's host name, small
// and centred, linking to the site's home page in the interface language (the
// one in use when it is clicked). A section, so that a form takes it as one.
ui::View PageFooter();

} // namespace irvo
