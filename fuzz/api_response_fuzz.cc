// SPDX-License-Identifier: GPL-3.0-or-later
// Answers of the account service as this device reads them: the body in the
// character set its Content-Type names, parsed into an object, and the
// exception of an error answer.
#include <cstddef>
#include <cstdint>

#include "app/services/account/api_response.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::fuzz::FuzzInput input(data, size);
  vx::HttpResponse response;
  response.status = 100 + input.byte() * 2;
  response.reasonPhrase = input.text(64);
  const std::string contentType = input.text(128);
  if (!contentType.empty()) response.headers.emplace_back("Content-Type", contentType);
  response.body = input.rest();
  const vx::Json body = vx::decodeApiBody(response);
  if (!body.is_object()) std::abort();
  (void)vx::apiExceptionFor(response, body);
  return 0;
}
