// The asset generator's command: writes the show's module and data files into a folder,
// and on request a contact sheet of the art.
//   zorbeline-assetgen --out DIR [--contact-sheet FILE.png]
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "assetgen/assets.h"
#include "demo/show_files.h"

int main(int argc, char** argv) {
  std::string out, sheet;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) out = argv[++i];
    else if (arg == "--contact-sheet" && i + 1 < argc) sheet = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s --out DIR [--contact-sheet FILE.png]\n", argv[0]);
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: %s --out DIR [--contact-sheet FILE.png]\n", argv[0]);
    return 2;
  }
  try {
    const assetgen::Art art = assetgen::MakeArt();
    for (const assetgen::ShowFile& f : assetgen::MakeShowFiles(art)) {
      assetgen::WriteFile(out + "/" + demo::files::HostPath(f.name), f.bytes);
    }
    if (!sheet.empty()) assetgen::WriteContactSheet(sheet, assetgen::MakeSheetEntries(art));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
