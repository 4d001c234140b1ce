#pragma once

#include <functional>

namespace irvo::sim {
class ScriptCommands;
}

namespace irvo {
class SupportServices;
class SupportSession;
}

namespace irvo::host {

// Script verbs that act as the support staff, until the support session runs:
//   support json PATH          the settings screens the staff see, as JSON
//   support set KEY VALUE      a change by key (VALUE is JSON: true, 0.5,
//                              "\"50\""); fails with the error the staff get
//   support join CODE          joins a support session with the desk's code,
//                              as the Support page's code sheet does
void addSupportVerbs(
    sim::ScriptCommands& verbs, SupportServices& services, std::function<SupportSession&()> session = {});

} // namespace irvo::host
