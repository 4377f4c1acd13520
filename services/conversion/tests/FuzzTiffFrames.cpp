// A TIFF source's frames become page pictures through Qt's readers: any bytes under a .tif
// name must end in pages or a clear failure, within the page limit.
#include "services/conversion/PageImport.h"
#include "services/conversion/tests/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path source = FuzzScratch() / "source.tif";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    conversion::ImportJob job;
    job.source = source.string();
    job.workDir = (FuzzScratch() / "work").string();
    std::filesystem::create_directories(job.workDir); // as the converter makes it
    job.title = "Fuzz";
    job.limits.maxPages = 8;
    std::string html;
    conversion::PicturesToPage(job, html);
    return 0;
}
