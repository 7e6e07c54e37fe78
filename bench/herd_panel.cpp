// herd_panel N LOCI PREFIX [SEED]: a simulated herd genotyped on a SNP chip,
// written as PLINK 1 binary (PREFIX.bed/.bim/.fam) and a sample sheet
// (PREFIX.samples.csv: id, sex, birthyear) for bench/split_screen.sh. Ten
// yearly cohorts of N/10; each animal after the first cohort has a dam and a
// sire from the three cohorts before it, genotypes dropped through that
// pedigree; then 0.5 % of genotypes miscalled (to any other) and 0.5 % missing.
// Fast enough for 200,000 x 5,000 in seconds, which the Python simulators are not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: herd_panel N LOCI PREFIX [SEED]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]), loci = std::atoi(argv[2]);
  const std::string prefix = argv[3];
  std::mt19937_64 rng(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
  std::uniform_real_distribution<double> unit(0, 1);
  const int cohorts = 10, size = (n + cohorts - 1) / cohorts;
  std::vector<int> cohort(n), sex(n), dam(n, -1), sire(n, -1);
  for (int i = 0; i < n; ++i) {
    cohort[i] = i / size;
    sex[i] = 1 + static_cast<int>(rng() % 2);  // 1 male, 2 female
  }
  for (int i = size; i < n; ++i) {
    const int back = 1 + static_cast<int>(rng() % std::min(3, cohort[i]));
    const int base = (cohort[i] - back) * size;
    do dam[i] = base + static_cast<int>(rng() % size);
    while (sex[dam[i]] != 2);
    do sire[i] = base + static_cast<int>(rng() % size);
    while (sex[sire[i]] != 1);
  }
  std::vector<double> freq(loci);
  for (double& p : freq) p = 0.1 + 0.8 * unit(rng);
  // Allele copies per animal and SNP (0, 1, 2; 3 missing), animal-major.
  std::vector<uint8_t> g(static_cast<size_t>(n) * loci);
  auto at = [&](int i, int l) -> uint8_t& { return g[static_cast<size_t>(i) * loci + l]; };
  for (int i = 0; i < n; ++i)
    for (int l = 0; l < loci; ++l) {
      if (dam[i] < 0) {
        at(i, l) = (unit(rng) < freq[l]) + (unit(rng) < freq[l]);
      } else {
        const uint8_t d = at(dam[i], l), s = at(sire[i], l);
        at(i, l) = (d == 2 || (d == 1 && rng() % 2)) + (s == 2 || (s == 1 && rng() % 2));
      }
    }
  std::vector<uint8_t> observed(g);
  for (uint8_t& c : observed) {
    const double r = unit(rng);
    if (r < 0.005) c = 3;
    else if (r < 0.01) c = static_cast<uint8_t>((c + 1 + rng() % 2) % 3);
  }
  // .bed: magic, SNP-major; two bits an animal: 00 hom A1, 01 missing, 10 het, 11 hom A2.
  FILE* bed = std::fopen((prefix + ".bed").c_str(), "wb");
  const uint8_t magic[3] = {0x6c, 0x1b, 0x01};
  std::fwrite(magic, 1, 3, bed);
  std::vector<uint8_t> row((n + 3) / 4);
  for (int l = 0; l < loci; ++l) {
    std::fill(row.begin(), row.end(), 0);
    for (int i = 0; i < n; ++i) {
      const uint8_t c = observed[static_cast<size_t>(i) * loci + l];
      const uint8_t bits = c == 3 ? 1 : c == 0 ? 0 : c == 1 ? 2 : 3;
      row[i / 4] |= static_cast<uint8_t>(bits << (2 * (i % 4)));
    }
    std::fwrite(row.data(), 1, row.size(), bed);
  }
  std::fclose(bed);
  FILE* bim = std::fopen((prefix + ".bim").c_str(), "w");
  for (int l = 0; l < loci; ++l) std::fprintf(bim, "1\tsnp%d\t0\t%d\tA\tG\n", l + 1, 1000 * (l + 1));
  std::fclose(bim);
  FILE* fam = std::fopen((prefix + ".fam").c_str(), "w");
  FILE* sheet = std::fopen((prefix + ".samples.csv").c_str(), "w");
  std::fprintf(sheet, "id,sex,birthyear\n");
  for (int i = 0; i < n; ++i) {
    std::fprintf(fam, "H S%d 0 0 %d -9\n", i + 1, sex[i]);
    std::fprintf(sheet, "S%d,%s,%d\n", i + 1, sex[i] == 1 ? "m" : "f", 2015 + cohort[i]);
  }
  std::fclose(fam);
  std::fclose(sheet);
  return 0;
}
