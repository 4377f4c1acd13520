/*
 * Converts a registry tree to and from its text form and implements the tree's own edits and
 * lookups. Parsing walks the text one line at a time: a header selects or deletes a key in the
 * caller's tree, and the value lines after it act on the selected key. Writing goes depth first, a
 * key before its children, in a form the parser accepts. Names are looked up by their folded form,
 * while the first spelling is kept for output. Values live in a vector, with an index of positions
 * that each edit must keep in step.
 */
#include "platform/registry/Hive.h"

#include "platform/text/Text.h"

#include <cstring>

namespace registry {

namespace {

constexpr DWORD kSz = 1;
constexpr DWORD kExpandSz = 2;
constexpr DWORD kDword = 4;
// This is the version line that gets written; reading accepts either one.
constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4 = "REGEDIT4";

// Writing adds a NUL to these types in hex form and reading cuts at it, so both sides must use
// this same test.
bool IsTextType(DWORD type) {
    return type == kSz || type == kExpandSz;
}

// Whether `s` can be written between quotes and read back byte for byte.
bool QuotableText(std::string_view s) {
    // The parser works line by line, so a raw newline inside quotes would end the value early.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    // Only valid UTF-8 is written as text; the rest goes out as hex.
    return text::Utf16ToUtf8(text::Utf8ToUtf16(s)) == s;
}

// The two characters escaped here are the ones Parser::Quoted unescapes, so C:\a is written as
// "C:\\a" and reads back unchanged.
void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// `prefixLength` is what the current line already holds, so the first line wraps at the same width
// as the others. A break comes only after a comma, so the last byte is never followed by a
// backslash.
void AppendHex(std::string& out, std::string_view bytes, size_t prefixLength) {
    static const char digits[] = "0123456789abcdef";
    size_t column = prefixLength;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the unsigned cast, a byte from 0x80 up could be negative and index outside
        // `digits`.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        column += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

void AppendValue(std::string& out, const HiveValue& v) {
    // Remembered so that the name and type prefix count towards the width of the first hex line.
    const size_t start = out.size();
    if (v.name.empty())
        out += '@';
    else
        AppendQuoted(out, v.name);
    out += '=';
    // Only type 1 may use the quoted form, because the parser gives every quoted string that type.
    // Type 2 goes out as hex(2) even when it is plain text.
    if (v.type == kSz && QuotableText(v.data)) {
        AppendQuoted(out, v.data);
    } else if (v.type == kDword && v.data.size() == 4) {
        // The four bytes are taken in the machine's own order, as Parser::Value stores them. On a
        // little-endian machine 0a 00 00 00 becomes dword:0000000a. A type 4 value of any other
        // length falls through to hex(4).
        uint32_t d;
        std::memcpy(&d, v.data.data(), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        out += buf;
    } else {
        std::string bytes = v.data;
        // Stored text has no terminator but the hex form carries one: type 2 with "ab" becomes
        // hex(2):61,62,00.
        if (IsTextType(v.type))
            bytes += '\0';
        if (v.type == 3) {
            out += "hex:";
        } else {
            char buf[24];
            // The type is written in base 16, which is how the parser reads it: type 11 gives
            // hex(b).
            std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
            out += buf;
        }
        AppendHex(out, bytes, out.size() - start);
    }
    out += '\n';
}

void AppendKey(std::string& out, const HiveKey& key, const std::string& path, bool isRoot) {
    // A root without values needs no header, since it exists anyway. Any other key gets one even
    // when empty, or it would be lost on reading.
    if (!isRoot || !key.Values().empty()) {
        out += '\n';
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& v : key.Values())
            AppendValue(out, v);
    }
    // The map is ordered by folded name, so the order in which children were added does not affect
    // the text. The path uses the stored spelling.
    for (const auto& [folded, child] : key.Children())
        AppendKey(out, *child, path + "\\" + child->Name(), false);
}

// --- parsing ---------------------------------------------------------------------------

struct Parser {
    // ParseHive fills the first three members by position, so their order matters.
    std::string_view rootName;
    HiveKey& root;
    std::string* error;
    size_t lineNo = 0;
    HiveKey* current = nullptr; // null before the first header or after a deletion header

    // Always returns false, so callers can return its result directly. The number is that of the
    // last line read: 0 for errors found before the first line, and the final line of a continued
    // hex list.
    bool Fail(const std::string& what) {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    }

    // Dropping '\r' at the end lets CRLF text through. One in the middle of a line stays, and the
    // name checks reject it.
    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    // The pieces are views into `path` and live only as long as it does. ROOT\a\b gives three
    // pieces; a leading, trailing or doubled backslash gives an empty one and fails.
    bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& pieces) {
        size_t start = 0;
        for (;;) {
            const size_t sep = path.find('\\', start);
            const std::string_view piece =
                path.substr(start, sep == std::string_view::npos ? sep : sep - start);
            if (piece.empty())
                return Fail("empty key name in a header");
            if (piece.find('\r') != std::string_view::npos)
                return Fail("control character in a key name");
            pieces.push_back(piece);
            if (sep == std::string_view::npos)
                return true;
            start = sep + 1;
        }
    }

    bool Header(std::string_view line) {
        if (line.size() < 2 || line.back() != ']')
            return Fail("unterminated key header");
        // Only the outer brackets are removed, so a key name may itself contain ']'.
        std::string_view path = line.substr(1, line.size() - 2);
        const bool remove = !path.empty() && path.front() == '-';
        if (remove)
            path.remove_prefix(1);
        std::vector<std::string_view> pieces;
        if (!SplitKeyPath(path, pieces))
            return false;
        if (!text::EqualsNoCase(pieces.front(), rootName))
            return Fail("key outside " + std::string(rootName));
        HiveKey* key = &root;
        if (remove) {
            // Walks to the parent with Child, not AddChild, so deleting a path that does not exist
            // creates nothing. For ROOT\a\b the loop stops at a, and b is then removed from it.
            for (size_t i = 1; key && i + 1 < pieces.size(); ++i)
                key = key->Child(pieces[i]);
            // The root object belongs to the caller, so deleting it means emptying it.
            if (pieces.size() == 1)
                root.Clear();
            else if (key)
                key->RemoveChild(pieces.back());
            // `current` may point into the subtree just destroyed, so it must not survive a
            // deletion.
            current = nullptr;
            return true;
        }
        // Missing keys along the path are created too, and a repeated header returns to the
        // existing key and adds to it.
        for (size_t i = 1; i < pieces.size(); ++i)
            key = key->AddChild(pieces[i]);
        current = key;
        return true;
    }

    // Reads a quoted string at the front of `s`, consuming it.
    bool Quoted(std::string_view& s, std::string& out) {
        if (s.empty() || s.front() != '"')
            return Fail("expected a quoted string");
        out.clear();
        size_t i = 1;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"')
                break;
            if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                out += s[++i];
                continue;
            }
            out += c;
        }
        // The loop ends either on the closing quote or past the end, and only the second case is
        // an error.
        if (i >= s.size())
            return Fail("unterminated string");
        s.remove_prefix(i + 1);
        return true;
    }

