#include "pcx/pcx.h"

#include "pc/pc.h"

LoadResult LastLoadResult;

static_assert(sizeof(Palette) == PcxPaletteSize, "the file's palette is a Palette");

namespace {

const uint16_t MaxNameLength = 79;

const char* const Messages[] = {
    "no errors",
    "cannot open file",
    "not a 256-colour PCX picture or no palette",
    "picture exceeds size limits",
    "unreadable image data",
    "- error in palette",
};
const char UnknownMessage[] = "unknown load result";

PcxHeader Header;
pc::FileHandle File;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Unpacks the little-endian header as it lies in the file.
void ParseHeader(const uint8_t* raw, PcxHeader& h) {
  h.Manufacturer = raw[PcxManufacturerAt];
  h.Version = raw[PcxVersionAt];
  h.Encoding = raw[PcxEncodingAt];
  h.BitsPerPixel = raw[PcxBitsPerPixelAt];
  h.Xmin = Word(raw + PcxXminAt);
  h.Ymin = Word(raw + PcxYminAt);
  h.Xmax = Word(raw + PcxXmaxAt);
  h.Ymax = Word(raw + PcxYmaxAt);
  h.HDpi = Word(raw + PcxHDpiAt);
  h.VDpi = Word(raw + PcxVDpiAt);
  for (uint8_t i = 0; i < sizeof h.Colormap; ++i) h.Colormap[i] = raw[PcxColormapAt + i];
  h.Reserved = raw[PcxReservedAt];
  h.NPlanes = raw[PcxNPlanesAt];
  h.BytesPerLine = Word(raw + PcxBytesPerLineAt);
  h.PaletteInfo = Word(raw + PcxPaletteInfoAt);
  h.HscreenSize = Word(raw + PcxHscreenSizeAt);
  h.VscreenSize = Word(raw + PcxVscreenSizeAt);
  for (uint8_t i = 0; i < sizeof h.Filler; ++i) h.Filler[i] = raw[PcxFillerAt + i];
}

// A cheap test that lets through anything with one sign of being a
// 256-colour PCX picture.
bool HeaderLooksRight(const PcxHeader& h) {
  return h.Manufacturer == 10 || h.Version == 5 || h.BitsPerPixel == 8 ||
         h.NPlanes == 1;
}

// (Xmax + 1) * (Ymax + 1) can need 33 bits, so compare without forming it:
// a width of w pixels allows at most PictureSize / w rows.
bool PictureFits(const PcxHeader& h) {
  const uint32_t width = static_cast<uint32_t>(h.Xmax) + 1;
  const uint32_t height = static_cast<uint32_t>(h.Ymax) + 1;
  return height <= PictureSize / width;
}

uint16_t RowCount(const PcxHeader& h) {
  const uint16_t rows = static_cast<uint16_t>(h.Ymax - h.Ymin + 1);
  return rows > ScreenHeight ? ScreenHeight : rows;
}

LoadResult Fail(LoadResult result) {
  LastLoadResult = result;
  pc::CloseFile(File);
  return result;
}

// Writes n copies of value at pos, dropping whatever falls past the picture.
inline void FillRun(pc::Block image, uint32_t pos, uint8_t n, uint8_t value) {
  if (pos >= PictureSize) return;
  const uint32_t room = PictureSize - pos;
  pc::FillBytes(image, pos, value, n < room ? n : room);
}

}  // namespace

void DecodePcxRows(pc::Block data, uint16_t size, uint16_t rowCount, uint16_t bytesPerLine,
                   pc::Block image) {
  size_t in = 0;
  // The output position may run past the picture: a run that carries a row
  // beyond bytesPerLine shifts every later row, and the bytes that would
  // land outside the picture are dropped.
  uint32_t pos = 0;
  uint16_t row = 0;
  do {
    // The row is complete once bytesPerLine bytes have been decoded, those
    // dropped included, that is once pos reaches rowEnd.
    const uint32_t rowEnd = pos + bytesPerLine;
    do {
      if (in == size) return;
      const uint8_t b = pc::ReadByte(data, in++);
      if ((b & PcxRunFlags) == PcxRunFlags) {
        if (in == size) return;
        const uint8_t n = b & ~PcxRunFlags;
        FillRun(image, pos, n, pc::ReadByte(data, in++));
        pos += n;
      } else {
        if (pos < PictureSize) pc::WriteByte(image, pos, b);
        ++pos;
      }
    } while (pos < rowEnd);
    // pos >= rowEnd, so this never goes below the row's start.
    pos = pos + ScreenWidth - bytesPerLine;
    ++row;
  } while (row < rowCount && pos < PictureSize);
}

LoadResult LoadPcx(const char* fileName, pc::Block image, Palette& colors) {
  char name[MaxNameLength + 1];
  uint16_t length = 0;
  while (length < MaxNameLength && fileName[length] != 0) {
    name[length] = fileName[length];
    ++length;
  }
  name[length] = 0;

  LastLoadResult = 0;
  if (length == 0 || pc::OpenFile(name, File) != 0) {
    LastLoadResult = 1;
    return LastLoadResult;
  }

  uint8_t raw[PcxHeaderSize];
  pc::ReadFile(File, raw, PcxHeaderSize);
  ParseHeader(raw, Header);
  if (!HeaderLooksRight(Header)) return Fail(2);
  if (!PictureFits(Header)) return Fail(3);
  if (pc::LargestFreeBlock() < PictureSize) return Fail(3);

  const uint32_t fileSize = pc::FileSize(File);
  if (fileSize > static_cast<uint32_t>(PcxFixedSize) + PictureSize) return Fail(3);
  // Too short to hold the marker and the palette behind the header.
  if (fileSize < PcxFixedSize) return Fail(2);

  const uint16_t packedSize = static_cast<uint16_t>(fileSize - PcxFixedSize);
  const pc::Block packed = pc::AllocateBlock(packedSize);
  pc::ReadFile(File, packed, packedSize);
  DecodePcxRows(packed, packedSize, RowCount(Header), Header.BytesPerLine, image);
  pc::ReleaseBlock(packed, packedSize);

  uint8_t marker;
  pc::ReadFile(File, &marker, 1);
  if (marker != PaletteMarker) return Fail(2);
  pc::ReadFile(File, &colors, sizeof(Palette));
  pc::CloseFile(File);

  // The file holds 8-bit levels, the DAC takes 6.
  for (uint8_t i = 0;; ++i) {
    PaletteEntry& e = colors.Entries[i];
    e.Red >>= 2;
    e.Green >>= 2;
    e.Blue >>= 2;
    if (i == 255) break;
  }
  return LastLoadResult;
}

const char* LoadResultText() {
  const uint8_t count = sizeof(Messages) / sizeof(Messages[0]);
  return LastLoadResult < count ? Messages[LastLoadResult] : UnknownMessage;
}
