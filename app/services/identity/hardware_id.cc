// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/hardware_id.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/services/crypto/crypto_primitives.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

// Interfaces that are not the machine's own hardware: loopback, containers,
// bridges, VPN tunnels and virtual machines' host adapters.
constexpr std::array<std::string_view, 17> kSkippedPrefixes = {
    "lo",   "docker", "veth", "br-",    "virbr",   "tailscale", "tun", "tap", "wg",
    "utun", "awdl",   "llw",  "bridge", "vboxnet", "vmnet",     "zt",  "gpd"};

// Preference among the physical ones; a name matching none ranks last.
constexpr std::array<std::string_view, 8> kRankedPrefixes = {"en", "eth", "wl",       "wlan",
                                                             "em", "p2p", "ethernet", "wi-fi"};

// Only ASCII letters change, so the result does not depend on the locale and the bytes of
// non-ASCII names pass through untouched.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The rank is the index of the first matching prefix, lower being better: "enp3s0" gives 0, "eth0"
// gives 1, and "wlan0" gives 2 because "wl" is tried before "wlan". An unmatched name gives 8, the
// array's size.
std::size_t rankOf(const std::string& lowerName) {
  for (std::size_t i = 0; i < kRankedPrefixes.size(); ++i)
    if (lowerName.starts_with(kRankedPrefixes[i])) return i;
  return kRankedPrefixes.size();
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return content;
}

// Every (name, address) pair of the tree; throws on any listing or read error.
std::vector<std::pair<std::string, std::string>> listInterfaces(const fs::path& netRoot) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& entry : fs::directory_iterator(netRoot)) {
    std::string name = entry.path().filename().string();
    if (name.empty()) name = entry.path().parent_path().filename().string();
    const fs::path address = entry.path() / "address";
    // An entry without an address file is passed over, but a failed read throws and gives up the
    // whole listing, even when the interface is one that would be skipped later.
    if (fs::is_regular_file(address)) pairs.emplace_back(std::move(name), text::trimSpace(readFile(address)));
  }
  return pairs;
}

}  // namespace

std::optional<std::string> HardwareId::primaryMac(const fs::path& netRoot) {
  try {
    if (!fs::is_directory(netRoot)) return std::nullopt;
    static const std::regex kMac("\\b([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}\\b");
    struct Candidate {
      std::size_t rank;
      std::string name;
      std::string mac;
    };
    std::vector<Candidate> candidates;
    for (auto& [name, address] : listInterfaces(netRoot)) {
      const std::string lowerName = lower(name);
      const bool skipped = std::any_of(kSkippedPrefixes.begin(), kSkippedPrefixes.end(),
                                       [&](std::string_view p) { return lowerName.starts_with(p); });
      if (skipped) continue;
      std::string mac = lower(address);
      // Both separators end up as colons before the comparisons below and the hash, so
      // "AA-BB-CC-DD-EE-FF" and "aa:bb:cc:dd:ee:ff" give the same identifier.
      std::replace(mac.begin(), mac.end(), '-', ':');
      if (!std::regex_search(mac, kMac)) continue;
      // All-zero and broadcast addresses have the right form but identify no machine.
      if (mac == "00:00:00:00:00:00" || mac == "ff:ff:ff:ff:ff:ff") continue;
      candidates.push_back({rankOf(lowerName), name, std::move(mac)});
    }
    if (candidates.empty()) return std::nullopt;
    // Directory order is unspecified, so equal ranks need the name to keep the choice stable
    // between runs: of "eth1" and "eth0", both rank 1, "eth0" wins.
    const auto best = std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
      if (a.rank != b.rank) return a.rank < b.rank;
      return utf8::lessByUtf16(a.name, b.name);
    });
    return best->mac;
  } catch (const std::exception&) {
    // An unreadable tree means no primary MAC; the platform form then applies.
    return std::nullopt;
  }
}

// The machine identifier matters only without a usable MAC. Any change to the prefixes or
// separators changes the identifier of existing machines.
std::string HardwareId::compute(std::string_view platform, std::string_view machineId, const fs::path& netRoot) {
  std::string source;
  if (auto mac = primaryMac(netRoot)) {
    source = "mac:" + *mac;
  } else {
    source = "platform:";
    source += platform;
    source += ':';
    source += machineId;
  }
  // The digest is defined over one byte per character.
  const std::string text = utf8::lowBytesOfUtf16("vx-hw-v1|" + source);
  return crypto::toHex(crypto::sha256(crypto::view(text)));
}

}  // namespace vx
