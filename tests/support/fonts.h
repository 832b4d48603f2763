// The outline fonts of this machine that tests render from (Debian's
// fonts-dejavu-core, fonts-wqy-zenhei and fonts-blankenburg).
#pragma once

#define BFM_DEJAVU_FOLDER "/usr/share/fonts/truetype/dejavu"
constexpr const char* kDejaVuFolder = BFM_DEJAVU_FOLDER;
constexpr const char* kDejaVuSans = BFM_DEJAVU_FOLDER "/DejaVuSans.ttf";
constexpr const char* kDejaVuSerif = BFM_DEJAVU_FOLDER "/DejaVuSerif.ttf";
constexpr const char* kDejaVuOblique = BFM_DEJAVU_FOLDER "/DejaVuSans-Oblique.ttf";
constexpr const char* kWqyZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr const char* kBlankenburg = "/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf";
