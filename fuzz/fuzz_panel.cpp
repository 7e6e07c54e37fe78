// The SNP panel readers (the first byte picks one): VCF text, a file htslib
// reads as it finds it (BCF, bgzipped VCF), PLINK .bed with its .fam and .bim,
// .ped with its .map, .raw, and the 0/1/2 matrix. The companions of a PLINK
// file come first in the input, each ended by a line "--".
#include "formats/formats.h"
#include "fuzz_support.h"

using namespace tav;

namespace {

// The next part of TEXT up to a line "--" (the rest when there is none).
std::string NextPart(std::string& text) {
  const size_t end = text.find("\n--\n");
  std::string part = text.substr(0, end);
  text = end == std::string::npos ? std::string() : text.substr(end + 4);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string text = fuzz::Text(data + 1, size - 1);
  ImportOptions options;
  std::string path;
  switch (data[0] % 6) {
    case 0: path = fuzz::TempFile("panel.vcf", text); break;
    case 1: path = fuzz::TempFile("panel.bcf", text); break;
    case 2: {
      fuzz::TempFile("panel.fam", NextPart(text));
      fuzz::TempFile("panel.bim", NextPart(text));
      path = fuzz::TempFile("panel.bed", text);
      break;
    }
    case 3: {
      fuzz::TempFile("panel.map", NextPart(text));
      path = fuzz::TempFile("panel.ped", text);
      break;
    }
    case 4: path = fuzz::TempFile("panel.raw", text); break;
    default: options.format = ImportFormat::Raw; path = fuzz::TempFile("panel.csv", text);
  }
  fuzz::Expecting([&] { ImportPanel(path, options); });
  return 0;
}
