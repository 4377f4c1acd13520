// Byte streams: TStream, TMemoryStream, TFileStream, TStringStream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

// The WORD constants below carry the same numbers for callers that pass plain integers.
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
inline constexpr WORD soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2;

// The low two bits choose the access, the share values sit above them, and fmCreate fills the high
// byte, so the groups can be combined with a bitwise or.
inline constexpr WORD fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002,
                      fmShareCompat = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
                      fmShareDenyRead = 0x0030, fmShareDenyNone = 0x0040, fmCreate = 0xFF00;

// Derived classes supply Read, Write, Seek and SetSize; everything else here is built on those.
class TStream : public TObject {
public:
    // Answer the number of bytes moved (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // EReadError / EWriteError when fewer bytes move.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Asks through a zero-length seek, so on a handle this is a system call and throws if the
    // descriptor cannot seek.
    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t p) { Seek(p, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t size) = 0;
    // Copies `count` bytes from the source's position; 0 copies the whole source from its start.
    int64_t CopyFrom(TStream* source, int64_t count);
};

// Holds the reading half of a memory stream. Write and SetSize stay abstract, so it cannot be
// created by itself.
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    // The pointer lasts only until the vector reallocates, which a growing Write or SetSize can
    // cause.
    void* Memory() { return data_.data(); }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    void SaveToStream(TStream* s);
    void SaveToFile(const std::string& path);

protected:
    std::vector<uint8_t> data_;
    // Never negative, but may exceed the data size after a Seek.
    int64_t pos_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;
    void Clear();
    void LoadFromStream(TStream* s);
    void LoadFromFile(const std::string& path);
};

class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(const std::string& s = {});
    // Gives the whole contents, wherever the position is.
    std::string DataString() const { return std::string(data_.begin(), data_.end()); }
    std::string ReadString(int64_t count);
    void WriteString(const std::string& s) {
        WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
    }
};

// Borrows the descriptor: it has no destructor that closes it, so the creator must.
class THandleStream : public TStream {
public:
    explicit THandleStream(int fd) : fd_(fd) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    int Handle() const { return fd_; }

protected:
    int fd_ = -1;
};

// Owns its descriptor and closes it on destruction.
class TFileStream : public THandleStream {
public:
    // fmCreate makes or empties the file (EFCreateError); otherwise EFOpenError.
    TFileStream(const std::string& fileName, WORD mode);
    ~TFileStream() override;
    const std::string& FileName() const { return fileName_; }

private:
    // Holds the converted path that was opened, which can differ from the caller's spelling.
    std::string fileName_;
};
