/*
 * Walks a font's bytes along the paths stb_truetype would take and returns a description of the
 * first problem met, or an empty string. CheckTrueType checks the table directory, fills a Face
 * with table positions, runs the metric, character map and kerning checks, and walks the outlines
 * last. That order matters: CheckMetrics supplies the glyph count and location format that the
 * character map and outline checks use. The checks share one FontBytes, whose record of a read
 * past the end is never cleared, so a miss surfaces at the next step that asks.
 */
#include "engine/ui/TrueTypeCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sr {
namespace {

// Big-endian reads that never leave the file: a read past its end latches `outside` and gives
// 0, so each check below can walk the font the way stb_truetype does and ask afterwards.
class FontBytes {
 public:
  explicit FontBytes(const std::vector<unsigned char>& data) : bytes(data) {}

  // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, (98, 2) fits,
  // (98, 3) and (101, 0) do not, and the empty range (100, 0) does.
  bool Holds(uint64_t at, uint64_t length) const {
    return at <= bytes.size() && length <= bytes.size() - at;
  }
  uint32_t U8(uint64_t at) { return Holds(at, 1) ? bytes[Index(at)] : Miss(); }
  // Reads both bytes or neither: a value whose second byte is past the end gives 0, not half a
  // number.
  uint32_t U16(uint64_t at) {
    return Holds(at, 2) ? uint32_t{bytes[Index(at)]} << 8 | bytes[Index(at + 1)] : Miss();
  }
  // Narrowing to 16 bits first is what brings the sign back: 0xFFFF becomes -1, not 65535.
  int32_t S16(uint64_t at) { return static_cast<int16_t>(static_cast<uint16_t>(U16(at))); }
  // If just the low half lies past the end, the high half still counts, so the result can be
  // nonzero although the miss is latched.
  uint32_t U32(uint64_t at) { return U16(at) << 16 | U16(at + 2); }
  // Does not latch: a tag that cannot be read simply does not match.
  bool Tag(uint64_t at, const char* tag) const {
    return Holds(at, 4) && std::memcmp(&bytes[Index(at)], tag, 4) == 0;
  }
  bool Outside() const { return outside; }
  uint64_t Size() const { return bytes.size(); }

 private:
  // An offset that Holds accepted lies inside the file, so it fits the platform's size type
  // (offsets are summed in 64 bits so that they cannot wrap on 32-bit targets).
  static size_t Index(uint64_t at) { return static_cast<size_t>(at); }
  uint32_t Miss() {
    outside = true;
    return 0;
  }

  // Held by reference, so the vector must outlive this object.
  const std::vector<unsigned char>& bytes;
  bool outside = false;
};

// An absent table keeps offset 0 and length 0, so callers must ask `found` before following the
// offset.
struct Table {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool found = false;
};

// The first record with the tag, as stb_truetype's lookup picks it.
Table FindTable(FontBytes& font, const char* tag) {
  const uint32_t count = font.U16(4);
  for (uint32_t i = 0; i < count; ++i) {
    // Records are 16 bytes after a 12-byte header, so the third (i = 2) starts at 44. The table's
    // offset is at +8 and its length at +12.
    const uint64_t record = 12 + 16 * uint64_t{i};
    if (font.Tag(record, tag)) return Table{font.U32(record + 8), font.U32(record + 12), true};
  }
  return {};
}

// Filled in stages: CheckTrueType sets the tables, CheckMetrics the glyph count and location
// format, and `depth` is sized once that count is known.
struct Face {
  explicit Face(FontBytes& bytes) : font(bytes) {}
  FontBytes& font;
  Table head, hhea, hmtx, maxp, loca, glyf, cmap, kern, gpos;
  uint32_t glyphs = 0;
  bool longLocations = false;
  std::vector<int> depth;  // composite nesting per glyph: -1 unknown, -2 being walked

  // Relative to the glyf table. The short format stores half the offset, so a stored 50 means byte
  // 100. Passing the glyph count itself is allowed: that extra entry is where the last outline
  // ends.
  uint64_t GlyphStart(uint32_t glyph) {
    return longLocations ? font.U32(loca.offset + 4 * uint64_t{glyph})
                         : 2 * uint64_t{font.U16(loca.offset + 2 * uint64_t{glyph})};
  }
};

std::string CheckDirectory(FontBytes& font) {
  if (font.Size() < 12) return "shorter than a font header";
  const uint32_t version = font.U32(0);
  if (version != 0x00010000u && !font.Tag(0, "true"))
    return "not a single TrueType face with glyph outlines";
  const uint32_t count = font.U16(4);
  if (!font.Holds(12, 16 * uint64_t{count})) return "its table directory runs past the end";
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = 12 + 16 * uint64_t{i};
    // Table offsets count from the start of the file. Once this has passed, later checks can
    // compare against a table's length alone.
    if (!font.Holds(font.U32(record + 8), font.U32(record + 12)))
      return "a table runs past the end of the file";
  }
  return {};
}

