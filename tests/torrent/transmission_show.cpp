/*
 * Reads the report of transmission-show line by line: an unindented line opens a section, and the
 * indented lines below it are taken apart by that section's rules. The size functions work out the
 * same kind of text from a byte count, for comparison with the printed sizes.
 */
#include "tests/torrent/transmission_show.h"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "tests/torrent/tool_runner.h"

namespace {

// Takes the value of "  Key: value" lines.
bool TakeValue(std::string_view line, std::string_view key, std::string& value) {
    // The indent and the colon are part of the match, so a key that only begins like this one does
    // not match. On a mismatch the value keeps what it had.
    std::string prefix = "  " + std::string(key) + ": ";
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    value = std::string(line.substr(prefix.size()));
    return true;
}

// Transmission's own rule: the smallest unit is used below the next one; two decimals below
// 100 units, one above.
std::string ShownSize(std::int64_t bytes, double base, const char* const names[4]) {
    int unit = 0;
    double scale = base;
    // With base 1000, 300000 is below 1000 * 1000, so it stays in the first unit and gives "300.0
    // kB"; 1000000 moves up once and gives "1.00 MB". Stopping at 3 keeps the index within the
    // four names.
    while (unit < 3 && static_cast<double>(bytes) >= scale * base) {
        scale *= base;
        ++unit;
    }
    double value = static_cast<double>(bytes) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", value < 100 ? 2 : 1, value, names[unit]);
    return text;
}

}  // namespace

std::string ShownFileSize(std::int64_t bytes) {
    static const char* const names[4] = {"kB", "MB", "GB", "TB"};
    return ShownSize(bytes, 1000.0, names);
}

std::string ShownPieceSize(std::int64_t bytes) {
    static const char* const names[4] = {"KiB", "MiB", "GiB", "TiB"};
    return ShownSize(bytes, 1024.0, names);
}

bool ShowTorrent(const std::string& torrent, CShownTorrent& out) {
    std::string text;
    if (RunTool({"transmission-show", "-u", torrent}, &text) != 0)
        return false;
    std::istringstream lines(text);
    std::string line, section, count;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != ' ') {
            section = line;
            continue;
        }
        if (line.empty())
            continue;
        if (section == "GENERAL") {
            // The chain stops at the first key that matches; lines with other keys are passed
            // over.
            TakeValue(line, "Name", out.m_strName) ||
                TakeValue(line, "Created by", out.m_strCreatedBy) ||
                TakeValue(line, "Created on", out.m_strCreatedOn) ||
                TakeValue(line, "Comment", out.m_strComment) ||
                TakeValue(line, "Piece Count", count) ||
                TakeValue(line, "Piece Size", out.m_strPieceSize);
        } else if (section == "TRACKERS") {
            if (line.rfind("  Tier #", 0) != 0)
                out.m_arrTrackers.push_back(line.substr(2));
        } else if (section == "FILES") {
            // Searched from the end, as a file name may hold " (" itself. In "  n/a (300.0 kB)" it
            // is found at 5, which gives the path "n/a" and the size "300.0 kB".
            size_t open = line.rfind(" (");
            if (open == std::string::npos || line.back() != ')')
                return false;
            out.m_arrFilePaths.push_back(line.substr(2, open - 2));
            out.m_arrFileSizes.push_back(line.substr(open + 2, line.size() - open - 3));
        }
    }
    if (!count.empty())
        out.m_nPieceCount = std::stoll(count);
    // Without a "Piece Count" line the count keeps its initial -1 if the caller passed a fresh
    // struct, and the report is refused. On false, out may be partly filled.
    return !out.m_strName.empty() && out.m_nPieceCount >= 0;
}
