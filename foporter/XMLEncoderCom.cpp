// The parts of the encoder and decoder that meet the media-data objects.
#include "foporter/XMLDecoder.h"
#include "foporter/XMLEncoder.h"
#include "platform/com/Activation.h"
#include "services/mediacore/MediaCore.h"

#include <cstring>

IUnknown* CXMLEncoder::GetWrappedKey() const {
    std::vector<uint8_t> wrapped;
    if (!WrapSessionKey(wrapped) || wrapped.empty()) {
        return nullptr;
    }
    com::ComPtr<IKivMediaData> media;
    if (FAILED(com::CreateInstance(CLSID_CKivMediaData, media))) {
        return nullptr;
    }
    BYTE* buffer = nullptr;
    // The buffer gets exactly the wrapped size, the length the memcpy below relies on, and must be
    // allocated before its address is asked for.
    if (FAILED(media->AllocateBuffer(static_cast<LONG>(wrapped.size()))) ||
        FAILED(media->get_Buffer(&buffer)) || !buffer) {
        return nullptr;
    }
    std::memcpy(buffer, wrapped.data(), wrapped.size());
    IUnknown* out = nullptr;
    // QueryInterface adds the reference the caller will own; media gives up its own on return, and
    // the object lives on through this one.
    if (FAILED(media->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&out)))) {
        return nullptr;
    }
    return out;
}

bool CXMLDecoder::SetWrappedKey(IUnknown* mediaData) {
    // Cleared here too, because the early returns below don't reach the overload that clears it.
    m_sessionKey.clear();
    if (!mediaData) {
        return false;
    }
    com::ComPtr<IKivMediaData> media;
    if (FAILED(mediaData->QueryInterface(IID_IKivMediaData, reinterpret_cast<void**>(&media)))) {
        return false;
    }
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (FAILED(media->get_Buffer(&buffer)) || FAILED(media->get_DataSize(&size)) || !buffer ||
        size <= 0) {
        return false;
    }
    // The size is above zero here, so the cast to an unsigned type keeps its value.
    return SetWrappedKey(buffer, static_cast<size_t>(size));
}
