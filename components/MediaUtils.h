// Moves pictures between bitmaps and the media core's uncompressed video frames, converts
// any frame to 32-bit BGRA, and creates blank frames and silent audio samples. Frames and
// samples are passed as IUnknown*; functions that hand one out write it with one reference
// that the caller releases. The getters a conversion reads are guarded: a failure goes
// through the failed-call report (platform/com/FailedCall.h) and, when that answers Stop,
// the operation is abandoned with com::ComError.
#pragma once

#include "platform/vcl/graphics/Graphics.h"
#include "services/interfaces/ImageTransform.h"
#include "services/mediacore/MediaCore.h"

namespace Mediautils {

// Colour spaces of the BGRA frames made here.
inline constexpr LONG kBgra = KIV_CS_BGRA32;
inline constexpr LONG kBgraBottomUp = KIV_CS_BGRA32 | KIV_CS_BOTTOMUP;

bool VideoDataToBitmap(IUnknown* frame, TBitmap** bitmap);
bool BitmapToVideoData(TBitmap* bitmap, IUnknown** frame, bool topBitColourSpace, bool keepAlpha);
bool ByteArrayToVideoData(const unsigned char* pixels, long width, long height, IUnknown** frame,
                          bool topBitColourSpace);
bool VideoDataToBGRAVideoData(IUnknown* frame, IUnknown** bgra);
bool TransformVideoData(long width, long height, long aspectX, long aspectY, long colourSpace,
                        IKivVideoFrameTransform* transform, IUnknown* source, IUnknown** result);
// Hands `source` to the image transform (whatever it hands back is released), then has it
// render width x height with background 0 and flags 257 (keep aspect ratio, smooth). False
// when the transform refuses the source or the render fails.
bool TransformVideoData(long width, long height, IImageTransform3* transform, IUnknown* source,
                        IUnknown** result);
// `pixels` points into the BGRA copy handed out in *keep, which the caller releases after
// using them.
bool VideoDataToByteArray(IUnknown* frame, IUnknown** keep, unsigned char** pixels, long& width,
                          long& height);
bool CreateVideoData(long width, long height, long aspectX, long aspectY, IUnknown** frame);
// `colour` is 0xAABBGGRR (a TColor with an alpha byte on top).
bool FillMediaDataByColor(long colour, IUnknown* frame, IUnknown** result);
bool CreateAudioData(long samplesPerSecond, long bitsPerSample, long channels, double durationMs,
                     IUnknown** sample);
bool SetTimeData(IUnknown* sample, double timeStamp, double duration);

double EstimateDVDSize(long a, long b, double c, double d);
long EstimateDVDVideoBitrate(double a, double b, double c, long d);
double EstimateBluRaySize(long a, double b, long c, long d, long e, double f);
long EstimateBluRayVideoBitrate(double a, double b, double c, long d, long e, long f);

} // namespace Mediautils