    // An empty list is valid and gives no bytes. Blanks may surround each byte, one digit is
    // enough, and a trailing comma fails because a byte must follow it.
    bool HexBytes(std::string_view s, std::string& out) {
        out.clear();
        s = Trim(s);
        if (s.empty())
            return true;
        for (;;) {
            s = Trim(s);
            size_t n = 0;
            unsigned v = 0;
            // Reads up to three digits so that an overlong byte such as "123" is seen as n == 3
            // and refused, not split.
            while (n < s.size() && n < 3 && text::HexDigit(s[n]) >= 0)
                v = v * 16 + static_cast<unsigned>(text::HexDigit(s[n++]));
            if (n == 0 || n > 2)
                return Fail("bad hex byte");
            out += static_cast<char>(v);
            s = Trim(s.substr(n));
            if (s.empty())
                return true;
            if (s.front() != ',')
                return Fail("expected ',' between hex bytes");
            s.remove_prefix(1);
        }
    }

    // `line` must start with '"' or '@', which Run checks first, so front() is valid. The whole
    // line is checked before the key is touched.
    bool Value(std::string_view line) {
        if (!seenHeader)
            return Fail("value before any key header");
        std::string name;
        std::string_view rest = line;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (!Quoted(rest, name)) {
            return false;
        } else if (name.find('\r') != std::string::npos) {
            return Fail("control character in a value name");
        }
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
            return Fail("expected '=' after the value name");
        rest = Trim(rest.substr(1));

        DWORD type = 0;
        std::string data;
        // Removing a value that does not exist is not an error.
        if (rest == "-") {
            if (current)
                current->RemoveValue(name);
            return true;
        }
        if (!rest.empty() && rest.front() == '"') {
            if (!Quoted(rest, data))
                return false;
            if (!Trim(rest).empty())
                return Fail("text after a string value");
            type = kSz;
        } else if (rest.substr(0, 6) == "dword:") {
            const std::string_view digits = rest.substr(6);
            // Eight hex digits are the most that fit in 32 bits; fewer are accepted, so dword:a is
            // 10.
            if (digits.empty() || digits.size() > 8)
                return Fail("bad dword");
            uint32_t d = 0;
            for (char c : digits) {
                if (text::HexDigit(c) < 0)
                    return Fail("bad dword");
                d = d * 16 + static_cast<uint32_t>(text::HexDigit(c));
            }
            // Copies the number in the machine's byte order, the counterpart of the memcpy in
            // AppendValue.
            data.assign(reinterpret_cast<const char*>(&d), 4);
            type = kDword;
        } else if (rest.substr(0, 3) == "hex") {
            rest.remove_prefix(3);
            type = 3;
            if (!rest.empty() && rest.front() == '(') {
                const size_t close = rest.find(')');
                // `close` is one more than the number of digits: 1 means "()", and 9 means eight
                // digits, the most a 32-bit type can hold.
                if (close == std::string_view::npos || close == 1 || close > 9)
                    return Fail("bad hex type");
                type = 0;
                for (char c : rest.substr(1, close - 1)) {
                    if (text::HexDigit(c) < 0)
                        return Fail("bad hex type");
                    type = type * 16 + static_cast<DWORD>(text::HexDigit(c));
                }
                rest.remove_prefix(close + 1);
            }
            if (rest.empty() || rest.front() != ':')
                return Fail("expected ':' after hex");
            if (!HexBytes(rest.substr(1), data))
                return false;
            // Cuts text at its first NUL, so hex(1):61,62,00 is stored as "ab". Text without a
            // terminator is kept whole.
            if (IsTextType(type))
                data.resize(std::strlen(data.c_str()));
        } else {
            return Fail("unknown value data");
        }
        // After a deletion header there is no key to change, so the value is checked and then
        // dropped.
        if (current)
            current->SetValue(name, type, std::move(data));
        return true;
    }

