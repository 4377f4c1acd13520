#pragma once

// The set-up every option frame of the main form shares. Header only: app/documents itself
// builds no frame; the frame folders that include this link the VCL and language layers.

#include "platform/lang/SiLang.h"
#include "platform/vcl/Forms.h"

namespace AppFrames {

// A child control of `owner`, named and placed.
template <class C> C* Make(TFrame* owner, const char* name, int l, int t, int w, int h) {
    auto* c = new C(owner);
    c->SetName(name);
    c->SetParent(owner);
    c->SetBounds(l, t, w, h);
    return c;
}

// Names and sizes the frame and gives it its language component, whose texts are kept in
// `section` and follow the program's language.
inline TsiLang* SetUpFrame(TFrame* frame, const char* name, const char* section, int width,
                           int height) {
    frame->SetName(name);
    frame->SetBounds(0, 0, width, height);
    auto* lang = new TsiLang(frame);
    lang->SetName("siLang");
    lang->SetSection(section);
    lang->SetLangDispatcher(TsiLangDispatcher::Global());
    return lang;
}

} // namespace AppFrames
