// TRegistry: the class library's registry accessor over the registry store's Win32 calls.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/vcl/Classes.h"

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
    int NumSubKeys = 0;
    int MaxSubKeyLen = 0;
    int NumValues = 0;
    int MaxValueLen = 0;
    int MaxDataLen = 0;
};

class TRegistry : public TObject {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry() override;

    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY key);
    HKEY CurrentKey() const { return current_; }
    const std::string& CurrentPath() const { return path_; }
    REGSAM Access() const { return access_; }
    void SetAccess(REGSAM a) { access_ = a; }
    bool LazyWrite = true;

    // A key starting with '\' is taken from the root, otherwise from the current key.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool CreateKey(const std::string& key);
    bool DeleteKey(const std::string& key);
    bool KeyExists(const std::string& key);
    bool ValueExists(const std::string& name);
    bool DeleteValue(const std::string& name);
    bool HasSubKeys();
    bool GetKeyInfo(TRegKeyInfo& info);
    void GetKeyNames(TStrings* list);
    void GetValueNames(TStrings* list);
    // -1 when the value is missing.
    int GetDataSize(const std::string& name);
    TRegDataType GetDataType(const std::string& name);

    // A missing value reads as "" ; a value of another type raises ERegistryException.
    std::string ReadString(const std::string& name);
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    // A missing value or one of another type raises ERegistryException.
    int ReadInteger(const std::string& name);
    void WriteInteger(const std::string& name, int value);
    bool ReadBool(const std::string& name) { return ReadInteger(name) != 0; }
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    double ReadFloat(const std::string& name);
    void WriteFloat(const std::string& name, double value);
    int ReadBinaryData(const std::string& name, void* buffer, int size);
    void WriteBinaryData(const std::string& name, const void* buffer, int size);

private:
    HKEY OpenFor(const std::string& key, bool create, REGSAM access, bool& ok);
    std::string Resolve(const std::string& key) const;
    void Write(const std::string& name, DWORD type, const void* data, DWORD size);
    HKEY root_ = HKEY_CURRENT_USER;
    HKEY current_ = nullptr;
    std::string path_;
    REGSAM access_;
};
