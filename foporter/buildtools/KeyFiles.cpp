/*
 * Reads whole files into strings and writes text files by way of a temporary one. ReadKeyFile
 * trims what ReadBinaryFile loaded, including the newline WriteKeyFile adds, so a record without
 * outer white space reads back unchanged. WriteKeyFile fills a .tmp file beside the target and
 * then renames it, so a failed write leaves the previous file in place.
 */
#include "foporter/buildtools/KeyFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foporter {

bool ReadBinaryFile(const std::string& path, std::string& data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    data.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
        data.append(buf, n);
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool ReadKeyFile(const std::string& path, std::string& text) {
    if (!ReadBinaryFile(path, text)) {
        return false;
    }
    const char* space = " \t\r\n";
    size_t b = text.find_first_not_of(space);
    size_t e = text.find_last_not_of(space);
    // With b = 2 and e = 5 four characters are kept; text of nothing but white space becomes empty
    // and still counts as read.
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    return true;
}

bool WriteKeyFile(const std::string& path, const std::string& text, bool privateFile) {
    std::string tmp = path + ".tmp";
    int fd =
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, privateFile ? 0600 : 0644);
    if (fd < 0) {
        return false;
    }
    std::string data = text;
    if (data.empty() || data.back() != '\n') {
        data += '\n';
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        // write may take fewer bytes than asked, so the next round resumes at the first unwritten
        // one.
        done += size_t(w);
    }
    if (::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace foporter
