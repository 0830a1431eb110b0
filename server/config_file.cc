// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/config_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/text.h"

namespace vx::server {

namespace {

// The table ends at a null long_name; a null table counts as empty, which makes every key unknown.
const GOptionEntry* findEntry(const GOptionEntry* entries, const std::string& key) {
  for (const GOptionEntry* e = entries; e && e->long_name; ++e) {
    if (key == e->long_name) return e;
  }
  return nullptr;
}

bool takesNoValue(const GOptionEntry& e) {
  return e.arg == G_OPTION_ARG_NONE || (e.arg == G_OPTION_ARG_CALLBACK && (e.flags & G_OPTION_FLAG_NO_ARG));
}

}  // namespace

std::vector<std::string> ConfigFile::arguments(const std::string& path, const GOptionEntry* entries) {
  std::ifstream in(path);
  if (!in) throw std::invalid_argument("cannot read the configuration file " + path + ": " + std::strerror(errno));
  std::vector<std::string> out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    const std::string text = text::trimSpace(line);
    if (text.empty() || text[0] == '#') continue;
    // Only the first "=" separates, so "turn = a=b" has the value "a=b".
    const auto eq = text.find('=');
    if (eq == std::string::npos) throw std::invalid_argument(where + "expected KEY = VALUE");
    const std::string key = text::trimSpace(text.substr(0, eq));
    std::string value = text::trimSpace(text.substr(eq + 1));
    // Runs after trimming, so spaces inside the quotes survive. The size check keeps a lone quote
    // from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key == kFlag) throw std::invalid_argument(where + "a configuration file cannot name another one");
    const GOptionEntry* entry = findEntry(entries, key);
    if (!entry) throw std::invalid_argument(where + "unknown key \"" + key + "\" (see --help)");
    if (takesNoValue(*entry)) {
      // "false" adds no argument, so it does not undo the same switch given elsewhere.
      if (value == "true") {
        out.push_back("--" + key);
      } else if (value != "false") {
        throw std::invalid_argument(where + key + " is true or false");
      }
      continue;
    }
    // Key and value stay in one argument, so a value that is empty or starts with a dash is not
    // taken for another flag.
    out.push_back("--" + key + "=" + value);
  }
  if (in.bad()) throw std::invalid_argument("cannot read the configuration file " + path);
  return out;
}

std::vector<std::string> ConfigFile::expand(int argc, char** argv, const GOptionEntry* entries) {
  const std::string flag = std::string("--") + kFlag;
  std::vector<std::string> fromFiles;
  std::vector<std::string> rest;
  bool flags = true;  // false after "--": what follows is not a flag
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    rest.push_back(a);
    if (!flags) continue;
    if (a == "--") flags = false;
    std::string file;
    if (a.rfind(flag + "=", 0) == 0) {
      file = a.substr(flag.size() + 1);
    } else if (a == flag && i + 1 < argc) {
      // Steps over the file name, so that it is not itself examined as a flag.
      file = argv[++i];
      rest.push_back(file);
    } else if (a != flag) {
      continue;
    }
    // Reached with no name by "--config=", by "--config" as the last argument, or by an empty
    // argument after it.
    if (file.empty()) throw std::invalid_argument(flag + " needs a file");
    auto more = arguments(file, entries);
    fromFiles.insert(fromFiles.end(), more.begin(), more.end());
  }
  std::vector<std::string> out{argc > 0 ? argv[0] : "vexel-server"};
  out.insert(out.end(), fromFiles.begin(), fromFiles.end());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace vx::server
