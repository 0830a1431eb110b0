// SPDX-License-Identifier: GPL-3.0-or-later
// SecretsFile: the private file that maps secret keys to their values
// ("<config>/vexel/secrets.json"). The map is read once, on first use, and
// then is the authority: every change rewrites the whole file from it
// (directory 0700 when created, file 0600, through a temporary file that
// replaces the old one). On first use a missing file is replaced by the
// earlier product's file ("<config>/tolvane/secrets.json") when that one
// exists; a non-empty map read from there is written under vexel/ at once.
// Read and write failures are logged and never raised: an unreadable file
// gives an empty map, a failed save keeps the new values in memory.
// Main thread only; hold it in a std::shared_ptr.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/services/storage/serial_file_writer.h"
#include "base/completer.h"
#include "base/json.h"

namespace vx {

class SecretsFile : public std::enable_shared_from_this<SecretsFile> {
 public:
  // configBase: the configuration base directory (without "/vexel").
  static std::shared_ptr<SecretsFile> create(const std::string& configBase);

  const std::string& path() const { return writer_.path(); }

  // Loads the map on the first call; later calls return at once (or wait
  // for the first load to end).
  Task<void> load();

  // Map access; only meaningful after load().
  std::optional<std::string> get(const std::string& key) const;
  void set(const std::string& key, std::string value);
  void remove(const std::string& key);

  // Writes the map as it is now. Saves run one after another; each writes
  // the state it was started with.
  Task<void> save();

 private:
  SecretsFile(std::string path, std::string legacyPath)
      : writer_(std::move(path)), legacyPath_(std::move(legacyPath)) {}
  Task<void> readOnce(Completer<void> done);

  SerialFileWriter writer_;
  std::string legacyPath_;
  Json map_ = Json::object();
  std::optional<Completer<void>> loaded_;
};

}  // namespace vx