std::string CheckMetrics(Face& face) {
  FontBytes& font = face.font;
  // These lengths cover the fixed fields read below, such as the location format at head + 50 and
  // the metric count at hhea + 34.
  if (face.head.length < 54 || face.hhea.length < 36 || face.maxp.length < 6)
    return "its head, hhea or maxp table is too short";
  face.glyphs = font.U16(face.maxp.offset + 4);
  const uint32_t format = font.U16(face.head.offset + 50);
  if (face.glyphs == 0 || format > 1) return "its glyph count or location format is damaged";
  face.longLocations = format == 1;
  // stb_truetype divides by this difference when it scales to a pixel height, so it must be
  // positive. Descent is usually negative: 800 and -200 give 1000.
  if (font.S16(face.hhea.offset + 4) - font.S16(face.hhea.offset + 6) <= 0)
    return "its ascent is not above its descent";
  // The first `metrics` glyphs take 4 bytes and the rest 2: 10 glyphs with 4 full metrics need 16
  // + 12 = 28 bytes. Testing metrics against the glyph count first keeps the subtraction from
  // wrapping.
  const uint32_t metrics = font.U16(face.hhea.offset + 34);
  if (metrics == 0 || metrics > face.glyphs ||
      face.hmtx.length < 4 * uint64_t{metrics} + 2 * uint64_t{face.glyphs - metrics})
    return "its horizontal metrics do not cover every glyph";
  if (face.loca.length < (uint64_t{face.glyphs} + 1) * (face.longLocations ? 4 : 2))
    return "its glyph locations do not cover every glyph";
  uint64_t previous = 0;
  // Runs one entry past the last glyph to cover its end. Offsets that never fall let
  // CompositeDepth subtract start from end without wrapping.
  for (uint32_t glyph = 0; glyph <= face.glyphs; ++glyph) {
    const uint64_t start = face.GlyphStart(glyph);
    if (start < previous || start > face.glyf.length) return "a glyph lies outside its outlines";
    previous = start;
  }
  return {};
}

// Walks a simple outline as stb_truetype reads it; false when it leaves [at, end) or its
// contour ends do not rise.
bool CheckSimpleGlyph(FontBytes& font, uint64_t at, uint64_t end, uint32_t contours) {
  // Reads below may pass `end` while still inside the file. The cursor only grows, so the
  // comparison at the bottom catches that.
  if (!font.Holds(at, end - at)) return false;
  uint32_t last = 0;
  for (uint32_t i = 0; i < contours; ++i) {
    const uint32_t point = font.U16(at + 10 + 2 * uint64_t{i});
    if (i > 0 && point <= last) return false;
    last = point;
  }
  uint64_t cursor = at + 10 + 2 * uint64_t{contours};
  // Skips the two-byte instruction length and the instructions themselves.
  cursor += 2 + uint64_t{font.U16(cursor)};
  const uint64_t points = uint64_t{last} + 1;
  std::vector<uint8_t> flags(static_cast<size_t>(points));  // at most 65536
  for (uint64_t i = 0; i < points;) {
    const uint8_t flag = static_cast<uint8_t>(font.U8(cursor++));
    // Bit 8 means the next byte counts extra copies: a 3 there fills four entries. The loop below
    // stops at `points`, so a long repeat cannot write past the vector, and a missed read still
    // fills one entry, so the walk ends.
    uint64_t repeat = (flag & 8) != 0 ? uint64_t{font.U8(cursor++)} : 0;
    for (++repeat; repeat > 0 && i < points; --repeat)
      flags[static_cast<size_t>(i++)] = flag;
  }
  // One pass for x (bits 2 and 16), one for y (bits 4 and 32). A coordinate takes 1 byte if short,
  // 0 if unchanged, else 2: x flags 0x02, 0x10, 0x00 take 1 + 0 + 2 = 3 bytes.
  for (const uint8_t shortFlag : {uint8_t{2}, uint8_t{4}}) {
    const uint8_t sameFlag = static_cast<uint8_t>(shortFlag << 3);
    for (const uint8_t flag : flags)
      cursor += (flag & shortFlag) != 0 ? 1 : (flag & sameFlag) != 0 ? 0 : 2;
  }
  return !font.Outside() && cursor <= end;
}

