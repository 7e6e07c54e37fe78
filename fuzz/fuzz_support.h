// Shared by the fuzz targets: the failures a reader may throw for bad input
// are expected; anything else (a crash, a sanitizer report, memory running
// out, an exception of another kind) is a finding.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace tav::fuzz {

// Runs BODY; the program's own failures for bad input end it quietly.
template <class Body>
void Expecting(Body body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    throw;  // a reader must bound its input before memory runs short
  } catch (const EInvalidInt&) {
  } catch (const EConvertError&) {
  } catch (const EInOutError&) {
  } catch (const JobError&) {
  } catch (const std::invalid_argument&) {  // a setting a control cannot take
  }
}

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A file of this process under the temporary folder holding TEXT.
inline std::string TempFile(const std::string& name, const std::string& text) {
  const std::string path = "/tmp/tavolin-fuzz-" + std::to_string(::getpid()) + "-" + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace tav::fuzz
