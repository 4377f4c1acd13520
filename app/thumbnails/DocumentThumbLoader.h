// Thumbnails of documents in a file collection: the collection's picture loader runs first;
// what it cannot read (PDF, office files, e-books, ...) is opened with the office-file service
// on the loading thread, and its first page is drawn.
#pragma once

#include <string>
#include <vector>

#include "itemview/UcpFileCollection.h"

namespace AppThumbnails {

// The first page drawn to fit MaxWidth x MaxHeight, or null when the service cannot read the
// file or parses no page within TimeoutMs. Runs on any thread with a COM apartment.
Gdiplus::Bitmap* LoadDocumentFirstPage(const std::string& Path, const std::string& TempFolder,
                                       int MaxWidth, int MaxHeight, int TimeoutMs = 20000);

// Files with these extensions (and the collection's pictures) get thumbnails; documents come
// from the service through OnLoadThumb.
void UseDocumentThumbnails(UcpFileCollection* Collection,
                           const std::vector<std::string>& DocumentExtensions,
                           const std::string& TempFolder);

} // namespace AppThumbnails
