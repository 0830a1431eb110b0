// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/blocking_call.h"

namespace vx {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// g_utf8_strdown needs valid UTF-8, but a POSIX file name can hold other bytes; such names are
// lowered byte by byte.
std::string lowerCaseKey(const std::string& name) {
  if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    gchar* lower = g_utf8_strdown(name.data(), static_cast<gssize>(name.size()));
    std::string out(lower);
    g_free(lower);
    return out;
  }
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<std::string> FileListing::roots() {
  std::vector<std::string> out;
  const char* home = g_getenv("HOME");
  // An empty HOME names no directory; listing it would mean the roots again.
  if (home && *home) out.emplace_back(home);
  out.emplace_back("/");
  return out;
}

Task<std::vector<RemoteFileEntry>> FileListing::listLocal(std::string path) {
  if (path.empty()) {
    std::vector<RemoteFileEntry> out;
    for (auto& root : roots()) out.push_back(RemoteFileEntry{root, true, 0, std::nullopt});
    co_return out;
  }
  std::function<std::vector<RemoteFileEntry>()> work = [path] { return scanDirectory(path); };
  co_return co_await runBlocking(std::move(work));
}

std::vector<RemoteFileEntry> FileListing::scanDirectory(const std::string& path) {
  std::vector<RemoteFileEntry> out;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  // A missing path, a plain file and a directory without read permission all end here with an
  // empty list.
  if (!dir) return out;
  // The descriptor belongs to the DIR and is closed with it, so it must not be closed separately.
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* member = ::readdir(dir.get())) {
    const std::string name = member->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    // A member can vanish between readdir and this call; it is then left out and the scan goes on.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // 2 seconds and 500000999 nanoseconds give 2500000 microseconds; the remainder is cut off.
    const std::int64_t micros = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
    out.push_back(RemoteFileEntry{name, S_ISDIR(st.st_mode), static_cast<std::int64_t>(st.st_size),
                                  DateTime::fromMicros(micros)});
  }
  sortEntries(out);
  return out;
}

void FileListing::sortEntries(std::vector<RemoteFileEntry>& entries) {
  std::vector<std::pair<std::string, RemoteFileEntry>> keyed;
  keyed.reserve(entries.size());
  // The key is computed once per entry, not in each comparison, and before the entry's name is
  // moved away.
  for (auto& e : entries) keyed.emplace_back(lowerCaseKey(e.name), std::move(e));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.dir != b.second.dir) return a.second.dir;
    if (a.first != b.first) return a.first < b.first;
    // "A" and "a" share the key "a"; comparing the names themselves puts "A" first.
    return a.second.name < b.second.name;
  });
  entries.clear();
  for (auto& [key, e] : keyed) entries.push_back(std::move(e));
}

}  // namespace vx
