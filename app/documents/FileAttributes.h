// File times of an attribute record as local dates.
#pragma once

#include "platform/vcl/SysUtils.h"
#include "platform/win/FileAttributes.h"

namespace docs {

// A file time (UTC) as a local date-time value, to the millisecond.
TDateTime FileTimeToLocalDateTime(const FILETIME& time);

} // namespace docs
