#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// libtorrent's Python binding as a test oracle: it makes v1, v2 and hybrid torrents and says
// what it reads from a torrent or a magnet link.

// The system's Python, where Debian's libtorrent binding lives.
inline constexpr char kOraclePython[] = "/usr/bin/python3";

// Writes the oracle script into `dir`; its path. Run as kOraclePython <script> followed by:
//   make <v1|v2|hybrid> <content> <out> <piece length> [tracker=URL|seed=URL|source=S|private]...
//   show <torrent>: v1=, v2= (hex or empty), files=, pads=, size= (without padding files),
//                   pieces=, private=
//   magnet <uri>:   v1=, v2=, name=, one tr= per tracker
std::filesystem::path WriteOracle(const std::filesystem::path& dir);

// Runs the oracle with `args`; its "key=value" lines.
using OracleLines = std::multimap<std::string, std::string>;
OracleLines RunOracle(const std::filesystem::path& dir, const std::vector<std::string>& args);
