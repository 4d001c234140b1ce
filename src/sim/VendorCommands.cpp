/*
 * Validates and runs the "vendor" script commands. One publishes a release into the service's
 * update feed. The other scripts the update-lock endpoint to answer with an unlock.
 */
#include "sim/VendorCommands.h"

#include "sim/Mac.h"

namespace irvo::sim {

bool isVendorCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "vendor"; }

base::Result<void> checkVendorCommand(const std::vector<std::string>& args)
{
    // publish takes VERSION and BUILD, plus an optional fifth word, which must be exactly
    // "critical".
    if (args.size() >= 4 && args.size() <= 5 && args[1] == "publish" && (args.size() == 4 || args[4] == "critical"))
        return {};
    if (args.size() == 2 && args[1] == "unlock")
        return {};
    return base::fail("script.argument", "sim vendor takes \"publish VERSION BUILD [critical]\" or \"unlock\"");
}

base::Result<void> runVendorCommand(const std::vector<std::string>& args, Mac& mac)
{
    if (auto checked = checkVendorCommand(args); !checked)
        return checked;
    SimVendorService* service = mac.vendorService();
    if (!service)
        return base::fail("script.vendor", "the vendor service stand-in is not running");
    if (args[1] == "publish") {
        // BUILD (args[3]) is passed before VERSION (args[2]), and the critical flag is set exactly
        // when the fifth word is present; for example, "publish 2.1 145" gives the title "Irvo 2.1
        // (145)".
        service->publish({args[3], args[2], args.size() == 5, "Irvo " + args[2] + " (" + args[3] + ")"});
        return {};
    }
    service->script("/update-lock.php", {200, R"({"unlock":true})"});
    return {};
}

} // namespace irvo::sim
