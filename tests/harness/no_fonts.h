// A fontconfig that finds no font, for runs of the program as on a system without fonts. A test
// that includes this links fontconfig itself (PkgConfig::XFT).
#pragma once

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace xh {

// Writes folder/fonts.conf, whose one font folder (folder/fonts) is empty and whose cache is in
// folder too; gives its path, for FONTCONFIG_FILE.
inline std::string write_empty_fontconfig(const std::string& folder) {
    const std::string fonts = folder + "/fonts";
    std::filesystem::create_directory(fonts);
    const std::string file = folder + "/fonts.conf";
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           "<fontconfig>\n"
                           "  <dir>"
                        << fonts << "</dir>\n  <cachedir>" << folder
                        << "/fontcache</cachedir>\n"
                           "</fontconfig>\n";
    return file;
}

// How many fonts fontconfig lists under that configuration, as fc-list counts them; nothing when
// the file cannot be read.
inline std::optional<int> fonts_listed(const std::string& config_file) {
    FcConfig* config = FcConfigCreate();
    std::optional<int> count;
    if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(config_file.c_str()),
                             FcTrue) &&
        FcConfigBuildFonts(config)) {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
        if (FcFontSet* set = FcFontList(config, pattern, objects)) {
            count = set->nfont;
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return count;
}

}  // namespace xh
