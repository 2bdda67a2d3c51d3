// Build-time tool: turns a table of the program's own texts (UTF-8 sources) into a header
// of code page 936 byte literals, so that the code holds them exactly as it shows them.
// Table lines: Name<TAB>text. Blank lines and lines starting with '#' are skipped.
// Backslash escapes in the text (\n, \r, \\) are passed through as C escapes.
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool ToCp936(const std::string& utf8, std::string& out) {
    iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string buf(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = buf.data();
    size_t outLeft = buf.size();
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return false;
    out.assign(buf.data(), buf.size() - outLeft);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: cp936_texts TABLE HEADER NAMESPACE\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream header;
    header << "// Generated from " << argv[1] << "; do not edit.\n"
           << "// The program's own texts as code page 936 bytes.\n#pragma once\n\nnamespace "
           << argv[3] << " {\n\n";
    std::string line;
    int lineNo = 0;
    while (std::getline(table, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << argv[1] << ":" << lineNo << ": missing tab\n";
            return 1;
        }
        std::string name = line.substr(0, tab);
        std::string bytes;
        if (!ToCp936(line.substr(tab + 1), bytes)) {
            std::cerr << argv[1] << ":" << lineNo << ": not representable in code page 936\n";
            return 1;
        }
        header << "inline constexpr char " << name << "[] = \"";
        // A trail byte may be 0x5C ("\\"), so both bytes of a double-byte character are escaped.
        bool trail = false;
        for (unsigned char c : bytes) {
            bool lead = !trail && c >= 0x81 && c <= 0xFE;
            if (lead || trail || c >= 0x80 || c == '"' || c < 0x20) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\x%02X\"\"", c);
                header << hex;
            } else {
                header << static_cast<char>(c);
            }
            trail = lead;
        }
        header << "\";\n";
    }
    header << "\n}  // namespace " << argv[3] << "\n";
    std::ofstream out(argv[2]);
    out << header.str();
    return out ? 0 : 1;
}
