#include "checker/settings_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "checker/concat.h"
#include "checker/file_bytes.h"
#include "checker/setting_text.h"
#include "checker/system_services.h"
#include "core/round_to_float.h"
#include "core/setting_number.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "ini/ini_bytes.h"
#include "ini/ini_line.h"
#include "ini/ini_text.h"
#include "ini/read_lines.h"

namespace checker {

namespace {

// Adds a problem and its action, each given as the parts of its sentence: joined here once,
// rather than as strings each caller builds, moves and frees.
void Advise(std::vector<Advice>& advice, std::initializer_list<TextPart> problem,
            std::initializer_list<TextPart> action) {
    advice.push_back({Concat(problem), Concat(action)});
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    ini::foldKey(folded);
    return folded;
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn one folded name
// into the other, names of at most `Longest` characters.
constexpr std::size_t Longest = 24;
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::size_t d[Longest + 1][Longest + 1];
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

static_assert(std::ranges::all_of(core::SettingList,
                                  [](const core::Setting& setting) {
                                      return std::string_view(setting.key).size() + 2 <= Longest;
                                  }),
              "a misspelling of every key must fit EditDistance");

// Whether one or two edits turn `key` into `wanted`. Names that differ more in length cannot
// be that close, and are not compared: a key may be as long as a line.
bool CloseTo(std::string_view key, std::string_view wanted) {
    const std::size_t longer = std::max(key.size(), wanted.size());
    const std::size_t shorter = std::min(key.size(), wanted.size());
    return longer - shorter <= 2 && longer <= Longest && EditDistance(key, wanted) <= 2;
}

// What a value of each troublesome kind does, for the setting kept in `store`: what the plug-in
// passes to the game or what it does to the camera. A setting without an entry here gets no
// warning about such values: what they do is not known to the checker.
struct Effects {
    const float* store;
    const char* infinite;
    const char* negativeInfinite;
    const char* notANumber;
    const char* negative;
    const char* negativeAction;  // the start of a sentence ending in a line with `instead`
    float instead;
    const char* zero;  // nothing when 0 is an ordinary value
    // The shake's strength is the speed times the value: the effects above are what the
    // plug-in passes the game.
    bool strength;
    // Below 0, every speed is above it: the negative effects end in the strength asked for
    // while the vehicle stands still, 0 times ShakeIntensity, and this.
    const char* standingStill;
};

constexpr Effects KnownEffects[] = {
    {&core::ShakeIntensity, "an infinite strength while the vehicle moves.",
     "a strength of minus infinity while the vehicle moves.", "a strength of NaN.",
     "a strength below 0 (the speed times it).",
     "For a shake, write a number above 0, for example ",
     core::SettingOf(core::ShakeIntensity).sample, "the shake is off.", true, nullptr},
    {&core::RequiredSpeed, "no speed is above it, so the camera never shakes.",
     "every speed is above it, so the plug-in asks for a shake of strength ",
     "no speed compares above it, so the camera never shakes.",
     "every speed is above it, so the plug-in asks for a shake of strength ",
     "To shake at any movement and never standing still, write ", 0.0f, nullptr, false,
     " even while the vehicle stands still."},
};
// Compared with the first entry only: telling two distinct objects' addresses apart is no
// constant expression for every compiler (GCC's address sanitiser among them).
static_assert(core::SettingList.front().store == &core::ShakeIntensity,
              "a vehicle standing still shakes the camera by ShakeIntensity, checked first");

const Effects* EffectsOf(const core::Setting& setting) {
    for (const Effects& effects : KnownEffects) {
        if (effects.store == setting.store) {
            return &effects;
        }
    }
    return nullptr;
}

// A good line to write for `setting`: the sample file's.
std::string ExampleLine(const core::Setting& setting) {
    return Concat({setting.key, " = ", SettingText(setting.sample)});
}

// Every setting's key in the list's order, as "A", "A and B" or "A, B and C"; each followed by
// " is " and its missing value when `missingValues`.
std::string EverySetting(bool missingValues) {
    std::string joined;
    for (std::size_t i = 0; i < core::SettingList.size(); ++i) {
        const core::Setting& setting = core::SettingList[i];
        joined += i == 0 ? "" : i + 1 == core::SettingList.size() ? " and " : ", ";
        joined += setting.key;
        if (missingValues) {
            joined += " is " + SettingText(setting.missing);
        }
    }
    return joined;
}

// What the plug-in uses when it finds no setting at all.
std::string WhatNoSettingsGive() {
    const float missing = core::SettingList.front().missing;
    for (const core::Setting& setting : core::SettingList) {
        if (std::bit_cast<std::uint32_t>(setting.missing) !=
            std::bit_cast<std::uint32_t>(missing)) {
            return EverySetting(true);
        }
    }
    return (core::SettingList.size() == 2 ? "both settings are " : "every setting is ") +
           SettingText(missing);
}

// "1,5" meant 1.5: the number's text, a point, and the digits after the comma.
std::string WithDecimalPoint(std::string_view number, std::string_view rest) {
    std::size_t digits = 1;
    while (digits < rest.size() && ini::isDecimalDigit(rest[digits])) {
        ++digits;
    }
    return Concat({number, ".", rest.substr(1, digits - 1)});
}

// ", and 5 is 100 times the sample file's 0.05" when `value` is ten or more times the sample's.
std::string TimesTheSample(const core::Setting& setting, float value) {
    const double times = static_cast<double>(value) / static_cast<double>(setting.sample);
    if (setting.sample == 0.0f || !(times >= 10.0) || !std::isfinite(times)) {
        return "";
    }
    return Concat({", and ", SettingText(value), " is ",
                   std::to_string(static_cast<unsigned>(times + 0.5)), " times the sample file's ",
                   SettingText(setting.sample)});
}

// What the text after the number, which the plug-in ignores, was probably meant to say.
void AdviseAboutTextAfterTheNumber(SettingCheck& check, const std::string& quoted,
                                   std::string_view number, std::string_view rest, float value) {
    const core::Setting& setting = *check.setting;
    const std::string read = SettingText(value);
    const char* const ignored = ": what follows the number is ignored.";
    if (check.joined) {
        Advise(check.warnings,
               {quoted, " is read as ", read,
                ": a carriage return alone joined the next line to it, and what follows the "
                "number is ignored."},
               {"Save the file with Windows line ends (CR LF): the next line then reads on "
                "its own."});
    } else if (ini::trimmed(rest).starts_with('%')) {
        Advise(check.warnings,
               {quoted, " is read as ", read, ": the plug-in ignores the %",
                TimesTheSample(setting, value), "."},
               {"Write the number without %: ", number, "% is ", setting.key, " = ",
                SettingText(core::RoundToFloat(static_cast<double>(value) / 100.0)), "."});
    } else if (rest.size() > 1 && rest[0] == ',' && ini::isDecimalDigit(rest[1])) {
        Advise(check.warnings, {quoted, " is read as ", read, ignored},
               {"Numbers take a point, not a comma: write ", WithDecimalPoint(number, rest), "."});
    } else {
        Advise(check.warnings, {quoted, " is read as ", read, ignored},
               {"Keep comments on lines of their own, starting with ';'."});
    }
}

// A finite strength setting so large or so small that the shake it gives is not what it looks.
void AdviseAboutTheStrength(SettingCheck& check, const std::string& quoted, float value) {
    if (!(value > 0.0f) || !std::isfinite(value)) {
        return;  // warned about as such
    }
    const std::string example = ExampleLine(*check.setting);
    if (value < std::numeric_limits<float>::min()) {
        Advise(
            check.warnings,
            {quoted, " is so small that the strength, the speed times it, is too small to show."},
            {"Write a number such as ", example, "."});
        return;
    }
    // The speed from which the strength is infinite: beyond any speed a vehicle reaches when
    // above a million.
    const float infiniteFrom = core::RoundToFloat(0x1.ffffffp+127 / static_cast<double>(value));
    if (infiniteFrom > 1e6f) {
        return;
    }
    // Rounded up, a speed at which it is infinite too.
    const float from = std::ceil(infiniteFrom);
    Advise(check.warnings,
           {quoted, " is so large that the strength is infinite from speed ", SettingText(from),
            " on."},
           {"Write a number such as ", example, "."});
}

// `intensity` is ShakeIntensity's value, once checked.
void CheckValue(SettingCheck& check, float intensity) {
    const core::Setting& setting = *check.setting;
    const std::optional<core::SettingNumberReading> number = core::ReadSettingNumber(check.text);
    const std::string quoted = Concat({setting.key, " = ", check.text});
    const std::string example = ExampleLine(setting);
    if (!number) {
        Advise(
            check.warnings,
            {quoted, " is not a number, so the plug-in uses ", SettingText(setting.missing), "."},
            {"Write a number, for example ", example, "."});
        return;
    }
    const core::SettingNumberReading& reading = *number;
    check.value = reading.value;
    // Values come trimmed from the reader, so the number starts the text and what follows it
    // ends in no whitespace.
    const std::string_view rest = std::string_view(check.text).substr(reading.length);
    if (!rest.empty()) {
        AdviseAboutTextAfterTheNumber(check, quoted,
                                      std::string_view(check.text).substr(0, reading.length), rest,
                                      reading.value);
    }
    const Effects* const known = EffectsOf(setting);
    if (known == nullptr) {
        return;
    }
    const Effects& effects = *known;
    const float value = reading.value;
    const bool negative = value < 0.0f;
    const char* what = std::isnan(value)   ? " is not a number (NaN): "
                       : std::isinf(value) ? " is beyond the largest number a setting holds: "
                       : negative          ? " is below 0: "
                                           : nullptr;
    if (what != nullptr) {
        const char* effect = std::isnan(value)    ? effects.notANumber
                             : !std::isinf(value) ? effects.negative
                             : negative           ? effects.negativeInfinite
                                                  : effects.infinite;
        const char* const action = std::isnan(value) ? "Write a number, for example "
                                   : negative        ? effects.negativeAction
                                                     : "Write a smaller number, for example ";
        const std::string instead =
            negative ? Concat({setting.key, " = ", SettingText(effects.instead)}) : example;
        // 0 times an infinite ShakeIntensity, or a NaN, is NaN.
        const bool standing = negative && effects.standingStill != nullptr;
        Advise(
            check.warnings,
            {quoted, what,
             effects.strength ? "each time it shakes the camera, the plug-in passes the game " : "",
             effect,
             !standing                  ? ""
             : std::isfinite(intensity) ? "0"
                                        : "NaN",
             standing ? effects.standingStill : ""},
            {action, instead, "."});
    } else if (value == 0.0f && effects.zero != nullptr && rest.empty()) {
        Advise(check.warnings, {setting.key, " is 0: ", effects.zero},
               {"Set it above 0 to turn the shake on, for example ", example, "."});
    }
    if (effects.strength) {
        AdviseAboutTheStrength(check, quoted, value);
    }
}

// The file as the plug-in reads it: by its name, from its folder as the current one.
std::optional<ini::IniSection> ReadAsThePlugInDoes(const std::string& path) {
    const std::optional<std::string> name = NarrowFileName(FileNameOf(path));
    const std::optional<std::string> previous = CurrentFolder();
    if (!name || !previous || !EnterFolder(FolderOf(path))) {
        return std::nullopt;
    }
    std::optional<ini::IniSection> main = core::ReadSettingsFile(*name);
    EnterFolder(*previous);
    return main;
}

// Text saved as UTF-16: a byte-order mark, or ASCII letters each followed (or preceded) by a
// zero byte.
bool LooksLikeUtf16(std::string_view text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return true;
    }
    const std::size_t sample = std::min<std::size_t>(text.size() & ~std::size_t{1}, 512);
    if (sample < 4) {
        return false;
    }
    std::array<std::size_t, 2> zeros{};
    for (std::size_t i = 0; i < sample; ++i) {
        zeros[i % 2] += text[i] == '\0';
    }
    const std::size_t half = sample / 2;
    return (zeros[1] * 10 >= half * 9 && zeros[0] * 10 <= half) ||
           (zeros[0] * 10 >= half * 9 && zeros[1] * 10 <= half);
}

// A line "Key: value" that sets `key` with ':' for '=', which the plug-in ignores.
bool SetsWithColon(std::string_view line, std::string_view key) {
    const std::string_view trimmed = ini::trimmed(line);
    if (trimmed.size() <= key.size() || Folded(trimmed.substr(0, key.size())) != Folded(key)) {
        return false;
    }
    return ini::trimmed(trimmed.substr(key.size())).starts_with(':');
}

// A carriage return that does not end a line: the plug-in's reading drops it, joining the
// lines on either side. Before a line feed, even after more returns or zero bytes, it is the
// return of a Windows line end.
bool HasLoneCarriageReturn(std::string_view text) {
    for (std::size_t at = text.find('\r'); at != std::string_view::npos;
         at = text.find('\r', at + 1)) {
        const std::size_t next = text.find_first_not_of(std::string_view("\r\0", 2), at);
        if (next != std::string_view::npos && text[next] != '\n') {
            return true;
        }
    }
    return false;
}

// For each line as the plug-in splits them, at line feeds: whether it holds a carriage return
// alone, which joined lines into it.
std::vector<bool> JoinedLines(std::string_view text) {
    std::vector<bool> joined;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\n', at);
        joined.push_back(HasLoneCarriageReturn(text.substr(at, end - at)));
        if (end == std::string_view::npos) {
            return joined;
        }
        at = end + 1;
    }
}

// Where the settings were written, line by line, by the plug-in's own line rules.
// `joined` is JoinedLines of the text.
void LookThroughLines(SettingsCheck& check, char* text, std::size_t size,
                      const std::vector<bool>& joined) {
    ini::LineViews lines = ini::readLines(text, size);
    std::optional<std::string> section;  // as written; none above the first section line
    bool inMain = false;
    bool setsAnything = false;
    for (std::size_t index = 0; const auto line = lines.next(); ++index) {
        const ini::IniLineParts parts = ini::classifyLine(*line);
        if (parts.kind == ini::IniLineKind::Section) {
            section = std::string(parts.name);
            inMain = Folded(parts.name) == "main";
            check.mainSections += inMain;
            continue;
        }
        if (parts.kind == ini::IniLineKind::Unrecognised && inMain) {
            for (SettingCheck& setting : check.settings) {
                if (SetsWithColon(*line, setting.setting->key)) {
                    setting.withColon = ini::trimmed(*line);
                }
            }
        }
        if (parts.kind != ini::IniLineKind::KeyValue) {
            continue;
        }
        setsAnything = true;
        const std::string key = ini::unescapeKey(parts.name);
        const std::string folded = Folded(key);
        for (SettingCheck& setting : check.settings) {
            const std::string wanted = Folded(setting.setting->key);
            if (folded == wanted) {
                if (inMain) {
                    ++setting.times;
                    setting.joined = joined[index];
                } else {
                    check.otherSection = section.value_or("");
                    check.beforeSections = !section;
                }
            } else if (inMain && CloseTo(folded, wanted)) {
                setting.misspelling = key;
            }
        }
    }
    check.noSettingLines = !section && !setsAnything;
}

void LookThroughFile(SettingsCheck& check, const std::string& path) {
    const FileBytes bytes(path);
    if (!bytes.open() || bytes.size() > std::numeric_limits<std::size_t>::max()) {
        return;
    }
    const auto size = static_cast<std::size_t>(bytes.size());
    const std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
    if (!text || !bytes.read(0, {reinterpret_cast<std::uint8_t*>(text.get()), size})) {
        return;
    }
    const std::string_view whole(text.get(), size);
    check.utf16 = LooksLikeUtf16(whole);
    check.carriageReturns = HasLoneCarriageReturn(whole);
    check.blank = ini::trimmed(whole).empty();
    LookThroughLines(check, text.get(), size, JoinedLines(whole));
}

void AdviseAboutFile(const SettingsCheck& check, std::vector<Advice>& advice,
                     const std::string& name) {
    const char* const copy = "opy velmorant.ini from the zip over it, then set your values.";
    if (check.utf16) {
        Advise(advice,
               {name,
                " is saved as UTF-16 (Unicode). The plug-in reads it "
                "byte by byte, which can hide [MAIN] and the settings "
                "from it."},
               {"Save it as UTF-8 or ANSI: in Notepad, File > Save As, Encoding."});
        return;
    }
    if (check.carriageReturns) {
        Advise(advice,
               {name,
                " ends lines with a carriage return (CR) alone: the "
                "plug-in ends a line only at a line feed, so it reads "
                "the lines on either side as one."},
               {"Save it with Windows line ends (CR LF), as Notepad++ does "
                "with Edit > EOL Conversion > Windows; or c",
                copy});
        return;
    }
    if (check.blank || check.noSettingLines) {
        Advise(advice,
               {name, check.blank ? " is empty" : " has no section and no settings in it", ", so ",
                WhatNoSettingsGive(), "."},
               {"C", copy});
        return;
    }
    if (check.mainSections > 1) {
        Advise(advice,
               {name, " has ", std::to_string(check.mainSections),
                " [MAIN] sections. The plug-in reads them as one, in order: "
                "of a setting given in more than one, the last line counts."},
               {"Merge them into one [MAIN] section."});
    }
    if (check.mainSection()) {
        return;
    }
    if (check.beforeSections) {
        Advise(advice,
               {"The settings stand above every section line, so the plug-in does "
                "not see them."},
               {"Put the line [MAIN] above them."});
    } else if (!check.otherSection.empty()) {
        Advise(advice,
               {"The settings are under [", check.otherSection,
                "], not [MAIN], so the plug-in does not see them."},
               {"Change the line [", check.otherSection, "] to [MAIN]."});
    } else {
        Advise(advice, {name, " has no [MAIN] line, so the plug-in finds no settings in it."},
               {"Put the line [MAIN] above ", EverySetting(false), "."});
    }
}

void AdviseAboutMissingSetting(const SettingsCheck& check, SettingCheck& setting) {
    const std::string_view key = setting.setting->key;
    const std::string missing = SettingText(setting.setting->missing);
    if (!setting.withColon.empty()) {
        const std::string_view value = ini::trimmed(
            std::string_view(setting.withColon).substr(setting.withColon.find(':') + 1));
        Advise(setting.warnings,
               {setting.withColon,
                " in [MAIN] has ':' where the plug-in needs '=', so the "
                "plug-in uses ",
                missing, " for ", key, "."},
               {"Write ", key, " = ", value, "."});
    } else if (!setting.misspelling.empty()) {
        Advise(setting.warnings,
               {setting.misspelling, " in [MAIN] is not a setting Velmorant knows; it is probably ",
                key, " misspelt, so the plug-in uses ", missing, " for ", key, "."},
               {"Correct it to ", key, "."});
    } else if (check.mainSection() && !check.utf16 && !check.carriageReturns) {
        Advise(setting.warnings, {key, " is not set in [MAIN], so the plug-in uses ", missing, "."},
               {"Add the line ", ExampleLine(*setting.setting), " under [MAIN]."});
    }
}

// A setting given on more than one line of [MAIN]: the plug-in keeps the last.
void AdviseAboutRepeatedSetting(SettingCheck& setting) {
    if (setting.times < 2) {
        return;
    }
    const std::string_view key = setting.setting->key;
    Advise(setting.warnings,
           {key, " is set ", std::to_string(setting.times),
            " times in [MAIN]: the plug-in takes the last, ", key, " = ", setting.text, "."},
           {"Delete the ", key, " lines you do not mean, keeping one."});
}

}  // namespace

