// Reading a skin: its text and pictures from a folder or from a zip archive in memory.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/vcl/SysUtils.h"

// A skin that cannot be read; the message says which file and why.
class ESkinError : public Exception {
public:
    using Exception::Exception;
};

// The files of one skin. Names are matched without case ("skin.ini", "Buttons.PNG").
class TspSkinSource {
public:
    virtual ~TspSkinSource() = default;
    virtual std::optional<std::string> ReadFile(const std::string& name) const = 0;
    virtual std::string Describe() const = 0;
};

// A folder on disk. Names may not leave the folder.
std::unique_ptr<TspSkinSource> OpenSkinFolder(const std::string& folder);
// A zip archive in memory (copied). Raises ESkinError for data that is no zip archive, and for
// archives past the size limits.
std::unique_ptr<TspSkinSource> OpenSkinArchive(const void* data, size_t size,
                                               const std::string& name);
// Files held in memory (name -> bytes), for skins made by code; names match without case and
// the first of two names equal without case wins.
std::unique_ptr<TspSkinSource> OpenSkinFiles(const std::map<std::string, std::string>& files,
                                             const std::string& name = "memory");
