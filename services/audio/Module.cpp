// The audio server module: the file reader and the player.
#include "platform/com/Module.h"
#include "services/audio/AudioFile.h"
#include "services/audio/AudioPlayer.h"

namespace {

// "Both" lets COM create these objects directly in the caller's apartment, whichever kind it is.
// The player's methods can then be called from several threads, which is why they lock its mutex.
const com::ClassEntry kClasses[] = {
    {&CLSID_AudioFile3, &com::Object<audio::CAudioFile>::CreateInstance, "AudioFile Class",
     "KivAudio3.AudioFile.1", kAudioFileProgId, "Both", false},
    {&CLSID_AudioDXPlayer3, &com::Object<audio::CAudioPlayer>::CreateInstance,
     "AudioDXPlayer Class", "KivAudio3.AudioDXPlayer.1", kAudioPlayerProgId, "Both", false},
};

com::ServerModule g_module({.classes = kClasses});

} // namespace

FOLIOPORT_COM_SERVER_EXPORTS(g_module)