SettingsCheck::SettingsCheck() {
    for (std::size_t i = 0; i < settings.size(); ++i) {
        settings[i].setting = &core::SettingList[i];
        settings[i].value = core::SettingList[i].missing;
    }
}

SettingsCheck CheckSettingsFile(const std::string& path) {
    SettingsCheck check;
    const PathKind kind = KindOfPath(path);
    check.textFileBeside = KindOfPath(path + ".txt") == PathKind::File;
    if (kind == PathKind::Missing) {
        return check;
    }
    if (kind == PathKind::Folder) {
        check.file = SettingsCheck::File::Folder;
        return check;
    }
    const std::optional<ini::IniSection> main = ReadAsThePlugInDoes(path);
    if (!main) {
        check.file = SettingsCheck::File::Unreadable;
        return check;
    }
    check.file = SettingsCheck::File::Read;
    LookThroughFile(check, path);
    for (SettingCheck& setting : check.settings) {
        setting.set = main->contains(setting.setting->key);
        if (setting.set) {
            setting.text = main->get(setting.setting->key);
            // Which of its lines counts is said first, then what that line's value does.
            AdviseAboutRepeatedSetting(setting);
            CheckValue(setting, check.of(core::ShakeIntensity).value);
        } else {
            AdviseAboutMissingSetting(check, setting);
        }
    }
    return check;
}