    // Separates the two cases in which `current` is null: before any header a value is an error,
    // after a deletion header it is ignored.
    bool seenHeader = false;

    bool Run(std::string_view textIn) {
        // `textIn` may be pointed at this string, so it has to outlive the line loop.
        std::string converted;
        if (textIn.size() >= 2 && static_cast<unsigned char>(textIn[0]) == 0xFF &&
            static_cast<unsigned char>(textIn[1]) == 0xFE) {
            if (textIn.size() % 2)
                return Fail("odd length of UTF-16 text");
            std::u16string wide((textIn.size() - 2) / 2, u'\0');
            for (size_t i = 0; i < wide.size(); ++i)
                wide[i] = static_cast<char16_t>(static_cast<unsigned char>(textIn[2 + 2 * i]) |
                                                static_cast<unsigned char>(textIn[3 + 2 * i]) << 8);
            converted = text::Utf16ToUtf8(wide);
            textIn = converted;
        } else if (textIn.substr(0, 3) == "\xEF\xBB\xBF") {
            textIn.remove_prefix(3);
        }
        // Must follow the conversion, since plain ASCII characters in UTF-16 contain zero bytes.
        if (textIn.find('\0') != std::string_view::npos)
            return Fail("NUL byte in the text");

        // The version line must come before any header or value; only blank lines and comments may
        // precede it. Text with nothing else in it succeeds and changes nothing.
        bool seenVersion = false;
        size_t pos = 0;
        std::string joined;
        while (pos < textIn.size()) {
            size_t end = textIn.find('\n', pos);
            if (end == std::string_view::npos)
                end = textIn.size();
            ++lineNo;
            std::string_view line = Trim(textIn.substr(pos, end - pos));
            pos = end + 1;
            if (line.empty() || line.front() == ';')
                continue;
            if (!seenVersion) {
                if (line != kVersion5 && line != kVersion4)
                    return Fail("not a registry file (no version line)");
                seenVersion = true;
                continue;
            }
            if (line.front() == '[') {
                if (!Header(line))
                    return false;
                seenHeader = true;
                continue;
            }
            if (line.front() != '"' && line.front() != '@')
                return Fail("unexpected text");
            // A hex list may continue on the following lines after a trailing '\'.
            if (line.back() == '\\' && line.find("=hex") != std::string_view::npos) {
                // The pieces are joined without the backslash or line break, so "hex:01,\"
                // followed by "02" reaches Value as "hex:01,02".
                joined.assign(line.substr(0, line.size() - 1));
                while (pos < textIn.size()) {
                    end = textIn.find('\n', pos);
                    if (end == std::string_view::npos)
                        end = textIn.size();
                    ++lineNo;
                    std::string_view more = Trim(textIn.substr(pos, end - pos));
                    pos = end + 1;
                    const bool again = !more.empty() && more.back() == '\\';
                    if (again)
                        more.remove_suffix(1);
                    joined += more;
                    if (!again)
                        break;
                }
                if (!Value(joined))
                    return false;
                continue;
            }
            if (!Value(line))
                return false;
        }
        return true;
    }
};

} // namespace