// A composite made of simple glyphs counts as 1; a result above this limit is refused.
constexpr int kMaxCompositeDepth = 8;

// Declared ahead because this and CheckCompositeGlyph call each other.
int CompositeDepth(Face& face, uint32_t glyph);

// Walks a composite outline's components; the depth of its deepest part, or -1 when damaged.
int CheckCompositeGlyph(Face& face, uint64_t at, uint64_t end) {
  FontBytes& font = face.font;
  uint64_t cursor = at + 10;
  int deepest = 0;
  for (bool more = true; more;) {
    if (cursor + 4 > end) return -1;
    const uint32_t flags = font.U16(cursor);
    const uint32_t part = font.U16(cursor + 2);
    cursor += 4;
    // stb_truetype asserts on components placed by matching points.
    if ((flags & 2) == 0 || part >= face.glyphs) return -1;
    // Offsets are two words or two bytes; then comes one scale, two scales or a 2x2 matrix. Flags
    // 0x0B give 4 + 4 + 2 = 10 bytes for the component.
    cursor += (flags & 1) != 0 ? 4 : 2;
    cursor += (flags & 8) != 0 ? 2 : (flags & 64) != 0 ? 4 : (flags & 128) != 0 ? 8 : 0;
    if (cursor > end) return -1;
    const int partDepth = CompositeDepth(face, part);
    if (partDepth < 0) return -1;
    deepest = std::max(deepest, partDepth);
    more = (flags & 32) != 0;
  }
  return deepest + 1;
}

// 0 for a simple or empty glyph, the nesting for a composite, -1 when damaged or cyclic.
int CompositeDepth(Face& face, uint32_t glyph) {
  // The reference stays valid through the recursion because `depth` is not resized during the
  // walk.
  int& known = face.depth[glyph];
  if (known == -2) return -1;  // a composite that contains itself
  if (known != -1) return known;
  // Marked before descending, so meeting this glyph again further down reveals a cycle.
  known = -2;
  const uint64_t start = face.glyf.offset + face.GlyphStart(glyph);
  const uint64_t end = face.glyf.offset + face.GlyphStart(glyph + 1);
  int result = 0;
  // An outline needs a 10-byte header; equal offsets mean an empty glyph, which is fine.
  if (end - start >= 10) {
    const int32_t contours = face.font.S16(start);
    if (contours > 0) {
      result = CheckSimpleGlyph(face.font, start, end, static_cast<uint32_t>(contours)) ? 0 : -1;
    } else if (contours < 0) {
      result = CheckCompositeGlyph(face, start, end);
      if (result > kMaxCompositeDepth) result = -1;
    }
  } else if (start != end) {
    result = -1;  // too short for a glyph header
  }
  // A damaged glyph's -1 looks like unknown, but callers stop at the first negative result, so it
  // is not walked again.
  face.depth[glyph] = result;
  return result;
}

// The subtable stb_truetype picks: the last Unicode or Microsoft Unicode encoding record.
uint64_t PickCharacterMap(Face& face) {
  FontBytes& font = face.font;
  const uint64_t cmap = face.cmap.offset;
  // 0 stands for no match. The loop does not stop at a match, so a later record replaces an
  // earlier one.
  uint64_t picked = 0;
  const uint32_t count = font.U16(cmap + 2);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = cmap + 4 + 8 * uint64_t{i};
    const uint32_t platform = font.U16(record);
    const uint32_t encoding = font.U16(record + 2);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
      picked = cmap + font.U32(record + 4);
  }
  return picked;
}

// stb_truetype's segment search for one code point, on checked reads.
uint32_t SegmentGlyph(FontBytes& font, uint64_t map, uint32_t code) {
  // The header stores these counts doubled, as byte sizes, hence the halving.
  const uint32_t segments = font.U16(map + 6) >> 1;
  uint32_t range = font.U16(map + 8) >> 1;
  uint32_t selector = font.U16(map + 10);
  const uint32_t shift = font.U16(map + 12) >> 1;
  const uint64_t ends = map + 14;
  uint64_t search = ends;
  // With segment ends 0x40, 0x5A, 0xFFFF, shift 1, range 2 and selector 1, code 0x41 is below 0x5A
  // and stays at the front; the one step passes 0x40, and item becomes 1, the segment ending at
  // 0x5A.
  if (code >= font.U16(search + 2 * uint64_t{shift})) search += 2 * uint64_t{shift};
  search -= 2;
  for (; selector > 0 && !font.Outside(); --selector) {
    range >>= 1;
    if (code > font.U16(search + 2 * uint64_t{range})) search += 2 * uint64_t{range};
  }
  search += 2;
  const uint64_t item = ((search - ends) >> 1) & 0xFFFF;
  const uint32_t start = font.U16(map + 14 + 2 * uint64_t{segments} + 2 + 2 * item);
  const uint32_t last = font.U16(ends + 2 * item);
  if (code < start || code > last) return 0;
  // Four parallel arrays follow the header: ends, a two-byte gap, starts, deltas and range
  // offsets. A nonzero range offset counts from its own position in the file.
  const uint64_t rangeAt = map + 14 + 6 * uint64_t{segments} + 2 + 2 * item;
  const uint32_t offset = font.U16(rangeAt);
  if (offset == 0)
    return (code +
            static_cast<uint32_t>(font.S16(map + 14 + 4 * uint64_t{segments} + 2 + 2 * item))) &
           0xFFFF;
  return font.U16(rangeAt + offset + 2 * uint64_t{code - start});
}

