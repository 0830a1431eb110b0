// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/serial_file_writer.h"

#include "app/services/storage/file_io.h"

namespace vx {

Task<void> SerialFileWriter::write(std::string contents) {
  // Everything read from `this` is taken before the first wait, so a writer
  // destroyed meanwhile does not matter to writes already under way.
  std::string path = path_;
  std::optional<Completer<void>> previous = tail_;
  Completer<void> mine;
  tail_ = mine;
  if (previous) co_await *previous;  // never fails: always completed below
  try {
    co_await FileIo::writeAtomically(std::move(path), std::move(contents));
  } catch (...) {
    mine.complete();
    throw;
  }
  mine.complete();
}

}  // namespace vx
