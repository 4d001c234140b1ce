#pragma once

namespace irvo::sim {
class ScriptCommands;
}

namespace irvo {
class SupportServices;
}

namespace irvo::host {

// Script verbs that act as the support staff, until the support session runs:
//   support json PATH          the settings screens the staff see, as JSON
//   support set KEY VALUE      a change by key (VALUE is JSON: true, 0.5,
//                              "\"50\""); fails with the error the staff get
void addSupportVerbs(sim::ScriptCommands& verbs, SupportServices& services);

} // namespace irvo::host
