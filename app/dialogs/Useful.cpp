/*
 * Compares dotted version texts and looks up a user folder in the registry. The comparison peels
 * one component at a time off copies of both texts and stops at the first pair of values that
 * differs.
 */
#include "app/dialogs/Useful.h"

#include <climits>

#include "platform/vcl/Registry.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Control characters count as blanks too. The unsigned cast keeps UTF-8 bytes from 0x80 up, which
// may be negative as plain char, from being trimmed.
std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// A decimal integer as the class library reads one (sign, digits, 32-bit range), else 0.
long long ComponentValue(const std::string& s) {
    const std::string t = TrimBlanks(s);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i == t.size())
        return 0;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return 0;
        v = v * 10 + (t[i] - '0');
        // Leaving here keeps v far from 64-bit overflow. One above INT_MAX is let through so that
        // "-2147483648" survives; without the minus the last line turns it into 0.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return 0;
    }
    v = negative ? -v : v;
    return v < INT_MIN || v > INT_MAX ? 0 : v;
}

// Takes the next component off `rest` and answers its value.
long long NextComponent(std::string& rest) {
    rest = TrimBlanks(rest);
    // A point anywhere wins over an earlier comma: "1,2.3" gives the part "1,2", which counts as
    // 0, and leaves "3".
    size_t sep = rest.find('.');
    if (sep == std::string::npos)
        sep = rest.find(',');
    std::string part;
    if (sep == std::string::npos) {
        part = rest;
        rest.clear();
    } else {
        part = rest.substr(0, sep);
        rest.erase(0, sep + 1);
    }
    return ComponentValue(part);
}

} // namespace

// Values are compared as numbers: "1.10" against "1.9" is equal at k = 1, then 10 > 9 returns 2.
int CompareVersionStrings(const std::string& first, const std::string& second) {
    std::string a = first, b = second;
    for (int k = 1;; ++k) {
        if (TrimBlanks(a).empty() && TrimBlanks(b).empty())
            return 0;
        const long long va = NextComponent(a);
        const long long vb = NextComponent(b);
        if (va != vb)
            return va > vb ? k : -k;
    }
}

namespace CN_Useful {

// An empty value stays empty, since a delimiter added to it would name the root folder.
std::string AxGetShellFolder(const std::string& name) {
    std::string path;
    try {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(
                "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))
            return {};
        if (reg.GetDataType(name) != rdString && reg.GetDataType(name) != rdExpandString)
            return {};
        path = reg.ReadString(name);
        reg.CloseKey();
    } catch (const Exception&) {
        return {};
    }
    // Paths here are POSIX paths: the delimiter is "/".
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace CN_Useful
