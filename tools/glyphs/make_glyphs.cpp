// Writes the browser page's glyph file from a .hex font:
//   quendarilo_make_glyphs FONT.hex OUT.bin
#include <cstdio>
#include <fstream>
#include <iostream>

#include "glyph_set.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quendarilo_make_glyphs FONT.hex OUT.bin\n";
    return 2;
  }
  std::ifstream font(argv[1]);
  if (!font) {
    std::cerr << "quendarilo_make_glyphs: cannot read the font " << argv[1] << "\n";
    return 1;
  }
  try {
    // The whole set is built before the output is opened, so a font that is refused leaves an
    // existing output file as it was.
    const quendarilo::glyphs::GlyphSet set = quendarilo::glyphs::buildGlyphSet(font);
    // Binary mode keeps a glyph byte of 0x0A from being widened to two on platforms that translate
    // line ends.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(set.data()), static_cast<std::streamsize>(set.size()));
    // Writes may sit in the buffer, so the flush brings out a failure; a failed open shows here as
    // well.
    if (!out.flush()) {
      std::cerr << "quendarilo_make_glyphs: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const quendarilo::glyphs::FontError& error) {
    std::cerr << "quendarilo_make_glyphs: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
