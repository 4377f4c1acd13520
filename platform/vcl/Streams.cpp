/*
 * Moves bytes between memory, open descriptors and named files through one set of stream calls.
 * The shared helpers ask the virtual Read, Write and Seek for the work, and the buffer calls turn
 * a short transfer into an exception. Memory streams keep a growing byte vector and a position,
 * while handle streams leave the position to the kernel. Loading and saving a memory stream opens
 * a temporary file stream and passes the bytes across.
 */
#include "platform/vcl/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text/Text.h"

// A short read throws after the stream has already moved past the bytes it did get, so callers
// that want to retry must seek back themselves.
void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}
void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}
// Works on any seekable stream by going to the end and back; the saved position is restored before
// returning.
int64_t TStream::Size() {
    int64_t pos = Seek(0, soCurrent);
    int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}
int64_t TStream::CopyFrom(TStream* source, int64_t count) {
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    // Chunks keep memory use fixed: 150000 bytes go as 65536, 65536 and 18928. An empty source or
    // a negative count skips the loop and gives 0.
    int64_t done = 0;
    std::vector<uint8_t> buf(64 * 1024);
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        source->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    // The position may lie beyond the end, since Seek refuses only negative results, so this test
    // also keeps the subtraction below positive.
    if (count <= 0 || pos_ >= Size())
        return 0;
    int64_t n = std::min(count, Size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}
int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size();
    int64_t p = base + offset;
    if (p < 0)
        throw EStreamError("Invalid stream position");
    pos_ = p;
    return pos_;
}
void TCustomMemoryStream::SaveToStream(TStream* s) {
    s->WriteBuffer(data_.data(), Size());
}
void TCustomMemoryStream::SaveToFile(const std::string& path) {
    TFileStream fs(path, fmCreate);
    SaveToStream(&fs);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    // Writing inside the data overwrites it, and only the part past the end grows the vector. With
    // 4 bytes held and the position at 10, writing 2 bytes makes the size 12 and leaves bytes 4 to
    // 9 zero.
    if (pos_ + count > Size())
        data_.resize(static_cast<size_t>(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}
void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    pos_ = std::min(pos_, Size());
}
void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}
// Takes the whole source whatever its position was, replacing the old contents. The source ends up
// at its end, this stream at its start.
void TMemoryStream::LoadFromStream(TStream* s) {
    s->SetPosition(0);
    int64_t n = s->Size();
    SetSize(n);
    if (n)
        s->ReadBuffer(data_.data(), n);
    pos_ = 0;
}
void TMemoryStream::LoadFromFile(const std::string& path) {
    TFileStream fs(path, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&fs);
}

// The position stays at 0, so reads begin with the given text and writes overwrite it.
TStringStream::TStringStream(const std::string& s) {
    data_.assign(s.begin(), s.end());
}
std::string TStringStream::ReadString(int64_t count) {
    // With the position past the end the difference is negative, and the outer max turns that into
    // an empty string.
    std::string r(static_cast<size_t>(std::max<int64_t>(0, std::min(count, Size() - pos_))), '\0');
    Read(r.data(), static_cast<int64_t>(r.size()));
    return r;
}

// Loops because read may deliver less than asked. End of file and a real error both stop it, so
// the caller sees only a short count.
int64_t THandleStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n =
            ::read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        // A signal that interrupts the call moves no bytes, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}
int64_t THandleStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done,
                            static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}
int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, offset, whence);
    if (r < 0)
        throw EStreamError("Invalid stream position");
    return r;
}
void THandleStream::SetSize(int64_t size) {
    if (::ftruncate(fd_, size) != 0)
        throw EStreamError("Stream size error");
    // ftruncate does not move the file offset; without this, a later write would leave a gap after
    // the new end.
    if (Position() > size)
        Seek(size, soBeginning);
}

TFileStream::TFileStream(const std::string& fileName, WORD mode) : THandleStream(-1) {
    fileName_ = text::ToPosixPath(fileName);
    // Only the high byte is compared, so low bits may be combined with fmCreate.
    if ((mode & 0xFF00) == fmCreate) {
        fd_ = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + fileName_ + "\". " +
                                std::strerror(errno));
        return;
    }
    int acc = (mode & 3) == fmOpenWrite       ? O_WRONLY
              : (mode & 3) == fmOpenReadWrite ? O_RDWR
                                              : O_RDONLY;
    fd_ = ::open(fileName_.c_str(), acc | O_CLOEXEC);
    struct stat st;
    // A read-only open succeeds on a directory, so it is turned into an ordinary open failure. The
    // descriptor is closed here because the destructor does not run when a constructor throws, and
    // errno is set last because close may change it.
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        errno = EISDIR;
    }
    if (fd_ < 0)
        throw EFOpenError("Cannot open file \"" + fileName_ + "\". " + std::strerror(errno));
}
TFileStream::~TFileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}