std::string CheckCharacterMap(Face& face) {
  FontBytes& font = face.font;
  const uint64_t map = PickCharacterMap(face);
  if (map == 0 || font.Outside()) return "it has no Unicode character map";
  const uint32_t format = font.U16(map);
  uint32_t highest = 0;  // the highest glyph any code point maps to
  // Each lookup runs the search `selector` times; a real map needs at most 16 steps.
  if (format == 4 && font.U16(map + 10) > 16) return "its character map is damaged";
  if (format == 0 || format == 4 || format == 6) {
    for (uint32_t code = 0; code <= 0xFFFF && !font.Outside(); ++code) {
      uint32_t glyph = 0;
      if (format == 0) {
        // Signed on purpose: a length below the 6-byte header goes negative and admits no code,
        // where unsigned arithmetic would wrap to a huge limit.
        if (static_cast<int>(code) < static_cast<int>(font.U16(map + 2)) - 6)
          glyph = font.U8(map + 6 + code);
      } else if (format == 6) {
        const uint32_t first = font.U16(map + 6);
        if (code >= first && code < first + font.U16(map + 8))
          glyph = font.U16(map + 10 + 2 * uint64_t{code - first});
      } else {
        glyph = SegmentGlyph(font, map, code);
      }
      highest = std::max(highest, glyph);
    }
  } else if (format == 12 || format == 13) {
    // Kept in 64 bits so that 12 times the count cannot wrap.
    const uint64_t groups = font.U32(map + 12);
    if (!font.Holds(map + 16, 12 * groups)) return "its character map runs past the end";
    for (uint64_t i = 0; i < groups; ++i) {
      const uint64_t group = map + 16 + 12 * i;
      const uint32_t first = font.U32(group), last = font.U32(group + 4);
      if (last < first) return "its character map is damaged";
      // Format 12 numbers glyphs onward through the group: codes 0x41 to 0x5A from glyph 36 reach
      // 61. Format 13 gives the whole group one glyph.
      const uint64_t glyph = font.U32(group + 8) + (format == 12 ? uint64_t{last - first} : 0);
      // Capping at the glyph count keeps the value in 32 bits and still fails the test at the end.
      highest = static_cast<uint32_t>(
          std::min<uint64_t>(std::max<uint64_t>(highest, glyph), face.glyphs));
    }
  } else {
    return "its character map has an unsupported format";
  }
  if (font.Outside()) return "its character map runs past the end";
  if (highest >= face.glyphs) return "its character map names glyphs it does not have";
  return {};
}

// A coverage table's extent; the highest coverage index it can give, or -1 when damaged.
int64_t CheckCoverage(FontBytes& font, uint64_t at) {
  const uint32_t format = font.U16(at);
  const uint32_t count = font.U16(at + 2);
  if (format == 1) return font.Holds(at + 4, 2 * uint64_t{count}) ? int64_t{count} - 1 : -1;
  if (format != 2) return 0;  // stb_truetype ignores other formats
  int64_t highest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t range = at + 4 + 6 * uint64_t{i};
    // A range of glyphs 40 to 49 whose first index is 5 reaches 5 + 49 - 40 = 14.
    highest = std::max<int64_t>(
        highest, int64_t{font.U16(range + 4)} + font.U16(range + 2) - font.U16(range));
  }
  return font.Outside() ? -1 : highest;
}

bool CheckClassDefinition(FontBytes& font, uint64_t at) {
  const uint32_t format = font.U16(at);
  if (format == 1) return font.Holds(at + 6, 2 * uint64_t{font.U16(at + 4)});
  if (format == 2) return font.Holds(at + 4, 6 * uint64_t{font.U16(at + 2)});
  return !font.Outside();
}

