// The program's configuration accessor, bound to one key of one registry root. Every call
// opens and closes the key itself. Reads open it read-only, never create it and fall back to
// the caller's default; a stored value of the wrong type raises ERegistryException. Writes
// create the key with its missing parents; nothing happens when it cannot be created.
#pragma once

#include "platform/vcl/Registry.h"

#include <memory>
#include <string>

class KivRegistry {
public:
    KivRegistry(HKEY rootKey, const std::string& keyPath);
    ~KivRegistry();
    KivRegistry(const KivRegistry&) = delete;
    KivRegistry& operator=(const KivRegistry&) = delete;

    std::string ReadString(const std::string& name, const std::string& defaultValue);
    int ReadInteger(const std::string& name, int defaultValue);
    bool ReadBool(const std::string& name, bool defaultValue);
    double ReadFloat(const std::string& name, double defaultValue);
    bool ValueExists(const std::string& name);
    bool KeyExists(const std::string& name);
    void ReadNames(TStrings* names);
    // Opens the key with the create flag under the read-only mask, so a missing key is
    // created where that is allowed.
    void ReadSubKeys(TStrings* names);

    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value);
    void WriteFloat(const std::string& name, double value);

    bool DeleteValue(const std::string& name);
    bool DeleteKey(const std::string& name);

    TRegistry* Registry() const { return registry_.get(); }

private:
    class Session;
    std::unique_ptr<TRegistry> registry_;
    std::string keyPath_;
};
