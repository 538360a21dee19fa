// Why a bulletin may not be opened where its path points, in the words of both the run's failure
// line and the check's problem line: the check promises to say what a run would meet, so the two
// must never drift apart.
#pragma once

#include <string_view>

namespace nuvik {

// The bulletin would be written over an input of the very same run.
inline constexpr std::string_view kNamesSettingsFile = "names the settings file";
inline constexpr std::string_view kNamesCallersLog = "names the callers log";
inline constexpr std::string_view kNamesColorFile = "names NUVIK.COL";
// An earlier bulletin of the run already holds that file.
inline constexpr std::string_view kNamesAnotherBulletin = "names the same file as another bulletin";
// Another program holds one of the two locks a bulletin is opened under.
inline constexpr std::string_view kHeldByAnotherProgram = "held by another program";
// Another program put a file of its own in place of the bulletin this run held: it is kept.
inline constexpr std::string_view kReplacedMeanwhile =
    "another program put a file in its place during the run";

}  // namespace nuvik