// This is the map key for both children and values, so changing it changes which names count as
// equal and the order in which children are written.
std::string FoldName(std::string_view name) {
    return text::AsciiLower(name);
}

// The tree keeps ownership. The pointer is valid until that child or one of its ancestors is
// removed.
HiveKey* HiveKey::Child(std::string_view name) const {
    const auto it = children_.find(FoldName(name));
    return it == children_.end() ? nullptr : it->second.get();
}

HiveKey* HiveKey::AddChild(std::string_view name, bool* created) {
    // operator[] inserts a null slot for an unknown name, and that null is what marks the child as
    // new.
    auto& slot = children_[FoldName(name)];
    if (created)
        *created = !slot;
    if (!slot)
        slot = std::make_unique<HiveKey>(std::string(name));
    return slot.get();
}

bool HiveKey::RemoveChild(std::string_view name) {
    return children_.erase(FoldName(name)) > 0;
}

void HiveKey::Clear() {
    values_.clear();
    valueIndex_.clear();
    children_.clear();
}

// Points into the vector, so adding or removing a value in this key can invalidate the result.
const HiveValue* HiveKey::FindValue(std::string_view name) const {
    const auto it = valueIndex_.find(FoldName(name));
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

bool HiveKey::SetValue(std::string_view name, DWORD type, std::string data) {
    const std::string folded = FoldName(name);
    const auto it = valueIndex_.find(folded);
    if (it != valueIndex_.end()) {
        HiveValue& v = values_[it->second];
        if (v.type == type && v.data == data)
            return false;
        v.type = type;
        v.data = std::move(data);
        return true;
    }
    // The index takes the size before the push, which is the position the new value will have.
    // Swapping these two lines would make it one too high.
    valueIndex_.emplace(folded, values_.size());
    values_.push_back(HiveValue{std::string(name), type, std::move(data)});
    return true;
}

bool HiveKey::RemoveValue(std::string_view name) {
    const auto it = valueIndex_.find(FoldName(name));
    if (it == valueIndex_.end())
        return false;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing shifts every later value down: removing position 1 of three moves position 2 to 1.
    // The whole index is therefore rebuilt.
    valueIndex_.clear();
    for (size_t i = 0; i < values_.size(); ++i)
        valueIndex_.emplace(FoldName(values_[i].name), i);
    return true;
}

std::unique_ptr<HiveKey> HiveKey::Clone() const {
    auto copy = std::make_unique<HiveKey>(name_);
    copy->values_ = values_;
    // The index holds positions, not pointers, so it stays right for the copied vector. The
    // children are uniquely owned and have to be cloned one by one.
    copy->valueIndex_ = valueIndex_;
    for (const auto& [folded, child] : children_)
        copy->children_.emplace(folded, child->Clone());
    return copy;
}

bool HiveKey::SameAs(const HiveKey& other) const {
    if (name_ != other.name_ || values_ != other.values_ ||
        children_.size() != other.children_.size())
        return false;
    // The sizes were compared above, so `b` cannot run past its end.
    for (auto a = children_.begin(), b = other.children_.begin(); a != children_.end(); ++a, ++b)
        if (a->first != b->first || !a->second->SameAs(*b->second))
            return false;
    return true;
}

bool ParseHive(std::string_view textIn, std::string_view rootName, HiveKey& root,
               std::string* error) {
    // `root` is edited in place and not cleared first, so the text is merged into what it holds.
    // On failure the lines already applied remain; a caller that wants all or nothing should pass
    // a fresh key.
    Parser parser{rootName, root, error};
    return parser.Run(textIn);
}

std::string SerializeHive(const HiveKey& root, std::string_view rootName) {
    std::string out(kVersion5);
    out += '\n';
    AppendKey(out, root, std::string(rootName), true);
    return out;
}

} // namespace registry
