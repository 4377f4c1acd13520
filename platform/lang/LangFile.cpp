/*
 * Turns the INI-like text of a language file into a LangFileData, writes such data back as text,
 * and locates the file beside a program. Parsing works in two stages: a line loop gathers the
 * language table and the raw entries, then the table is checked and each entry's section name is
 * resolved against it. The [Languages] section may therefore stand anywhere, even after the
 * sections that refer to it. A fault in the text is thrown as ELangFileError, so a caller gets
 * complete data or none. No state is kept between calls.
 */
#include "platform/lang/LangFile.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace lang {
namespace {

// On failure badAt is the offset of the faulty sequence's lead byte, which ParseLangFile turns
// into a line number. On success badAt is not written.
bool ValidUtf8(std::string_view s, size_t& badAt) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            badAt = i;
            return false;
        }
        // The bound is tested before the byte is read, so a sequence cut off by the end of the
        // text fails too. Each continuation byte adds six bits: C3 A9 starts with cp = 3 and ends
        // with 3 * 64 + 41 = 233.
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                badAt = i;
                return false;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            badAt = i;
            return false;
        }
        // n counts the continuation bytes alone; the extra one is the lead byte.
        i += n + 1;
    }
    return true;
}

// The result points into the caller's characters, so these must outlive it. A carriage return is
// stripped at the end only, which lets files with CRLF line ends parse like the others.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Being noreturn, it lets the checks in ParseLangFile go on without a return or an else branch.
// The message reads like "x.sil:2: why".
[[noreturn]] void Fail(const std::string& source, int line, const std::string& why) {
    throw ELangFileError(source + ":" + std::to_string(line) + ": " + why);
}

// Three digits at most keep the value within 999, so the sum cannot overflow. Leading zeros are
// accepted ("007" gives 7), and out is written only on success.
bool ParseIndex(std::string_view s, int& out) {
    if (s.empty() || s.size() > 3)
        return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

} // namespace

// The backslash itself is doubled; otherwise a text holding a backslash followed by "n" would come
// back as a line break.
std::string EscapeLangValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeLangValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash at the very end has no partner to form an escape with and is kept as it is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const char n = value[++i];
        switch (n) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // Unknown escapes stay as written.
            out += '\\';
            out += n;
        }
    }
    return out;
}

