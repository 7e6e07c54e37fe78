// The import formats (the first byte picks automatic detection, delimited
// text, FRANz input or Genepop): reading the file and converting its columns.
#include "formats/formats.h"
#include "fuzz_support.h"

using namespace tav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const ImportFormat kFormats[] = {ImportFormat::Auto, ImportFormat::Delimited, ImportFormat::Franz,
                                          ImportFormat::Genepop};
  ImportOptions options;
  options.format = kFormats[data[0] % 4];
  const std::string path = fuzz::TempFile("import.txt", fuzz::Text(data + 1, size - 1));
  fuzz::Expecting([&] { ConvertSourceTable(ReadSourceTable(path, options), options); });
  return 0;
}