// One pair-adjustment subtable in the two layouts stb_truetype reads.
bool CheckPairSubtable(FontBytes& font, uint64_t table) {
  const uint32_t format = font.U16(table);
  const int64_t coverage = CheckCoverage(font, table + font.U16(table + 2));
  if (coverage < 0) return false;
  // Only an x advance on the first glyph and nothing on the second is followed further; other
  // value formats pass if the reads so far stayed inside.
  if (font.U16(table + 4) != 4 || font.U16(table + 6) != 0) return !font.Outside();
  if (format == 1) {
    const uint32_t sets = font.U16(table + 8);
    // The set's offset and length are read before the index is checked against the count.
    for (int64_t i = 0; i <= coverage; ++i) {
      const uint64_t set = table + font.U16(table + 10 + 2 * static_cast<uint64_t>(i));
      const uint32_t pairs = font.U16(set);
      if (i < sets && !font.Holds(set + 2, 4 * uint64_t{pairs})) return false;
    }
  } else if (format == 2) {
    if (!CheckClassDefinition(font, table + font.U16(table + 8)) ||
        !CheckClassDefinition(font, table + font.U16(table + 10)))
      return false;
    // A matrix of two-byte values, first classes by second classes: 4 by 3 takes 24 bytes.
    if (!font.Holds(table + 16, 2 * uint64_t{font.U16(table + 12)} * font.U16(table + 14)))
      return false;
  }
  return !font.Outside();
}

std::string CheckKerning(Face& face) {
  FontBytes& font = face.font;
  // Looks at the first subtable alone, and only when it is horizontal pairs: 6 bytes each, from
  // offset 18.
  if (face.kern.found && font.U16(face.kern.offset + 2) >= 1 &&
      font.U16(face.kern.offset + 8) == 1 &&
      !font.Holds(face.kern.offset + 18, 6 * uint64_t{font.U16(face.kern.offset + 10)}))
    return "its kerning table runs past the end";
  const uint64_t gpos = face.gpos.offset;
  if (!face.gpos.found || font.U16(gpos) != 1 || font.U16(gpos + 2) != 0) {
    return font.Outside() ? "its kerning table runs past the end" : std::string();
  }
  const uint64_t lookups = gpos + font.U16(gpos + 8);
  const uint32_t count = font.U16(lookups);
  for (uint32_t i = 0; i < count && !font.Outside(); ++i) {
    const uint64_t lookup = lookups + font.U16(lookups + 2 + 2 * uint64_t{i});
    // Type 2 is pair adjustment; other lookups are passed over.
    if (font.U16(lookup) != 2) continue;
    const uint32_t subtables = font.U16(lookup + 4);
    for (uint32_t k = 0; k < subtables; ++k) {
      if (!CheckPairSubtable(font, lookup + font.U16(lookup + 6 + 2 * uint64_t{k})))
        return "its glyph positioning table is damaged";
    }
  }
  return font.Outside() ? "its glyph positioning table is damaged" : std::string();
}

}  // namespace

std::string CheckTrueType(const std::vector<unsigned char>& bytes) {
  FontBytes font(bytes);
  if (std::string problem = CheckDirectory(font); !problem.empty()) return problem;
  Face face(font);
  const std::pair<Table*, const char*> required[] = {
      {&face.head, "head"}, {&face.hhea, "hhea"}, {&face.hmtx, "hmtx"}, {&face.maxp, "maxp"},
      {&face.loca, "loca"}, {&face.glyf, "glyf"}, {&face.cmap, "cmap"}};
  for (const auto& [table, tag] : required) {
    *table = FindTable(font, tag);
    if (!table->found) return std::string("it has no '") + tag + "' table";
  }
  face.kern = FindTable(font, "kern");
  face.gpos = FindTable(font, "GPOS");
  // CheckMetrics must come first, as CheckCharacterMap compares against its glyph count.
  // CheckKerning refuses any latched miss, so the outline walk, which asks the same latch, starts
  // with it clear.
  for (auto check : {CheckMetrics, CheckCharacterMap, CheckKerning}) {
    if (std::string problem = check(face); !problem.empty()) return problem;
  }
  face.depth.assign(face.glyphs, -1);
  // Covers glyphs that no character maps to as well; parts already walked through a composite
  // return their stored depth.
  for (uint32_t glyph = 0; glyph < face.glyphs; ++glyph) {
    if (CompositeDepth(face, glyph) < 0)
      return "glyph " + std::to_string(glyph) + " has a damaged outline";
  }
  return {};
}

}  // namespace sr
