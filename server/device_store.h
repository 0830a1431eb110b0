// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceStore: what the signaling service keeps about every device it has
// ever registered. An interface so that another database can stand behind it
// (SQLite now); implementations throw StoreError when the storage fails.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx::server {

// What a device tells about itself in "register"; replaced on every
// registration.
struct DeviceProfile {
  std::string pubkey;  // Base64 of the X25519 public key
  std::string name;
  std::string platform;
  std::string osVersion;
  std::string appVersion;
  std::string hardwareId;
  bool acceptsIncoming = true;
  bool trustedOptIn = false;  // the device accepts account devices without a password
};

struct DeviceRecord {
  std::string vxId;
  DeviceProfile profile;
  std::int64_t createdAtMillis = 0;
  std::optional<std::int64_t> lastSeenMillis;  // last time the device was online
};

class DeviceStore {
 public:
  virtual ~DeviceStore() = default;

  // Adds a device. False (nothing written) when vxId is already taken or
  // was retired.
  // tokenHash is the hash of the device token; the token itself is never
  // stored.
  virtual bool create(const std::string& vxId, const std::string& tokenHash, const DeviceProfile& profile,
                      std::int64_t nowMillis) = 0;
  virtual std::optional<DeviceRecord> find(const std::string& vxId) = 0;
  virtual std::optional<DeviceRecord> findByTokenHash(const std::string& tokenHash) = 0;
  // Replaces the profile of a known device; unknown ids are ignored.
  virtual void updateProfile(const std::string& vxId, const DeviceProfile& profile) = 0;
  virtual void setLastSeen(const std::string& vxId, std::int64_t millis) = 0;
  // Removes up to `max` devices not seen since cutoffMillis (never seen:
  // created before it) for which isOnline() is false, and retires their IDs:
  // create() refuses a retired ID from then on, so an ID that an address
  // book or an allow list still names never passes to another device.
  // Returns the IDs removed.
  virtual std::vector<std::string> removeAbsentSince(std::int64_t cutoffMillis, std::size_t max,
                                                     const std::function<bool(const std::string&)>& isOnline) = 0;
};

}  // namespace vx::server
