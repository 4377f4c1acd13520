/*
 * Builds, converts and reads uncompressed frames through COM objects, and computes disc size and
 * bitrate estimates. Reading goes through VideoDataToBGRAVideoData, which has a transform object
 * produce a bottom-up BGRA copy; byte arrays, bitmaps and colour fills are taken from that copy,
 * not from the source. Writing runs from bitmap to byte array to a new frame. Ordinary failures
 * return false, while guarded getters go through com::CheckCall first. ComPtr locals release their
 * objects on every exit, so a reference leaves a function only through QueryInterface, Detach or a
 * transform's own output.
 */
#include "components/MediaUtils.h"

#include "components/KivGraphics.h"
#include "platform/com/Activation.h"
#include "platform/com/FailedCall.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Mediautils {

namespace {

using com::ComPtr;

// A guarded getter: a failure is reported; Stop raises, Continue gives up quietly.
bool Guard(HRESULT hr, const char* call) {
    if (SUCCEEDED(hr))
        return true;
    com::CheckCall(hr, call);
    return false;
}

// Returns a null pointer when creation fails, so callers test the pointer and never see the
// HRESULT.
template <typename I> ComPtr<I> Create(REFCLSID clsid) {
    ComPtr<I> out;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IidOf<I>(),
                                reinterpret_cast<void**>(&out))))
        out.Reset();
    return out;
}

} // namespace

// Makes a BGRA frame and copies the pixels into it. A null pixels pointer is allowed and yields a
// frame whose buffer is not filled here.
bool ByteArrayToVideoData(const unsigned char* pixels, long width, long height, IUnknown** frame,
                          bool topBitColourSpace) {
    if (!frame)
        return false;
    // A negative count marks a size that cannot be used, and is refused before any object is
    // created.
    const int64_t bytes = KIVUTILS::PixelBytes(width, height);
    if (bytes < 0)
        return false;
    ComPtr<IKivUncompressedVideoFrame> f =
        Create<IKivUncompressedVideoFrame>(CLSID_CKivUncompressedVideoFrame);
    if (!f)
        return false;
    const LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
    // Size, layout and stride are described before the buffer is allocated. The picture's own
    // dimensions serve as its aspect ratio, and rows are packed: a width of 640 gives a stride of
    // 2560.
    if (FAILED(f->set_Width(w)) || FAILED(f->set_Height(h)) || FAILED(f->set_AspectRatioX(w)) ||
        FAILED(f->set_AspectRatioY(h)) ||
        FAILED(f->set_ColorSpace(topBitColourSpace ? kBgraBottomUp : kBgra)) ||
        FAILED(f->set_Interlaced(VARIANT_FALSE)) || FAILED(f->set_Stride(0, w * 4)) ||
        FAILED(f->AllocateBuffer(static_cast<LONG>(bytes))))
        return false;
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (!Guard(f->get_Buffer(&buffer), "IKivUncompressedVideoFrame::get_Buffer") ||
        !Guard(f->get_BufferSize(&size), "IKivUncompressedVideoFrame::get_BufferSize"))
        return false;
    // The copy below writes exactly bytes bytes, so a buffer of another size is refused. Plane 0
    // is pointed at the start of the buffer because FillMediaDataByColor reaches the pixels
    // through the plane and insists that the two agree.
    if (!buffer || size != bytes || FAILED(f->set_Plane(0, buffer)))
        return false;
    if (pixels)
        std::memcpy(buffer, pixels, static_cast<size_t>(bytes));
    // QueryInterface adds the reference the caller will own; f drops its own on return.
    return SUCCEEDED(f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(frame)));
}

