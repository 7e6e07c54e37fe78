// Converts an X window dump (xwd, ZPixmap, 24/32 bits per pixel) to PNG and
// checks that the picture is not blank: a window that does not draw leaves a
// dump of one or a few colours.
//   xwd_to_png IN.xwd OUT.png [MIN_COLOURS]
// Exit status 0 when written and at least MIN_COLOURS (default 16) distinct
// colours appear, 1 otherwise.
#include <QFile>
#include <QImage>
#include <QSet>
#include <cstdio>
#include <cstdlib>

namespace {

quint32 BigEndian(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

int Shift(quint32 mask) {
  int s = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xwd_to_png IN.xwd OUT.png [MIN_COLOURS]\n");
    return 2;
  }
  QFile in(argv[1]);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const QByteArray bytes = in.readAll();
  const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
  if (bytes.size() < 100) return std::fprintf(stderr, "not a window dump\n"), 1;
  auto field = [&](int i) { return BigEndian(d + 4 * i); };
  const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const quint32 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const quint32 red = field(14), green = field(15), blue = field(16), colours = field(19);
  const qint64 pixels = qint64(headerSize) + qint64(colours) * 12;
  if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) ||
      pixels + qint64(bytesPerLine) * height > bytes.size())
    return std::fprintf(stderr, "unsupported window dump\n"), 1;
  QImage image(int(width), int(height), QImage::Format_RGB32);
  QSet<QRgb> seen;
  const int step = int(bitsPerPixel / 8);
  for (quint32 y = 0; y < height; ++y) {
    const uchar* row = d + pixels + qint64(y) * bytesPerLine;
    for (quint32 x = 0; x < width; ++x) {
      const uchar* p = row + x * step;
      quint32 v = 0;
      for (int b = 0; b < step; ++b) v |= quint32(p[b]) << (byteOrder == 0 ? 8 * b : 8 * (step - 1 - b));
      const QRgb rgb =
          qRgb(int((v & red) >> Shift(red)), int((v & green) >> Shift(green)), int((v & blue) >> Shift(blue)));
      image.setPixel(int(x), int(y), rgb);
      seen.insert(rgb);
    }
  }
  if (!image.save(argv[2], "PNG")) return std::fprintf(stderr, "cannot write %s\n", argv[2]), 1;
  const int minimum = argc > 3 ? std::atoi(argv[3]) : 16;
  std::printf("%ux%u, %lld colours\n", width, height, static_cast<long long>(seen.size()));
  return seen.size() >= minimum ? 0 : 1;
}
