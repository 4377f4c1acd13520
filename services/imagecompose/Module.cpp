// The compose-effect catalogue server module.
#include "platform/com/Module.h"
#include "services/imagecompose/ImageCompose.h"

namespace {

using imagecompose::CImageCompose;

// Ties the class id and both program ids to the creating function; "Both" is the COM threading
// model that suits either apartment kind.
const com::ClassEntry kClasses[] = {
    {&CLSID_ImageCompose3, &com::Object<CImageCompose>::CreateInstance, "ImageCompose Class",
     kImageComposeVersionedProgId, kImageComposeProgId, "Both", false},
};

com::ServerModule g_module({.classes = kClasses});

} // namespace

FOLIOPORT_COM_SERVER_EXPORTS(g_module)