std::vector<Advice> SettingsAdvice(const SettingsCheck& check, const std::string& name) {
    std::vector<Advice> advice;
    switch (check.file) {
        case SettingsCheck::File::Missing:
            if (check.textFileBeside) {
                Advise(advice,
                       {name, " is missing, but ", name,
                        ".txt is here: Windows hides the ending .txt."},
                       {"Rename ", name, ".txt to ", name,
                        " (in Explorer, View > File name extensions)."});
            } else {
                Advise(advice,
                       {name, " is not there, so ", WhatNoSettingsGive(),
                        WhatKeepsTheCameraStill(check) ? " and the camera never shakes" : "", "."},
                       {"Copy velmorant.ini from the zip next to the game's program."});
            }
            return advice;
        case SettingsCheck::File::Folder:
            Advise(advice, {name, " is a folder, not a settings file."},
                   {"Remove that folder and copy velmorant.ini from the zip."});
            return advice;
        case SettingsCheck::File::Unreadable:
            Advise(advice, {name, " cannot be read, so ", WhatNoSettingsGive(), "."},
                   {"Check that it is yours to read, or copy it again from the zip."});
            return advice;
        case SettingsCheck::File::Read:
            break;
    }
    AdviseAboutFile(check, advice, name);
    if (check.textFileBeside) {
        Advise(advice,
               {name,
                ".txt is here too, which the plug-in never reads "
                "(Explorer may show both as ",
                name, ")."},
               {"Copy any change you made in ", name, ".txt into ", name, ", then delete ", name,
                ".txt."});
    }
    for (const SettingCheck& setting : check.settings) {
        for (const Advice& warning : setting.warnings) {
            advice.push_back(warning);
        }
    }
    return advice;
}

std::optional<StillCamera> WhatKeepsTheCameraStill(const SettingsCheck& check) {
    const SettingCheck& intensity = check.of(core::ShakeIntensity);
    if (intensity.value == 0.0f) {
        // Written as a plain 0, its one warning is that the shake is off.
        return StillCamera{
            &intensity, intensity.warnings.size() == 1 ? " is 0, the shake is off" : " reads as 0"};
    }
    const SettingCheck& required = check.of(core::RequiredSpeed);
    if (std::isnan(required.value)) {
        return StillCamera{&required, " is not a number (NaN)"};
    }
    if (required.value == std::numeric_limits<float>::infinity()) {
        return StillCamera{&required, " is beyond every speed"};
    }
    return std::nullopt;
}

}  // namespace checker
