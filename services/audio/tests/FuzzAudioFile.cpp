// Damaged sound files through the reader: open, describe, seek and read everything.
#include "platform/com/Bstr.h"
#include "services/audio/AudioFile.h"

#include <cstdio>
#include <unistd.h>

// The reader opens files by path, so the input bytes are first written to disk. The path is built
// once per process, and the process id in it keeps fuzzers running side by side off each other's
// file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_audio_file." + std::to_string(::getpid());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    com::ComPtr<audio::CAudioFile> f = com::MakeObject<audio::CAudioFile>();
    if (f->OpenFile(com::Bstr(path)) == S_OK) {
        IAudioInfo* info = nullptr;
        if (f->get_AudioInfo(&info) == S_OK) {
            VARIANT d;
            VariantInit(&d);
            info->get_Duration(&d);
            info->Release();
        }
        for (int i = 0; i < 64; ++i) {
            SAFEARRAY* block = nullptr;
            if (f->ReadFile(65536, &block) != S_OK)
                break;
            // Starts below zero so that a failed bound query ends the loop just as an empty block
            // does.
            LONG hi = -1;
            SafeArrayGetUBound(block, 1, &hi);
            SafeArrayDestroy(block);
            if (hi < 0)
                break;
        }
    }
    return 0;
}
