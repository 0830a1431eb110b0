// SPDX-License-Identifier: GPL-3.0-or-later
// ShapedLink: two test hosts joined by a link with a chosen round trip,
// jitter, loss and bandwidth, built from network namespaces, a vde hub and a
// wirefilter (this kernel has no netem):
//
//   near 10.217.N.1 ==veth== [wire ns: bridge + tap | vde_switch -- wirefilter -- tap + bridge] ==veth== far 10.217.N.2
//
// The near side is this process's own namespace (a test's client engine runs
// there) or a namespace of its own; the far side always has one. With
// farBehindNat the far host sits behind a router namespace that masquerades
// its private 10.218.N.2 to the router's 10.217.N.2 on the link (nftables),
// so the near side cannot reach it unless it speaks first.
// The link can be cut (every packet lost) and restored, and reshaped while
// it runs, through wirefilter's management socket. Names carry this
// process's id; the destructor ends every process left in its namespaces and
// removes them, their devices and its directory, and the constructor first
// removes what a dead earlier run left behind. Building it needs root, ip,
// vde_switch, wirefilter and nft: failure() then says which is missing.
// Blocking calls (short shell steps), main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

struct LinkShape {
  int roundTripMs = 0;               // split evenly over the two directions
  int jitterMs = 0;                  // per direction, uniform, order kept
  double lossPercent = 0;            // per direction
  std::uint64_t bytesPerSecond = 0;  // per direction; 0: unlimited
  // The queue in front of the bandwidth limit, per direction, beyond which
  // packets are dropped (a router's buffer); 0: wirefilter's own, unbounded.
  std::uint64_t queueBytes = 0;
};

class ShapedLink {
 public:
  struct Options {
    LinkShape shape;
    bool nearInThisNamespace = true;
    bool farBehindNat = false;
  };

  explicit ShapedLink(Options options);
  ~ShapedLink();
  ShapedLink(const ShapedLink&) = delete;
  ShapedLink& operator=(const ShapedLink&) = delete;

  // What is missing to build a link here (root, a program), or "".
  static std::string missingPrerequisite();

  bool ok() const { return ok_; }
  // Why the link could not be built, or why the last change failed.
  const std::string& failure() const { return failure_; }

  const std::string& nearIp() const { return nearIp_; }
  // The far host's own address (behind NAT: its private one).
  const std::string& farIp() const { return farIp_; }
  // The address the near side sees the far host's packets come from.
  const std::string& farSeenAs() const { return farSeenAs_; }
  // Command prefixes that run a program on each side ({} for this namespace).
  std::vector<std::string> nearExec() const;
  std::vector<std::string> farExec() const;
  // The same prefixes as one line for a shell.
  std::string nearShell(const std::string& command) const;
  std::string farShell(const std::string& command) const;

  // Changes the shape at once (packets already delayed keep their delay).
  bool reshape(const LinkShape& shape);
  // Every packet lost in both directions until restore().
  bool cut();
  bool restore();
  const LinkShape& shape() const { return shape_; }

 private:
  bool step(const std::string& command);
  bool build();
  bool startWire();
  bool manage(const std::string& command);
  std::vector<std::string> namespaces() const;
  static void sweepLeftovers();
  static void endProcessesIn(const std::string& ns);

  Options options_;
  LinkShape shape_;
  std::string tag_, dir_;
  std::string wireNs_, nearNs_, farNs_, routerNs_, nearDev_;
  std::string nearIp_, farIp_, farSeenAs_;
  std::vector<std::string> created_;
  bool rootDevice_ = false;
  bool ok_ = false;
  std::string failure_;
};

}  // namespace vx::test