// Describes the wanted output in a format object, then has the frame transform produce it from
// source.
bool TransformVideoData(long width, long height, long aspectX, long aspectY, long colourSpace,
                        IKivVideoFrameTransform* transform, IUnknown* source, IUnknown** result) {
    if (!transform || !source || !result)
        return false;
    ComPtr<IKivVideoFormat> format = Create<IKivVideoFormat>(CLSID_CKivVideoFormat);
    if (!format)
        return false;
    // Defaults come first, otherwise they would overwrite the values set below.
    format->SetDefaults();
    format->set_Width(static_cast<LONG>(width));
    format->set_Height(static_cast<LONG>(height));
    format->set_AspectRatioX(static_cast<LONG>(aspectX));
    format->set_AspectRatioY(static_cast<LONG>(aspectY));
    format->set_ColorSpace(static_cast<LONG>(colourSpace));
    if (FAILED(transform->SetVideoFormat(format)))
        return false;
    format.Reset();
    // A success code with a null result still counts as failure, so callers may use *result after
    // true.
    return SUCCEEDED(transform->TransformFrame(source, result)) && *result;
}

bool TransformVideoData(long width, long height, IImageTransform3* transform, IUnknown* source,
                        IUnknown** result) {
    if (!transform || !source || !result)
        return false;
    *result = nullptr;
    // A size beyond LONG must not wrap round into one that looks valid.
    if (width < INT32_MIN || width > INT32_MAX || height < INT32_MIN || height > INT32_MAX)
        return false;
    // result serves as the output slot for this call too. It is emptied even when the call fails,
    // because Render writes to the same slot and would otherwise overwrite a reference still held.
    const HRESULT set = transform->SetSource(source, result);
    if (*result) {
        (*result)->Release();
        *result = nullptr;
    }
    // A refused source would leave the transform rendering the one it held before.
    if (FAILED(set))
        return false;
    return SUCCEEDED(transform->Render(static_cast<LONG>(width), static_cast<LONG>(height), 0,
                                       IMGXF_KEEP_ASPECT | IMGXF_SMOOTH, result)) &&
           *result;
}

// Asks for the source's own size and aspect ratio, so the transform changes the pixel layout and
// not the dimensions. On entry *bgra is cleared, so an early failure leaves null there.
bool VideoDataToBGRAVideoData(IUnknown* frame, IUnknown** bgra) {
    if (!bgra)
        return false;
    *bgra = nullptr;
    if (!frame)
        return false;
    ComPtr<IKivUncompressedVideoFrame> f;
    if (FAILED(frame->QueryInterface(IID_PPV_ARGS(&f))))
        return false;
    ComPtr<IKivVideoFrameTransform> transform =
        Create<IKivVideoFrameTransform>(CLSID_CKivVideoFrameTransform);
    if (!transform)
        return false;
    // Read from the typed interface, while the transform below receives the original IUnknown.
    LONG ax = 0, ay = 0, w = 0, h = 0;
    if (!Guard(f->get_AspectRatioY(&ay), "IKivUncompressedVideoFrame::get_AspectRatioY") ||
        !Guard(f->get_AspectRatioX(&ax), "IKivUncompressedVideoFrame::get_AspectRatioX") ||
        !Guard(f->get_Height(&h), "IKivUncompressedVideoFrame::get_Height") ||
        !Guard(f->get_Width(&w), "IKivUncompressedVideoFrame::get_Width"))
        return false;
    return TransformVideoData(w, h, ax, ay, kBgraBottomUp, transform, frame, bgra) &&
           *bgra != nullptr;
}

