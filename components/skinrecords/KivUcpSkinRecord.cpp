// Built in when the item-view library is part of the build: its record joins ours, so that a
// skin read knows all of the program's keywords once this library is loaded.
#include "itemview/UcpSkinData.h"

namespace {
[[maybe_unused]] const bool registered = (RegisterUcpSkinData(), true);
} // namespace
