// The image transform server module. Its frames come from the registered media core.
#include "platform/com/Module.h"
#include "services/imagetransform/ImageTransform.h"
#include "services/imagetransform/ScriptTransforms.h"

namespace {

using imagetransform::CImageTransform;

// Both classes register as "Both", so COM may create them in either kind of apartment and calls
// can arrive on several threads; this is why they guard their state with a mutex.
const com::ClassEntry kClasses[] = {
    {&CLSID_ImageTransform3, &com::Object<CImageTransform>::CreateInstance, "ImageTransform Class",
     kImageTransformVersionedProgId, kImageTransformProgId, "Both", false},
    {&CLSID_ImageTransforms, &com::Object<imagetransform::CImageTransforms>::CreateInstance,
     "ImageTransforms Class", kImageTransformsVersionedProgId, kImageTransformsProgId, "Both",
     false},
};

// Defined after kClasses in the same file, so the table is ready when this is initialised.
com::ServerModule g_module({.classes = kClasses});

} // namespace

FOLIOPORT_COM_SERVER_EXPORTS(g_module)