// Exposes the pixels of a BGRA copy without copying them again. The output arguments are written
// only after the last check, so a failed call leaves the caller's variables as they were.
bool VideoDataToByteArray(IUnknown* frame, IUnknown** keep, unsigned char** pixels, long& width,
                          long& height) {
    if (!keep || !pixels)
        return false;
    ComPtr<IUnknown> copy;
    if (!VideoDataToBGRAVideoData(frame, &copy))
        return false;
    ComPtr<IKivUncompressedVideoFrame> f;
    if (FAILED(copy->QueryInterface(IID_PPV_ARGS(&f))))
        return false;
    LONG w = 0, h = 0, cs = 0, stride = 0, size = 0;
    BYTE* buffer = nullptr;
    if (!Guard(f->get_Width(&w), "IKivUncompressedVideoFrame::get_Width") ||
        !Guard(f->get_Height(&h), "IKivUncompressedVideoFrame::get_Height") ||
        !Guard(f->get_ColorSpace(&cs), "IKivUncompressedVideoFrame::get_ColorSpace") ||
        !Guard(f->get_Stride(0, &stride), "IKivUncompressedVideoFrame::get_Stride") ||
        !Guard(f->get_BufferSize(&size), "IKivUncompressedVideoFrame::get_BufferSize") ||
        !Guard(f->get_Buffer(&buffer), "IKivUncompressedVideoFrame::get_Buffer"))
        return false;
    // Callers treat the pixels as one packed block. Padded rows, a negative stride or a buffer of
    // another size would break that, so the stride must be exactly four bytes per pixel. The
    // layout is compared under its mask, so flag bits outside it do not matter.
    const int64_t bytes = KIVUTILS::PixelBytes(w, h);
    if ((cs & KIV_CS_LAYOUT_MASK) != KIV_CS_BGRA32 || bytes < 0 ||
        static_cast<int64_t>(stride) != static_cast<int64_t>(w) * 4 || size != bytes || !buffer)
        return false;
    *pixels = buffer;
    width = w;
    height = h;
    *keep = copy.Detach();
    return true;
}

bool VideoDataToBitmap(IUnknown* frame, TBitmap** bitmap) {
    if (!bitmap)
        return false;
    // Holds the frame that pixels points into, and so has to stay alive until the bitmap has been
    // made.
    ComPtr<IUnknown> keep;
    unsigned char* pixels = nullptr;
    long width = 0, height = 0;
    if (!VideoDataToByteArray(frame, &keep, &pixels, width, height))
        return false;
    TBitmap* made = KIVUTILS::ByteArrayToBitmap(pixels, width, height);
    if (!made)
        return false;
    *bitmap = made;
    return true;
}

// Copies the bitmap into a new frame; an empty bitmap is refused.
bool BitmapToVideoData(TBitmap* bitmap, IUnknown** frame, bool topBitColourSpace, bool keepAlpha) {
    if (!bitmap || !frame || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return false;
    // The array belongs to this function and is freed with delete[] on every path.
    std::unique_ptr<unsigned char[]> pixels(KIVUTILS::BitmapToByteArray(bitmap));
    if (!pixels)
        return false;
    const long width = bitmap->Width(), height = bitmap->Height();
    // Alpha is the fourth byte of each pixel, at offsets 3, 7, 11 and so on; 255 makes the picture
    // fully opaque.
    if (!keepAlpha) {
        const int64_t bytes = KIVUTILS::PixelBytes(width, height);
        for (int64_t i = 3; i < bytes; i += 4)
            pixels[i] = 255;
    }
    return ByteArrayToVideoData(pixels.get(), width, height, frame, topBitColourSpace);
}

// Allocates a bottom-up BGRA frame with an aspect ratio chosen by the caller, leaving strides and
// buffer size to the frame object.
bool CreateVideoData(long width, long height, long aspectX, long aspectY, IUnknown** frame) {
    if (!frame)
        return false;
    ComPtr<IKivUncompressedVideoFrame> f =
        Create<IKivUncompressedVideoFrame>(CLSID_CKivUncompressedVideoFrame);
    if (!f)
        return false;
    // The size and colour space have to be known before default strides and an implied buffer size
    // can be worked out from them.
    if (FAILED(f->set_Width(static_cast<LONG>(width))) ||
        FAILED(f->set_Height(static_cast<LONG>(height))) ||
        FAILED(f->set_AspectRatioX(static_cast<LONG>(aspectX))) ||
        FAILED(f->set_AspectRatioY(static_cast<LONG>(aspectY))) ||
        FAILED(f->set_ColorSpace(kBgraBottomUp)) || FAILED(f->SetDefaultStrides()) ||
        FAILED(f->AllocateBuffer(KIV_IMPLIED_SIZE)))
        return false;
    return SUCCEEDED(f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(frame)));
}

