// Media samples of the media core: the byte buffer shared by every sample kind, the plain
// media-data object and the audio sample.
#pragma once

#include "platform/com/Object.h"
#include "services/mediacore/LockedField.h"
#include "services/mediacore/MediaCore.h"

#include <memory>
#include <mutex>

namespace mediacore {

// Buffer, data size, time stamp and duration, for any interface derived from IKivMediaData.
// Calls are serialised: objects are handed between threads.
template <typename Interface> class MediaDataImpl : public Interface {
public:
    HRESULT STDMETHODCALLTYPE AllocateBuffer(LONG size) override {
        std::lock_guard lock(mutex_);
        return Allocate(size);
    }
    HRESULT STDMETHODCALLTYPE get_Buffer(BYTE** buffer) override {
        if (!buffer)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        *buffer = buffer_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BufferSize(LONG* size) override {
        return ReadLocked(mutex_, bufferSize_, size);
    }
    HRESULT STDMETHODCALLTYPE get_DataSize(LONG* size) override {
        return ReadLocked(mutex_, dataSize_, size);
    }
    HRESULT STDMETHODCALLTYPE set_DataSize(LONG size) override {
        std::lock_guard lock(mutex_);
        if (size < 0 || size > bufferSize_)
            return E_INVALIDARG;
        dataSize_ = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TimeStamp(double* ms) override {
        return ReadLocked(mutex_, timeStamp_, ms);
    }
    HRESULT STDMETHODCALLTYPE set_TimeStamp(double ms) override {
        return WriteLocked(mutex_, timeStamp_, ms);
    }
    HRESULT STDMETHODCALLTYPE get_Duration(double* ms) override {
        return ReadLocked(mutex_, duration_, ms);
    }
    HRESULT STDMETHODCALLTYPE set_Duration(double ms) override {
        return WriteLocked(mutex_, duration_, ms);
    }

protected:
    // Caller holds the lock.
    HRESULT Allocate(LONG size) {
        if (size < 0)
            return E_INVALIDARG;
        std::unique_ptr<BYTE[]> fresh(new (std::nothrow) BYTE[size > 0 ? size : 1]());
        if (!fresh)
            return E_OUTOFMEMORY;
        buffer_ = std::move(fresh);
        bufferSize_ = size;
        dataSize_ = size;
        return S_OK;
    }

    std::recursive_mutex mutex_;
    std::unique_ptr<BYTE[]> buffer_;
    LONG bufferSize_ = 0;
    LONG dataSize_ = 0;
    double timeStamp_ = 0;
    double duration_ = 0;
};

class CKivMediaData : public com::ObjectRoot, public MediaDataImpl<IKivMediaData> {
public:
    BEGIN_COM_MAP(CKivMediaData)
    COM_INTERFACE_ENTRY(IKivMediaData)
    END_COM_MAP()
};

// The 18-byte wave format record at the start of an audio sample's buffer.
inline constexpr LONG kWaveFormatSize = 18;

class CKivAudioData : public com::ObjectRoot, public MediaDataImpl<IKivAudioData> {
public:
    BEGIN_COM_MAP(CKivAudioData)
    COM_INTERFACE_ENTRY(IKivAudioData)
    COM_INTERFACE_ENTRY2(IKivMediaData, IKivAudioData)
    END_COM_MAP()

    // Samples after the record: data bytes over the record's block align.
    HRESULT STDMETHODCALLTYPE get_SampleCount(LONG* samples) override;
};

} // namespace mediacore
