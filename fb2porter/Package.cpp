/*
 * Drives the top-level parts of the package as one unit: Read loads them from the origin folder,
 * and Write sends them to the output once the document has been filled. Read must come first, as
 * AddMedia does nothing on a part that is not loaded.
 */
#include "fb2porter/Package.h"

namespace FB2Converter {

Package::Package(std::string originFolder, bool allowContents, bool generateContents)
    : originFolder_(originFolder), contentTypes_(originFolder), docxRels_(originFolder),
      app_(originFolder), core_(originFolder),
      document_(originFolder, allowContents, generateContents) {}

bool Package::Read() {
    // The first part that cannot be read ends the loop and fails the package.
    File* parts[] = {&contentTypes_, &docxRels_, &app_, &core_, &document_};
    for (File* part : parts)
        if (!part->Read())
            return false;
    return true;
}

bool Package::Write(PackageOutput& out) {
    out.Begin();
    docxRels_.Write(out);
    app_.Write(out);
    core_.Write(out);
    document_.Write(out);
    // Written last, so every media part the document placed gets its content type.
    for (const auto& [name, type] : document_.PlacedMedia())
        contentTypes_.AddMedia(name, type);
    contentTypes_.Write(out);
    return true;
}

} // namespace FB2Converter
