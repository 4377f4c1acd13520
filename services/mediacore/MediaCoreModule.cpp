// The media core server module: media data, video frames, frame transforms, video formats
// and audio samples. Objects are free-threaded.
#include "platform/com/Module.h"
#include "services/mediacore/FrameTransform.h"
#include "services/mediacore/MediaData.h"
#include "services/mediacore/VideoFrame.h"

namespace {

using namespace mediacore;

// Each row ties a class id to the function that creates its object, with its display name and its
// versioned and plain ProgIDs. "Both" lets objects be created in either kind of COM apartment,
// which relies on the classes doing their own locking. The video format's ProgIDs have a different
// prefix from the others.
const com::ClassEntry kClasses[] = {
    {&CLSID_CKivMediaData, &com::Object<CKivMediaData>::CreateInstance, "KivMediaData Class",
     "KivMediaCore3.KivMediaData.1", "KivMediaCore3.KivMediaData", "Both", false},
    {&CLSID_CKivUncompressedVideoFrame, &com::Object<CKivUncompressedVideoFrame>::CreateInstance,
     "KivUncompressedVideoFrame Class", "KivMediaCore3.KivUncompressedVideoFrame.1",
     "KivMediaCore3.KivUncompressedVideoFrame", "Both", false},
    {&CLSID_CKivVideoFrameTransform, &com::Object<CKivVideoFrameTransform>::CreateInstance,
     "KivVideoFrameTransform Class", "KivMediaCore3.KivVideoFrameTransform.1",
     "KivMediaCore3.KivVideoFrameTransform", "Both", false},
    {&CLSID_CKivVideoFormat, &com::Object<CKivVideoFormat>::CreateInstance, "KivVideoFormat Class",
     "KivMediaFormatSettings3.KivVideoFormat.1", "KivMediaFormatSettings3.KivVideoFormat", "Both",
     false},
    {&CLSID_CKivAudioData, &com::Object<CKivAudioData>::CreateInstance, "KivAudioData Class",
     "KivMediaCore3.KivAudioData.1", "KivMediaCore3.KivAudioData", "Both", false},
};

// TransformFrame does not look up this table for its result; it creates the frame class directly.
com::ServerModule g_module({.classes = kClasses});

} // namespace

FOLIOPORT_COM_SERVER_EXPORTS(g_module)