LangFileData ParseLangFile(std::string_view text, const std::string& source) {
    // The mark goes before any line is read; left in place it would become part of the first line
    // and hide a "[" or ";" there.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    size_t bad = 0;
    if (!ValidUtf8(text, bad)) {
        int line = 1;
        for (size_t i = 0; i < bad; ++i)
            line += text[i] == '\n';
        Fail(source, line, "the text is not valid UTF-8");
    }
    // ValidUtf8 passes a zero byte as plain ASCII, so it has to be refused separately.
    if (text.find('\0') != std::string_view::npos)
        Fail(source, 1, "the text holds a NUL byte");

    // An entry whose section name is not yet split into form and language, because the table may
    // still be incomplete. The line is kept for the error message of that later step.
    struct Raw {
        std::string section;
        std::string key;
        std::string value;
        int line;
    };
    std::vector<Raw> entries;
    std::map<int, std::string> table;
    std::string defaultLang;
    // Zero means that no Default was seen, which works because line numbers start at 1.
    int defaultLine = 0;
    bool haveSection = false;
    bool inTable = false;
    std::string section;

    int lineNo = 0;
    size_t pos = 0;
    // With "<=" a text that ends in a line feed yields one more, empty line, which is skipped. The
    // last line sets pos to size + 1 and so ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        ++lineNo;
        const std::string_view line = TrimView(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                Fail(source, lineNo, "a section header lacks its closing bracket");
            // A lone "[" has already failed the bracket test, so the line has at least two
            // characters and the subtraction cannot wrap.
            const std::string_view name = TrimView(line.substr(1, line.size() - 2));
            if (name.empty())
                Fail(source, lineNo, "a section has no name");
            section = std::string(name);
            haveSection = true;
            // The match is exact: "[Languages:German]" is an ordinary section of a form called
            // Languages, which FormatLangFile makes use of.
            inTable = section == "Languages";
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Fail(source, lineNo, "expected key=value, a [section] or a comment");
        const std::string key(TrimView(line.substr(0, eq)));
        if (key.empty())
            Fail(source, lineNo, "a value has no key");
        if (!haveSection)
            Fail(source, lineNo, "key \"" + key + "\" stands before any section");
        // Trimming comes before unescaping, so a real tab at the end of the line is dropped while
        // an escaped one survives.
        std::string value = UnescapeLangValue(TrimView(line.substr(eq + 1)));
        if (inTable) {
            int index = 0;
            if (key == "Default") {
                // The first Default wins. It is kept as text, since it may name a language whose
                // table line comes later.
                if (defaultLine == 0) {
                    defaultLang = value;
                    defaultLine = lineNo;
                }
            } else if (key == "Count") {
                // Informative only; the numbered entries make the table.
            } else if (ParseIndex(key, index) && index >= 1 && index <= 64) {
                if (value.empty())
                    Fail(source, lineNo, "language " + key + " has no name");
                // A colon or bracket would make headers such as [Form:Name] ambiguous, and a
                // control character or backslash would not survive being written as a plain table
                // line.
                if (value.find_first_of(":[]\\\n\r\t") != std::string::npos)
                    Fail(source, lineNo, "language " + key + " has a name with : [ ] or a control");
                // A repeated number keeps its first name without an error.
                table.emplace(index, value);
            } else {
                Fail(source, lineNo, "\"" + key + "\" is not a language number");
            }
            continue;
        }
        entries.push_back({section, key, std::move(value), lineNo});
    }

    LangFileData data;
    if (table.empty())
        data.Languages.push_back("English");
    else {
        // The map runs in ascending order, so the first number that differs from expect reveals a
        // gap: 1 and 3 alone fail at language 2. After this loop a language's number is its
        // position plus one.
        int expect = 1;
        for (const auto& [index, name] : table) {
            if (index != expect)
                Fail(source, 1, "the language table skips language " + std::to_string(expect));
            for (const std::string& other : data.Languages)
                if (other == name)
                    Fail(source, 1, "the language \"" + name + "\" is listed twice");
            data.Languages.push_back(name);
            ++expect;
        }
    }
    // Gives the 1-based number of a language, or 0 for an unknown name, which both callers below
    // treat as an error.
    auto languageOf = [&](const std::string& name) {
        for (size_t i = 0; i < data.Languages.size(); ++i)
            if (data.Languages[i] == name)
                return static_cast<int>(i) + 1;
        return 0;
    };
    if (defaultLine != 0) {
        // The default may be a number or a name: with 2=Russian, "Default=2" and "Default=Russian"
        // mean the same. An unknown name leaves d at 0 and fails the range test.
        int d = 0;
        if (!ParseIndex(defaultLang, d))
            d = languageOf(defaultLang);
        if (d < 1 || d > static_cast<int>(data.Languages.size()))
            Fail(source, defaultLine,
                 "the default language \"" + defaultLang + "\" is not in the table");
        data.DefaultLanguage = d;
    }
    for (const Raw& e : entries) {
        std::string form = e.section;
        int language = 1;
        // The last colon splits the name, because language names cannot hold one but form names
        // can: [A:B:German] is form "A:B" in German.
        const size_t colon = e.section.rfind(':');
        if (colon != std::string::npos) {
            form = e.section.substr(0, colon);
            language = languageOf(e.section.substr(colon + 1));
            if (language == 0 || form.empty())
                Fail(source, e.line,
                     "section [" + e.section + "] names a language that is not in the table");
        }
        // Sections with the same header merge here, as do [F] and [F:English] when English is
        // language 1.
        data.Sections[form][language].emplace(e.key, e.value); // first key wins
    }
    return data;
}

LangFileData LoadLangFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ELangFileError(path + ": the language file cannot be opened");
    std::ostringstream ss;
    // An empty file puts only ss in a failed state, not in, so it is parsed as empty text and
    // gives the single language English.
    ss << in.rdbuf();
    if (in.bad())
        throw ELangFileError(path + ": the language file cannot be read");
    return ParseLangFile(ss.str(), path);
}

// The order follows the maps, so sections and keys come out sorted, and comments of a file read
// earlier are gone. A language number outside the table makes at() throw std::out_of_range.
std::string FormatLangFile(const LangFileData& data) {
    std::string out = "[Languages]\n";
    for (size_t i = 0; i < data.Languages.size(); ++i)
        out += std::to_string(i + 1) + "=" + data.Languages[i] + "\n";
    out += "Default=" + std::to_string(data.DefaultLanguage) + "\n";
    for (const auto& [form, langs] : data.Sections) {
        for (const auto& [language, texts] : langs) {
            // Form "A:B" in language 1 becomes [A:B:English], because a bare [A:B] would be read
            // as form A in a language B.
            out += "\n[" + form;
            // Language 1 is written with its name too where the bare form would read differently.
            if (language != 1 || form.find(':') != std::string::npos || form == "Languages")
                out += ":" + data.Languages.at(language - 1);
            out += "]\n";
            for (const auto& [k, v] : texts)
                out += k + "=" + EscapeLangValue(v) + "\n";
        }
    }
    return out;
}

std::string FindLanguageFile(const std::string& programPath) {
    std::string base = programPath;
    const size_t slash = base.rfind('/');
    // A dot counts only after the last slash: "/opt/app.d/tool" has no extension to cut and leads
    // to "/opt/app.d/tool.sil".
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        base.erase(dot);
    for (const char* ext : {".sil", ".lczd"}) {
        struct stat st {};
        const std::string candidate = base + ext;
        // A folder of that name counts too, as the program's existence test does.
        if (::stat(candidate.c_str(), &st) == 0)
            return candidate;
    }
    return {};
}

} // namespace lang
