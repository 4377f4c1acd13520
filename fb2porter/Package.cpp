#include "fb2porter/Package.h"

#include <sys/stat.h>

namespace FB2Converter {

Package::Package(std::string originFolder, bool allowContents, bool generateContents)
    : originFolder_(originFolder), contentTypes_(originFolder), docxRels_(originFolder),
      app_(originFolder), core_(originFolder),
      document_(originFolder, allowContents, generateContents) {}

bool Package::Read() {
    File* parts[] = {&contentTypes_, &docxRels_, &app_, &core_, &document_};
    for (File* part : parts)
        if (!part->Read())
            return false;
    return true;
}

bool Package::Write(const std::string& folder) {
    for (const char* sub :
         {"/word", "/docProps", "/_rels", "/word/_rels", "/word/theme", "/word/media"})
        ::mkdir((folder + sub).c_str(), 0755);
    docxRels_.Write(folder);
    app_.Write(folder);
    core_.Write(folder);
    document_.Write(folder);
    // Written last, so every media part the document placed gets its content type.
    for (const auto& [name, type] : document_.PlacedMedia())
        contentTypes_.AddMedia(name, type);
    contentTypes_.Write(folder);
    return true;
}

} // namespace FB2Converter
