/*
 * Binds the card access library. Load drops any earlier binding and loads the module by name. It
 * fills all fourteen entry-point fields by name, leaving a field null when its name is not found.
 * It then checks that each required name resolves in the module. A missing required name frees the
 * module and clears every field again. Free clears the fields before it frees the module.
 */
#include "KvcardLibrary.h"

namespace murmex {

namespace {

template <class F>
void Bind(const platform::Module& module, F*& entry, const char* name) {
    entry = module.Function<F>(name);
}

}  // namespace

KvcardLibrary::Binding KvcardLibrary::Load() {
    // These nine are the nine fields above the MMC and command ones, so a Bound result can still
    // leave those last five null.
    return Load({"IOOpenPort", "IOClose", "IOGetLastError", "SSFDCReadMultiBlock", "SSFDCWriteMultiBlock",
                 "SSFDCEraseBlock", "DEVICESetClock", "DEVICESelectMode", "DEVICEReadGPIO"});
}

KvcardLibrary::Binding KvcardLibrary::Load(std::initializer_list<std::string_view> required) {
    // Loading over a live binding first releases the old module and clears its pointers.
    Free();
    module_ = platform::Module::Load("kvcard.dll");
    if (!module_) return Binding::NotLoaded;
    Bind(module_, IOOpenPort, "IOOpenPort");
    Bind(module_, IOClose, "IOClose");
    Bind(module_, IOGetLastError, "IOGetLastError");
    Bind(module_, SSFDCReadMultiBlock, "SSFDCReadMultiBlock");
    Bind(module_, SSFDCWriteMultiBlock, "SSFDCWriteMultiBlock");
    Bind(module_, SSFDCEraseBlock, "SSFDCEraseBlock");
    Bind(module_, DEVICESetClock, "DEVICESetClock");
    Bind(module_, DEVICESelectMode, "DEVICESelectMode");
    Bind(module_, DEVICEReadGPIO, "DEVICEReadGPIO");
    Bind(module_, MMCReadMultiBlock, "MMCReadMultiBlock");
    Bind(module_, MMCWriteMultiBlock, "MMCWriteMultiBlock");
    Bind(module_, MMCEraseBlock, "MMCEraseBlock");
    Bind(module_, SSFDCSendCommand, "SSFDCSendCommand");
    Bind(module_, SSFDCGetResponse, "SSFDCGetResponse");
    for (std::string_view name : required) {
        // The check asks the module directly, not the bound fields, so any symbol name may be
        // required.
        if (!module_.Symbol(name)) {
            Free();
            return Binding::FunctionMissing;
        }
    }
    return Binding::Bound;
}

void KvcardLibrary::Free() {
    static_cast<KvcardEntryPoints&>(*this) = KvcardEntryPoints{};
    module_.Free();
}

}  // namespace murmex
