// Skin text through the control-list reader with every program record registered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "components/skinrecords/KivSkinControls.h"
#include "platform/skin/SkinData.h"
#include "platform/vcl/SysUtils.h"

// Reads arbitrary bytes as a control list, then writes back whatever records came of it, so both
// directions run. EConvertError is an accepted outcome for malformed values; another exception
// would escape and end the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemIniFile ini("");
    TStringList lines;
    lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
    ini.SetStrings(&lines);
    TspSkinData sd(nullptr);
    try {
        sd.ReadCtrls(&ini);
        TMemIniFile out("");
        sd.WriteCtrls(&out);
    } catch (const EConvertError&) {
    }
    return 0;
}