// Paints a BGRA copy of frame in one colour and hands out the copy; the source supplies only size
// and aspect ratio and is not written to.
bool FillMediaDataByColor(long colour, IUnknown* frame, IUnknown** result) {
    if (!result)
        return false;
    ComPtr<IUnknown> copy;
    if (!VideoDataToBGRAVideoData(frame, &copy))
        return false;
    ComPtr<IKivUncompressedVideoFrame> f;
    if (FAILED(copy->QueryInterface(IID_PPV_ARGS(&f))))
        return false;
    LONG w = 0, h = 0, size = 0;
    BYTE* plane = nullptr;
    BYTE* buffer = nullptr;
    if (!Guard(f->get_Width(&w), "IKivUncompressedVideoFrame::get_Width") ||
        !Guard(f->get_Height(&h), "IKivUncompressedVideoFrame::get_Height") ||
        !Guard(f->get_Plane(0, &plane), "IKivUncompressedVideoFrame::get_Plane") ||
        !Guard(f->get_Buffer(&buffer), "IKivUncompressedVideoFrame::get_Buffer") ||
        !Guard(f->get_BufferSize(&size), "IKivUncompressedVideoFrame::get_BufferSize"))
        return false;
    const int64_t bytes = KIVUTILS::PixelBytes(w, h);
    // The fill stays inside the copy's own buffer.
    if (bytes < 0 || !plane || plane != buffer || bytes > size)
        return false;
    // Reorders the colour into blue, green, red, alpha: 0x80FF0010 becomes the bytes FF 00 10 80.
    const auto c = static_cast<uint32_t>(colour);
    const BYTE px[4] = {static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c),
                        static_cast<BYTE>(c >> 24)};
    for (int64_t i = 0; i < bytes; i += 4)
        std::memcpy(plane + i, px, 4);
    *result = copy.Detach();
    return true;
}

// Builds a sample whose buffer starts with an 18-byte wave format header, followed by zeroed
// sample data.
bool CreateAudioData(long samplesPerSecond, long bitsPerSample, long channels, double durationMs,
                     IUnknown** sample) {
    if (!sample || samplesPerSecond <= 0 || bitsPerSample <= 0 || channels <= 0 ||
        bitsPerSample > 0xFFFF || channels > 0xFFFF)
        return false;
    const double countD = static_cast<double>(samplesPerSecond) * durationMs * 0.001;
    const int64_t blockAlign = static_cast<int64_t>(channels) * bitsPerSample / 8;
    // Written as a negated test so that NaN is refused as well as negative counts. The upper
    // bounds keep the cast below defined and let the block size fit its 16-bit header field.
    if (!(countD >= 0) || countD > INT32_MAX || blockAlign > 0xFFFF)
        return false;
    const auto count = static_cast<int64_t>(countD);
    // One second of 48000 Hz, 16-bit stereo has a block of 4 bytes, so the total is 18 + 48000 * 4
    // = 192018. The sum is 64-bit, so it can be checked before it is narrowed to LONG.
    const int64_t total = 18 + count * blockAlign;
    if (total > INT32_MAX)
        return false;
    ComPtr<IKivAudioData> audio = Create<IKivAudioData>(CLSID_CKivAudioData);
    if (!audio || FAILED(audio->AllocateBuffer(static_cast<LONG>(total))))
        return false;
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (FAILED(audio->get_Buffer(&buffer)) || FAILED(audio->get_DataSize(&size)) || !buffer ||
        size != total)
        return false;
    // Header fields are written byte by byte, low byte first, which avoids any dependence on
    // struct padding or alignment.
    auto put16 = [&](int at, uint32_t v) {
        buffer[at] = static_cast<BYTE>(v), buffer[at + 1] = static_cast<BYTE>(v >> 8);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    put16(0, 1); // PCM
    put16(2, static_cast<uint32_t>(channels));
    put32(4, static_cast<uint32_t>(samplesPerSecond));
    // Bytes per second, then the bytes in one sample across all channels.
    put32(8, static_cast<uint32_t>(samplesPerSecond * blockAlign));
    put16(12, static_cast<uint32_t>(blockAlign));
    put16(14, static_cast<uint32_t>(bitsPerSample));
    // No extra format bytes follow, so the samples start right at offset 18.
    put16(16, 0);
    std::memset(buffer + 18, 0, static_cast<size_t>(total - 18));
    // Stores the requested duration, not the one implied by the truncated sample count.
    audio->set_Duration(durationMs);
    return SUCCEEDED(audio->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(sample)));
}

