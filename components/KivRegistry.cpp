/*
 * Reads and writes values under one registry key, opening it afresh for each operation. The
 * methods that touch the registry create a Session on the stack, test whether it opened, and then
 * work through the shared TRegistry object. The access mask and the open key live in that object,
 * so the Session's lifetime is what brackets their change. Lookups and deletions answer a default
 * or false when the key does not open, and writes do nothing.
 */
#include "components/KivRegistry.h"

// One open of the bound key: sets the access mask for the call, and closes the key and
// restores the mask when it ends, also when a read raises.
class KivRegistry::Session {
public:
    // The old mask is saved before the new one is set, and the new one is set before opening
    // because the open uses it.
    Session(TRegistry* registry, const std::string& path, REGSAM access, bool create)
        : registry_(registry), saved_(registry->Access()) {
        registry_->SetAccess(access);
        open_ = registry_->OpenKey(path, create);
    }
    // Runs even when the open failed, so the mask is restored in that case too.
    ~Session() {
        registry_->CloseKey();
        registry_->SetAccess(saved_);
    }
    bool Open() const { return open_; }

private:
    // Borrowed from the KivRegistry, which must outlive the session.
    TRegistry* registry_;
    REGSAM saved_;
    bool open_ = false;
};

// A leading backslash marks a path as starting at the root key, not at the key currently open.
// "Software\App" becomes "\Software\App"; an empty path stays empty.
KivRegistry::KivRegistry(HKEY rootKey, const std::string& keyPath)
    : registry_(std::make_unique<TRegistry>(KEY_ALL_ACCESS)),
      keyPath_(keyPath.empty() || keyPath[0] == '\\' ? keyPath : "\\" + keyPath) {
    registry_->SetRootKey(rootKey);
    registry_->SetAccess(KEY_ALL_ACCESS);
}

KivRegistry::~KivRegistry() = default;

// The default covers both a key that does not open and a missing value. The result is built before
// the session's destructor closes the key.
std::string KivRegistry::ReadString(const std::string& name, const std::string& defaultValue) {
    Session s(registry_.get(), keyPath_, KEY_READ, false);
    if (s.Open() && registry_->ValueExists(name))
        return registry_->ReadString(name);
    return defaultValue;
}

int KivRegistry::ReadInteger(const std::string& name, int defaultValue) {
    Session s(registry_.get(), keyPath_, KEY_READ, false);
    if (s.Open() && registry_->ValueExists(name))
        return registry_->ReadInteger(name);
    return defaultValue;
}

bool KivRegistry::ReadBool(const std::string& name, bool defaultValue) {
    Session s(registry_.get(), keyPath_, KEY_READ, false);
    // The existence test comes first so that a missing value gives the default instead of an error
    // from the typed read.
    if (s.Open() && registry_->ValueExists(name))
        return registry_->ReadBool(name);
    return defaultValue;
}

double KivRegistry::ReadFloat(const std::string& name, double defaultValue) {
    Session s(registry_.get(), keyPath_, KEY_READ, false);
    if (s.Open() && registry_->ValueExists(name))
        return registry_->ReadFloat(name);
    return defaultValue;
}

bool KivRegistry::ValueExists(const std::string& name) {
    Session s(registry_.get(), keyPath_, KEY_READ, false);
    // Without an open key the registry object is not asked at all, and the answer is false.
    return s.Open() && registry_->ValueExists(name);
}

bool KivRegistry::KeyExists(const std::string& name) {
    Session s(registry_.get(), keyPath_, KEY_READ, false);
    // The name is looked up as a subkey of the bound key.
    return s.Open() && registry_->KeyExists(name);
}

void KivRegistry::ReadNames(TStrings* names) {
    if (!names)
        return;
    // Cleared before the open, so a key that cannot be opened leaves an empty list and not the
    // caller's old entries.
    names->Clear();
    Session s(registry_.get(), keyPath_, KEY_READ, false);
    if (s.Open())
        registry_->GetValueNames(names);
}

void KivRegistry::ReadSubKeys(TStrings* names) {
    if (!names)
        return;
    // The list is emptied first here as well, so it is empty when the key can be neither opened
    // nor created.
    names->Clear();
    Session s(registry_.get(), keyPath_, KEY_READ, true);
    if (s.Open())
        registry_->GetKeyNames(names);
}

void KivRegistry::WriteString(const std::string& name, const std::string& value) {
    // Full access is asked for because the write may first have to create the key.
    Session s(registry_.get(), keyPath_, KEY_ALL_ACCESS, true);
    if (s.Open())
        registry_->WriteString(name, value);
}

void KivRegistry::WriteInteger(const std::string& name, int value) {
    Session s(registry_.get(), keyPath_, KEY_ALL_ACCESS, true);
    if (s.Open())
        registry_->WriteInteger(name, value);
}

void KivRegistry::WriteBool(const std::string& name, bool value) {
    Session s(registry_.get(), keyPath_, KEY_ALL_ACCESS, true);
    if (s.Open())
        registry_->WriteBool(name, value);
}

void KivRegistry::WriteFloat(const std::string& name, double value) {
    Session s(registry_.get(), keyPath_, KEY_ALL_ACCESS, true);
    if (s.Open())
        registry_->WriteFloat(name, value);
}

bool KivRegistry::DeleteValue(const std::string& name) {
    // The create flag is off: deleting from a missing key answers false and does not leave a new
    // empty key behind.
    Session s(registry_.get(), keyPath_, KEY_ALL_ACCESS, false);
    return s.Open() && registry_->DeleteValue(name);
}

bool KivRegistry::DeleteKey(const std::string& name) {
    // Only a subkey of the bound key is named here; the bound key itself stays.
    Session s(registry_.get(), keyPath_, KEY_ALL_ACCESS, false);
    return s.Open() && registry_->DeleteKey(name);
}
