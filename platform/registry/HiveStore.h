// Hive files on disk: cached reads, locked read-modify-write with atomic replace, and the
// handling of damaged files.
#pragma once

#include "platform/registry/Hive.h"

#include <functional>
#include <memory>
#include <string>

namespace registry {

// One hive file: its path and the root name its headers use.
struct HiveFile {
    std::string path;     // <folder>/HKCU.reg
    std::string rootName; // HKEY_CURRENT_USER
};

// The current content of the hive (an empty root when there is no file yet). Answers
// ERROR_BADDB when the file was damaged (it has then been reported and set aside).
LONG ReadHive(const HiveFile& file, std::shared_ptr<const HiveKey>& out);

// Under the hive's file lock: re-reads the hive, lets `change` edit a copy and, when it
// answers ERROR_SUCCESS and set `changed`, writes the copy back atomically.
using HiveChange = std::function<LONG(HiveKey& root, bool& changed)>;
LONG WriteHive(const HiveFile& file, const HiveChange& change);

// Drops every cached hive so the next read goes to disk (for tests).
void ForgetCachedHives();

// Sends a message to the report handler.
void Report(const std::string& message);

} // namespace registry
