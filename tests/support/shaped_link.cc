// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/shaped_link.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace vx::test {
namespace {

constexpr const char* kPrefix = "vxl";

// Runs a shell command; its exit status (-1 when it could not run) and, in
// out, what it printed (standard output and error together).
int shell(const std::string& command, std::string* out = nullptr) {
  gchar* text = nullptr;
  gint status = -1;
  const std::string wrapped = command + " 2>&1";
  const gchar* argv[] = {"/bin/sh", "-c", wrapped.c_str(), nullptr};
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &text, nullptr,
                    &status, nullptr))
    return -1;
  if (out) *out = text ? text : "";
  g_free(text);
  return g_spawn_check_wait_status(status, nullptr) ? 0 : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

std::string inside(const std::string& ns, const std::string& command) { return "ip netns exec " + ns + " " + command; }

bool pidAlive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

std::string dirFor(long pid) { return std::string(g_get_tmp_dir()) + "/" + kPrefix + "-" + std::to_string(pid); }

// wirefilter's "-d MS+JITTER" and the management commands take one-way values.
std::string delayArg(const LinkShape& s) {
  return std::to_string(s.roundTripMs / 2) + (s.jitterMs > 0 ? "+" + std::to_string(s.jitterMs) : "");
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// An unused third octet for 10.217.N.0/24 among this namespace's addresses
// (links whose near side is another namespace cannot collide).
int freeSubnet() {
  std::string out;
  shell("ip -o -4 addr show", &out);
  for (int n = static_cast<int>(getpid() % 200) + 20, tries = 0; tries < 250; ++tries, n = n % 250 + 1)
    if (out.find("10.217." + std::to_string(n) + ".") == std::string::npos) return n;
  return 1;
}

bool waitForPath(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

std::string ShapedLink::missingPrerequisite() {
  if (geteuid() != 0) return "a shaped link needs root (network namespaces, taps, bridges)";
  for (const char* tool : {"ip", "vde_switch", "wirefilter", "nft"})
    if (shell(std::string("command -v ") + tool + " >/dev/null") != 0)
      return std::string("a shaped link needs ") + tool + " (scripts/install-deps installs it)";
  return {};
}

ShapedLink::ShapedLink(Options options) : options_(options), shape_(options.shape) {
  failure_ = missingPrerequisite();
  if (!failure_.empty()) return;
  sweepLeftovers();
  // Several links in one process get distinct names.
  static int serial = 0;
  tag_ = std::string(kPrefix) + std::to_string(getpid()) + "x" + std::to_string(serial++);
  dir_ = dirFor(getpid()) + "/" + tag_;
  g_mkdir_with_parents(dir_.c_str(), 0700);
  ok_ = build() && startWire();
}

ShapedLink::~ShapedLink() {
  // Processes first (they hold the taps), then devices and namespaces.
  for (const auto& ns : created_) endProcessesIn(ns);
  if (rootDevice_) shell("ip link del " + nearDev_);
  for (const auto& ns : created_) shell("ip netns del " + ns);
  if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  g_rmdir(dirFor(getpid()).c_str());  // only when no other link of this process is left
}

bool ShapedLink::step(const std::string& command) {
  std::string out;
  if (shell(command, &out) == 0) return true;
  failure_ = "failed: " + command + (out.empty() ? "" : ": " + out);
  return false;
}

bool ShapedLink::build() {
  const std::string n = std::to_string(freeSubnet());
  nearIp_ = "10.217." + n + ".1";
  farSeenAs_ = "10.217." + n + ".2";
  farIp_ = options_.farBehindNat ? "10.218." + n + ".2" : farSeenAs_;
  wireNs_ = tag_ + "-wire";
  farNs_ = tag_ + "-far";
  if (!options_.nearInThisNamespace) nearNs_ = tag_ + "-near";
  if (options_.farBehindNat) routerNs_ = tag_ + "-nat";
  for (const auto* ns : {&wireNs_, &nearNs_, &farNs_, &routerNs_}) {
    if (ns->empty()) continue;
    if (!step("ip netns add " + *ns)) return false;
    created_.push_back(*ns);
    if (!step(inside(*ns, "ip link set lo up"))) return false;
  }
  // The near end: in this namespace under a unique name, else "link0".
  if (nearNs_.empty()) {
    nearDev_ = tag_;
    if (!step("ip link add " + nearDev_ + " type veth peer name wnear netns " + wireNs_)) return false;
    rootDevice_ = true;
    if (!step("ip addr add " + nearIp_ + "/24 dev " + nearDev_) || !step("ip link set " + nearDev_ + " up"))
      return false;
  } else {
    nearDev_ = "link0";
    if (!step("ip link add link0 netns " + nearNs_ + " type veth peer name wnear netns " + wireNs_) ||
        !step(inside(nearNs_, "ip addr add " + nearIp_ + "/24 dev link0")) ||
        !step(inside(nearNs_, "ip link set link0 up")))
      return false;
  }
  // The far end of the link: the far host itself, or its NAT router.
  const std::string& linkNs = routerNs_.empty() ? farNs_ : routerNs_;
  if (!step("ip link add link0 netns " + linkNs + " type veth peer name wfar netns " + wireNs_) ||
      !step(inside(linkNs, "ip addr add " + farSeenAs_ + "/24 dev link0")) ||
      !step(inside(linkNs, "ip link set link0 up")))
    return false;
  if (!routerNs_.empty()) {
    const std::string inner = "10.218." + n + ".1";
    const std::string rules = dir_ + "/nat.nft";
    FILE* f = std::fopen(rules.c_str(), "w");
    if (!f) return step("false # cannot write " + rules);
    std::fprintf(f,
                 "table ip vxnat {\n"
                 "  chain outbound {\n"
                 "    type nat hook postrouting priority srcnat; policy accept;\n"
                 "    oifname \"link0\" masquerade\n"
                 "  }\n"
                 "  chain guard {\n"
                 "    type filter hook forward priority filter; policy drop;\n"
                 "    iifname \"inside0\" accept\n"
                 "    ct state established,related accept\n"
                 "  }\n"
                 "}\n");
    std::fclose(f);
    if (!step("ip link add inside0 netns " + routerNs_ + " type veth peer name link0 netns " + farNs_) ||
        !step(inside(routerNs_, "ip addr add " + inner + "/24 dev inside0")) ||
        !step(inside(routerNs_, "ip link set inside0 up")) ||
        !step(inside(routerNs_, "sysctl -qw net.ipv4.ip_forward=1")) || !step(inside(routerNs_, "nft -f " + rules)) ||
        !step(inside(farNs_, "ip addr add " + farIp_ + "/24 dev link0")) ||
        !step(inside(farNs_, "ip link set link0 up")) || !step(inside(farNs_, "ip route add default via " + inner)))
      return false;
  }
  // Inside the wire: each veth on a bridge with its tap; the hub holds one
  // tap, the wirefilter the other, and joins them.
  return step(inside(wireNs_, "ip tuntap add tnear mode tap")) &&
         step(inside(wireNs_, "ip tuntap add tfar mode tap")) &&
         step(inside(wireNs_, "ip link add bnear type bridge")) &&
         step(inside(wireNs_, "ip link add bfar type bridge")) &&
         step(inside(wireNs_, "ip link set wnear master bnear")) &&
         step(inside(wireNs_, "ip link set tnear master bnear")) &&
         step(inside(wireNs_, "ip link set wfar master bfar")) &&
         step(inside(wireNs_, "ip link set tfar master bfar")) &&
         step(inside(wireNs_,
                     "sh -c 'for d in wnear wfar tnear tfar bnear bfar; do ip link set $d up || exit 1; done'"));
}

bool ShapedLink::startWire() {
  const std::string hub = dir_ + "/hub";
  if (!step(inside(wireNs_, "vde_switch --daemon --hub --tap tnear --sock " + hub + " --pidfile " + dir_ +
                                "/hub.pid </dev/null >" + dir_ + "/hub.log")))
    return false;
  if (!waitForPath(hub + "/ctl")) return step("false # vde_switch made no " + hub + "/ctl");
  // wirefilter quits at the end of its standard input: it reads from a
  // pipe that never ends. Not through dpipe, which damages packets.
  std::string args = "-v " + hub + ":tap://tfar -M " + dir_ + "/mgmt -d " + delayArg(shape_);
  if (shape_.lossPercent > 0) args += " -l " + number(shape_.lossPercent);
  if (shape_.bytesPerSecond > 0) args += " -b " + std::to_string(shape_.bytesPerSecond);
  if (shape_.queueBytes > 0) args += " -c " + std::to_string(shape_.queueBytes);
  if (!step(inside(wireNs_,
                   "setsid -f sh -c 'sleep infinity | wirefilter " + args + "' </dev/null >" + dir_ + "/wire.log")))
    return false;
  if (!waitForPath(dir_ + "/mgmt")) {
    std::string log;
    shell("cat " + dir_ + "/wire.log", &log);
    return step("false # wirefilter did not start: " + log);
  }
  return manage("showinfo");
}

// One command on wirefilter's management socket; true on "1000 Success".
bool ShapedLink::manage(const std::string& command) {
  const std::string path = dir_ + "/mgmt";
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string seen;
  auto readUntil = [&](const std::string& marker) {
    char buf[4096];
    while (seen.find(marker) == std::string::npos) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  };
  bool done = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && readUntil("$ ");
  if (done) {
    seen.clear();
    const std::string line = command + "\n";
    done = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && readUntil("$ ") &&
           seen.find("1000 Success") != std::string::npos;
  }
  if (fd >= 0) close(fd);
  if (!done) failure_ = "wirefilter refused \"" + command + "\": " + seen;
  return done;
}

bool ShapedLink::reshape(const LinkShape& shape) {
  if (!ok_) return false;
  const bool changed =
      manage("delay " + delayArg(shape)) && manage("loss " + number(shape.lossPercent)) &&
      manage("bandwidth " + std::to_string(shape.bytesPerSecond)) &&
      (shape.queueBytes == shape_.queueBytes || manage("chanbufsize " + std::to_string(shape.queueBytes)));
  if (changed) shape_ = shape;
  return changed;
}

bool ShapedLink::cut() { return ok_ && manage("loss 100"); }

bool ShapedLink::restore() { return ok_ && manage("loss " + number(shape_.lossPercent)); }

std::vector<std::string> ShapedLink::nearExec() const {
  if (nearNs_.empty()) return {};
  return {"ip", "netns", "exec", nearNs_};
}

std::vector<std::string> ShapedLink::farExec() const { return {"ip", "netns", "exec", farNs_}; }

std::string ShapedLink::nearShell(const std::string& command) const {
  return nearNs_.empty() ? command : inside(nearNs_, command);
}

std::string ShapedLink::farShell(const std::string& command) const { return inside(farNs_, command); }

void ShapedLink::endProcessesIn(const std::string& ns) {
  for (int signo : {SIGTERM, SIGKILL}) {
    std::string pids;
    shell("ip netns pids " + ns, &pids);
    std::istringstream in(pids);
    bool any = false;
    for (long pid; in >> pid;) any = kill(static_cast<pid_t>(pid), signo) == 0 || any;
    if (!any) return;
    for (int i = 0; i < 40; ++i) {
      std::string left;
      shell("ip netns pids " + ns, &left);
      if (left.find_first_not_of(" \n") == std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

// Namespaces, near devices and directories of links whose process died.
void ShapedLink::sweepLeftovers() {
  std::string out;
  shell("ip netns list", &out);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find(' '));
    if (name.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::atol(name.c_str() + std::strlen(kPrefix));
    if (pid <= 0 || pidAlive(pid)) continue;
    endProcessesIn(name);
    shell("ip netns del " + name);
    shell("rm -rf '" + dirFor(pid) + "'");
  }
  shell("ip -o link show", &out);
  std::istringstream links(out);
  for (std::string line; std::getline(links, line);) {
    const auto start = line.find(": ");
    if (start == std::string::npos) continue;
    std::string dev = line.substr(start + 2, line.find_first_of(":@", start + 2) - start - 2);
    if (dev.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::atol(dev.c_str() + std::strlen(kPrefix));
    if (pid > 0 && !pidAlive(pid)) shell("ip link del " + dev);
  }
}

}  // namespace vx::test
