// officefile_first_page PDF OUT.ppm: what the preview does for a document's first page, as a
// process of its own for bench_officefile_first_page. The office-file object is made through
// the registry ($FOLIOPORT_REGISTRY), parsed until page 1 is there, and the page is read into a
// media-core frame at its size on a 96 dpi screen, then written as a PPM file.
#include "platform/com/Activation.h"
#include "services/interfaces/OfficeFile.h"
#include "services/mediacore/MediaCore.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

int FirstPage(const char* pdf, const char* out) {
    com::ComPtr<IKivOfficeFile> file;
    if (FAILED(com::CreateInstance(CLSID_CKivOfficeFile, file)))
        return 3;
    if (file->OpenFile(com::Bstr(std::string(pdf)).Get(), nullptr) != S_OK ||
        FAILED(file->StartParse()))
        return 4;
    LONG pages = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SUCCEEDED(file->GetPageCount(&pages)) && pages < 1 &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    double wmm = 0, hmm = 0;
    if (pages < 1 || file->GetPageSize(0, &wmm, &hmm) != S_OK)
        return 5;
    const LONG w = static_cast<LONG>(96 * wmm / 25.4), h = static_cast<LONG>(96 * hmm / 25.4);
    file->set_Width(w);
    file->set_Height(h);
    file->set_ResizeMode(KIV_RESIZE_EXACT);
    com::ComPtr<IUnknown> page;
    com::ComPtr<IKivUncompressedVideoFrame> frame;
    if (file->ReadPage(0, &page) != S_OK ||
        FAILED(
            page->QueryInterface(IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&frame))))
        return 6;
    BYTE* plane = nullptr;
    LONG stride = 0;
    frame->get_Plane(0, &plane);
    frame->get_Stride(0, &stride);
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 7;
    bool written = std::fprintf(f, "P6\n%ld %ld\n255\n", long(w), long(h)) > 0;
    std::vector<char> row(size_t(w) * 3);
    for (LONG y = 0; y < h && written; ++y) {
        const BYTE* src = plane + y * stride;
        for (LONG x = 0; x < w; ++x) {
            row[3 * x] = static_cast<char>(src[4 * x + 2]);
            row[3 * x + 1] = static_cast<char>(src[4 * x + 1]);
            row[3 * x + 2] = static_cast<char>(src[4 * x]);
        }
        written = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    if (std::fclose(f) != 0 || !written)
        return 7;
    file->CloseFile();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: officefile_first_page PDF OUT.ppm\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr)))
        return 2;
    const int rc = FirstPage(argv[1], argv[2]);
    CoUninitialize();
    return rc;
}
