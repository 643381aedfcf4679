// The palette's settings file and the list of target CADs are edited by hand and by other
// programs: anything reads, and what is written reads back to the same.
#include <string>
#include <vector>

#include "options/cad_list_file.h"
#include "options/profile_file.h"
#include "options/settings_file.h"
#include "targets.h"

namespace tarsel::fuzz {
namespace {

// The settings as a fresh file holds them.
std::string Written(const options::PaletteSettings& settings) {
    options::ProfileFile profile;
    options::WriteSettings(settings, profile);
    return profile.Serialize().bytes;
}

void SettingsRoundTrip(std::string_view bytes) {
    const options::ScreenLayout layout;
    options::PaletteSettings first;
    options::ReadSettings(options::ProfileFile::FromBytes(bytes), layout, first);
    std::string once;
    try {
        once = Written(first);
    } catch (const options::ProfileFileError&) {
        return;  // a value no profile line can hold is refused, naming the key
    }
    options::PaletteSettings second;
    options::ReadSettings(options::ProfileFile::FromBytes(once), layout, second);
    if (Written(second) != once) Broken("settings", "settings written do not read back");
}

std::vector<std::string> UnreadableBytes(const options::CadListFile& list) {
    std::vector<std::string> bytes;
    for (const options::UnreadableCadListLine& line : list.unreadable) bytes.push_back(line.bytes);
    return bytes;
}

void CadListRoundTrip(std::string_view bytes) {
    const options::CadListFile list = options::ParseCadList(bytes);
    options::CadListBytes saved;
    try {
        saved = options::SerializeCadList(list.lines, list);
    } catch (const options::CadListFileError& e) {
        Broken("settings", std::string("a CAD list read cannot be saved: ") + e.what());
    }
    const options::CadListFile back = options::ParseCadList(saved.bytes);
    if (back.lines != list.lines) Broken("settings", "a CAD list changed on saving");
    // The lines that could not be read are kept, each whole and in order.
    if (UnreadableBytes(back) != UnreadableBytes(list)) {
        Broken("settings", "a CAD list lost or changed a line it could not read");
    }
}

}  // namespace

void FuzzSettings(Input input) {
    SettingsRoundTrip(AsText(input));
    CadListRoundTrip(AsText(input));
}

}  // namespace tarsel::fuzz
