#pragma once

// The set-up every option frame of the main form shares. Header only: app/documents itself
// builds no frame; the frame folders that include this link the VCL and language layers.

#include "platform/lang/SiLang.h"
#include "platform/vcl/Forms.h"

namespace AppFrames {

// Names and sizes the frame and gives it its language component, whose texts are kept in
// `section` and follow the program's language.
inline TsiLang* SetUpFrame(TFrame* frame, const char* name, const char* section, int width,
                           int height) {
    frame->SetName(name);
    frame->SetBounds(0, 0, width, height);
    // The skinned panel the frame sits on shows through, so its labels stand on the skin's
    // colours and not on the desktop's.
    frame->SetColor(clNone);
    return CreateFormLang(frame, section, "siLang");
}

} // namespace AppFrames
