// murmex bridge list|info|watch: the bridges the device manager sees, one
// bridge in detail, and arrivals, removals and power changes as they happen.
// The work is done by the bridge module from the program directory, which
// brings in the USB stack the card stack uses.
#include <iostream>

#include "BridgeModule.h"
#include "Commands.h"
#include "Module.h"

namespace murmex::cli {

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

int Usage(const std::string& text) {
    std::cerr << "murmex: " << text << "\n" << kUsageText;
    return kUsageError;
}

}  // namespace

int RunBridge(const Options& o) {
    if (o.image || o.bridge) return Usage("bridge works on the bridges themselves, without --image or --bridge");
    if (o.operands.empty()) return Usage("bridge needs list, info or watch");
    const std::string& what = o.operands[0];
    if (o.forSeconds && what != "watch") return Usage("--for goes with bridge watch");
    if (what != "list" && what != "info" && what != "watch") return Usage("unknown bridge command " + what);
    if (what == "info" ? o.operands.size() > 2 : o.operands.size() > 1)
        return Usage("bridge " + what + (what == "info" ? " takes one ID or LOCATION" : " takes no operand"));

    std::string error;
    const platform::Module module = platform::Module::Load(kBridgeModuleName, &error);
    auto* verb = module.Function<MurmexBridgeVerbFunction>(kBridgeVerbSymbol);
    if (!verb) {
        std::cerr << "murmex: " << kBridgeModuleName << " cannot be loaded: "
                  << (module ? "it has no " + std::string(kBridgeVerbSymbol) : error) << "\n";
        return kFailed;
    }
    // The device manager's threads stay with the process.
    module.StayLoaded();
    return verb(what.c_str(), o.operands.size() > 1 ? o.operands[1].c_str() : nullptr, o.json ? 1 : 0,
                o.forSeconds.value_or(0));
}

}  // namespace murmex::cli
