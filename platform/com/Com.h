// The COM runtime in one include.
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/FailedCall.h"
#include "platform/com/Guid.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Module.h"
#include "platform/com/Object.h"
#include "platform/com/Registration.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TypeLib.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