bool SetTimeData(IUnknown* sample, double timeStamp, double duration) {
    if (!sample)
        return false;
    ComPtr<IKivMediaData> data;
    if (FAILED(sample->QueryInterface(IID_PPV_ARGS(&data))))
        return false;
    data->set_TimeStamp(timeStamp);
    // A negative duration leaves the one already in the sample.
    if (duration >= 0)
        data->set_Duration(duration);
    return true;
}

// With a + b = 8000, c = 15 and d = 1000 the result is about 1017.89 + 2048 = 3065.89.
double EstimateDVDSize(long a, long b, double c, double d) {
    return d * 0.001 * ((a + b) * 1.0178926441351888 * 0.125 + c * 2048 / 15);
}

// Solves EstimateDVDSize for one of its two rates: a is the size, b and c are that function's c
// and d, and d is the other rate. The factor 0.982421875 is the reciprocal of 1.0178926441351888,
// so a change to one needs the matching change to the other. c must not be zero.
long EstimateDVDVideoBitrate(double a, double b, double c, long d) {
    return static_cast<long>((1000 / c * a - b * 2048 / 15) * 8 * 0.982421875 - d);
}

namespace {
// Whole-number arithmetic, with 20 counted as 24. For c = 20, d = 2 and e = 48000 it gives
// 69120000 / 48000 = 1440.
long long AudioUnits(long c, long d, long e) {
    const long long cc = c == 20 ? 24 : c;
    return (cc * d * e * 240 / 8) / 48000;
}
} // namespace

double EstimateBluRaySize(long a, double b, long c, long d, long e, double f) {
    const long long q = AudioUnits(c, d, e);
    // Integer division makes this a count of whole units: for q = 1440, 1460 / 184 is 7, plus 1 is
    // 8, and 8 * 192 * 200 = 307200. The video line uses the same formula in floating point and so
    // keeps fractions.
    const double audio = static_cast<double>(((q + 20) / 184 + 1) * 192 * 200);
    const double video = ((a / b * 0.125 + 20) / 184 + 1) * 192 * b;
    return (video + audio + (audio + video) * 2 * 0.001) * f * 0.001;
}

// Solves EstimateBluRaySize for its a: here a is the size, b is that function's f, c is its b, and
// d, e and f are its c, d and e. The audio term must stay identical in both. 0.998003992015968
// undoes the factor 1.002 that the size formula applies to audio and video together.
long EstimateBluRayVideoBitrate(double a, double b, double c, long d, long e, long f) {
    const long long q = AudioUnits(d, e, f);
    const double audio = static_cast<double>(((q + 20) / 184 + 1) * 192 * 200);
    return static_cast<long>(
        (c * (((a * 1000 / b - audio * 1.002) * 0.998003992015968 / 192 / c - 1) * 184 - 20)) * 8);
}

} // namespace Mediautils
