// Runs the built qvsetup as a user would, in a fresh configuration folder per case, and
// compares its standard output and exit code byte for byte; then checks what it stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hook/engine/definition_profile.h"
#include "platform/system/boot_drive.h"
#include "tests/setup/crafted_profile.h"
#include "tests/setup/program_run.h"
#include "tests/support/temp_folder.h"

namespace quarvel::testing {
namespace {

using engine::DefinitionSet;

// Crafted profiles are always written here. A case that leads the program to another file sets
// checkPath as well, and uses NoProfile so that nothing lies at this path.
constexpr const char* kProfile = "C:\\OS2\\QUARVEL.INI";  // where the default path leads

// Key indexes of the keys the cases use.
constexpr int kQuote = 0, kA = 21, kAltA = 43, kCtrlF1 = 138, kF1 = 204, kF2 = 208, kF3 = 209,
              kShiftF1 = 282, kShowMain = 339;

// Expected with exit code 255 when a run has no work: no arguments, a key word alone, or only
// match, maximize, profile and quiet options. It must match to the last blank and line end, since
// the whole output is compared.
const std::string kUsage =
    "Correct Usage:\n"
    "  QVSETUP keyname|toggle|@textfile session|function [/option ...]\n"
    "Where </option> can be one or more of the following:\n"
    "  /F<inifile>\n"
    "    Where <inifile> is the ini file to modify.\n"
    "    If omitted, /OS2/QUARVEL.INI is the default.\n"
    "    Don't leave a blank after the 'F'.\n"
    "  /Exact | /Partial\n"
    "    match of session name.\n"
    "  /Max | /Nomax\n"
    "    Maximize or do not maximize on switch.\n"
    "  /Skip | /All\n"
    "    To skip minimized or jump to all toggle sessions.\n"
    "  /Loop | /One\n"
    "    To loop through sessions of the same name or first only.\n"
    "  /Hidden | /Jump\n"
    "    Hidden session bypass or jump to all sessions.\n"
    "  /Display\n"
    "    displays the current settings.\n"
    "  /Words\n"
    "    displays the function and toggle keywords.\n"
    "  /Keys\n"
    "    displays the key names.\n"
    "  /Quiet\n"
    "    suppresses informational messages.\n"
    "Only the first letter of each option is required.\n";
// Expected from the program built without the resource module, and then only if the run has work
// to do; without work the usage text comes first.
const std::string kNoQvres =
    "Error: Cannot load QVRES.DLL\n"
    "       This program will only work with Quarvel 2.2.1 or 2.3.0\n";
// Opens the output of a run that reads a complete profile of level 220. Cases with NoProfile or
// /Quiet do not expect it, and a "not found" message for an item comes before it.
const std::string kLevel220 = "* INI file is at level 220. (NEWEST is 220)\n";
// The tail of a definitions listing when the settings are skipflag 0, loopflag 1 and skiphide 1.
const std::string kDefaultSettings =
    "/Skip- *minimized is OFF.\n/Loop+ *through all is ON.\n/Hidden+ *session bypass is ON.\n";

// Selects which of two built programs a case runs; the test turns the value into a path that the
// build supplies as a macro.
enum class Program { kQvsetup, kWithoutQvres };

// One run of the program and what must come of it. The table fills the members by position, so
// their order matters and trailing ones may be left out. "{dir}" is replaced in the arguments, the
// output, the file contents and checkPath, but not in file names. The hooks are plain function
// pointers, so the lambdas given for them cannot capture anything.
struct GoldenCase {
  // Also becomes the test's name, with each character that is not a letter or digit turned into an
  // underscore. Two names must still differ after that, because the test framework refuses
  // duplicates.
  const char* name;
  std::vector<std::string> arguments;  // "{dir}" stands for the case's folder
  // The complete standard output, not a part of it: a message too many fails the case just as a
  // missing one does.
  std::string out;
  // In the table, 0 goes with a profile that was written and 255 with one left as it was. A
  // listing alone therefore expects 255 although it prints what was asked for.
  int exitCode;
  // The profile at kProfile before the run: the built-in definitions at level 220 unless
  // changed here; NoProfile for none at all.
  void (*craft)(CraftedProfile&) = nullptr;
  // Checks the profile at checkPath after the run; without a check it must be untouched.
  void (*check)(const StoredProfile&) = nullptr;
  // Pairs of file name and content. The content is written in binary, so CR LF in a string reaches
  // the program unchanged.
  std::vector<std::pair<std::string, std::string>> files = {};  // written in the case's folder
  Program program = Program::kQvsetup;
  // Where the test looks before and after the run. It may name something other than a profile: the
  // case that cannot write its profile looks at the plain file standing in the way.
  std::string checkPath = kProfile;
};

// The test framework finds this by argument lookup and prints the case's name in failures, instead
// of a dump of the object's bytes.
void PrintTo(const GoldenCase& golden, std::ostream* os) { *os << golden.name; }

// Replaces every occurrence of `from`, left to right. `from` must not be empty, because an empty
// string is found at every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that itself contains `from` is
  // not replaced again. With "{dir}/my.ini" and "/tmp/a" the text becomes "/tmp/a/my.ini" and the
  // next search starts at 6.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Reads the whole file without changing line ends. A file that cannot be opened gives a marker
// text, not an empty string, so comparing before and after also notices a file that was created or
// removed.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<no file>";
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Turns a path as the program takes it, with drive letter or POSIX, into one that can be opened
// here. The path must be one that maps, since value() has no result to give otherwise.
std::string MappedPath(const std::string& path) { return platform::MapDrivePath(path).value(); }

// Serves as a marker: the test compares a case's craft pointer with this function's address and
// then writes no profile. A null craft means something else, the built-in definitions at level
// 220.
void NoProfile(CraftedProfile&) {}

// Definitions with nothing bound, for listings that should show only what a case binds.
void Unbind(CraftedProfile& profile) { profile.set.defs.fill(0); }

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Slot names S1 .. S32: every session slot taken.
void FillAllSlots(CraftedProfile& profile) {
  // Arrays count slots from 0 while names and messages count from 1, so index 0 gets "S1" and
  // index 31 gets "S32".
  for (int slot = 0; slot < engine::kSessionSlots; ++slot) {
    SetName(profile.set.sessname[static_cast<std::size_t>(slot)], "S" + std::to_string(slot + 1));
  }
}

// The table of all cases, built on the first call and kept for the rest of the run. The expected
// texts above are initialized by then, and the reference stays valid for whoever reads the table.
const std::vector<GoldenCase>& Cases() {
  static const std::vector<GoldenCase> cases = {
      // --- No work, and the errors that end a run at once.
      {"no arguments print the usage", {}, kUsage, 255},
      {"a key word alone is no work", {"F1"}, kUsage, 255},
      {"match, maximize, profile and quiet options alone are no work",
       {"F1", "/Exact", "/Max", "/Fother.ini", "/Quiet"}, kUsage, 255},
      {"an unknown option is reported and the rest is still done", {"/Zoom", "/Skip"},
       "Error: unknown command line option: /Zoom\n* Skip minimized is now ON.\n", 0, NoProfile,
       [](const StoredProfile& p) {
         // A new profile: the defaults of a run and the change, all nine items.
         EXPECT_EQ(p.set.skipflag, 1u);
         EXPECT_EQ(p.set.loopflag, 1u);
         EXPECT_EQ(p.set.skiphide, 1u);
         EXPECT_EQ(p.set.defs[kShowMain], engine::HOTVIEW);
       }},
      {"a missing text file ends the run at once", {"/Skip", "@nothere.txt", "/Display"},
       "Error: cannot open text file nothere.txt\n", 255},
      {"a run with work needs the resource module", {"/Skip"}, kNoQvres, 255, nullptr, nullptr, {},
       Program::kWithoutQvres},
      {"a run without work does not need the resource module", {}, kUsage, 255, nullptr, nullptr,
       {}, Program::kWithoutQvres},
      {"a profile path longer than 259 characters is refused", {"/F" + Repeat('x', 260), "/Skip"},
       "Error: the profile path is longer than 259 characters: " + Repeat('x', 260) + "\n", 255},

      // --- The setting options, their negations and their order.
      {"/Skip- turns skip minimized off", {"/Skip-"},
       kLevel220 + "* Skip minimized is now OFF.\n", 0, [](CraftedProfile& p) { p.set.skipflag = 1; },
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 0u); }},
      {"/All turns skip minimized off", {"/All"}, kLevel220 + "* Skip minimized is now OFF.\n", 0,
       [](CraftedProfile& p) { p.set.skipflag = 1; },
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 0u); }},
      {"-s and /sKIP are /Skip", {"-s", "/sKIP"}, kLevel220 + "* Skip minimized is now ON.\n", 0,
       nullptr, [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 1u); }},
      {"the later of /Skip and /All wins", {"/Skip", "/All"},
       kLevel220 + "* Skip minimized is now OFF.\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 0u); }},
      {"/Loop after /One turns loop through all on", {"/One", "/Loop"},
       kLevel220 + "* Loop through all is now ON.\n", 0, [](CraftedProfile& p) { p.set.loopflag = 0; },
       [](const StoredProfile& p) { EXPECT_EQ(p.set.loopflag, 1u); }},
      {"/Loop- turns loop through all off", {"/Loop-"}, kLevel220 + "* Loop through all is now OFF.\n",
       0, nullptr, [](const StoredProfile& p) { EXPECT_EQ(p.set.loopflag, 0u); }},
      {"/Hidden- and /Jump turn the bypass off, /Hidden on", {"/Hidden-"},
       kLevel220 + "* Hidden session bypass is now OFF.\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skiphide, 0u); }},
      {"/Jump turns the bypass off", {"-J"}, kLevel220 + "* Hidden session bypass is now OFF.\n", 0,
       nullptr, [](const StoredProfile& p) { EXPECT_EQ(p.set.skiphide, 0u); }},
      {"/Hidden turns the bypass on", {"/hid"}, kLevel220 + "* Hidden session bypass is now ON.\n",
       0, [](CraftedProfile& p) { p.set.skiphide = 0; },
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skiphide, 1u); }},
      {"the three settings change in a fixed order", {"/Hidden-", "/One", "/Skip"},
       kLevel220 + "* Skip minimized is now ON.\n* Loop through all is now OFF.\n"
                   "* Hidden session bypass is now OFF.\n",
       0, nullptr, [](const StoredProfile& p) {
         // The options were given in the reverse order, yet the messages come as skip, loop,
         // hidden. Settings are gathered first and then applied in that order, not as they are
         // met.
         EXPECT_EQ(p.set.skipflag, 1u);
         EXPECT_EQ(p.set.loopflag, 0u);
         EXPECT_EQ(p.set.skiphide, 0u);
       }},
      {"/Quiet hides informational messages but not errors", {"/Q", "/Skip", "/Zoom"},
       "Error: unknown command line option: /Zoom\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 1u); }},

      // --- The match and maximize options of an assignment.
      {"/Exact then /Partial leaves only partial", {"F1", "notepad", "/Exact", "/Partial"},
       kLevel220 + "* Existing switch-to session 1 - NOTEPAD, assigned to key F1.\n", 0,
       [](CraftedProfile& p) {
         // Names are turned to upper case before they are looked up, so "notepad" on the command
         // line finds this slot and no second one is taken.
         SetName(p.set.sessname[0], "NOTEPAD");
         // The flag arrays are shifted by one against sessname: index 0 belongs to the toggle
         // ring, and session slot n, counted from 1, has its flags at index n. Slot 1 is
         // sessname[0] with flags at 1.
         p.set.exacflag[1] = 1;
         p.set.sessflag[1] = 1;
       },
       [](const StoredProfile& p) {
         // Key values below 12 are functions; sessions follow, as 12 plus the index in sessname.
         // Slot 1 is 12, slot 2 is 13 and slot 32 is 43.
         EXPECT_EQ(p.set.defs[kF1], 12);
         // The profile started with 1 here, so a 0 shows that /Partial was applied and that the
         // earlier /Exact did not survive it.
         EXPECT_EQ(p.set.exacflag[1], 0);
         EXPECT_EQ(p.set.sessflag[1], 1) << "no maximize option: the flag stays";
       }},
      {"/Exact- leaves the match flag, /Max then /Nomax clears maximize",
       {"F1", "NOTEPAD", "/Exact-", "/Max", "/Nomax"},
       kLevel220 + "* Existing switch-to session 1 - NOTEPAD, assigned to key F1.\n", 0,
       [](CraftedProfile& p) {
         SetName(p.set.sessname[0], "NOTEPAD");
         // Both flags start at 1, so that a flag left alone can be told from one that was cleared.
         p.set.exacflag[1] = 1;
         p.set.sessflag[1] = 1;
       },
       [](const StoredProfile& p) {
         // The negated form does not mean its opposite: /Exact- changes nothing, and it takes
         // /Partial to clear the match flag.
         EXPECT_EQ(p.set.exacflag[1], 1);
         // Of /Max and /Nomax the later one counts, here against both the earlier option and the
         // stored 1.
         EXPECT_EQ(p.set.sessflag[1], 0);
       }},
      {"/Max- leaves the maximize flag", {"F1", "NOTEPAD", "/M-", "-e"},
       kLevel220 + "* Existing switch-to session 1 - NOTEPAD, assigned to key F1.\n", 0,
       [](CraftedProfile& p) {
         SetName(p.set.sessname[0], "NOTEPAD");
         p.set.sessflag[1] = 1;
       },
       [](const StoredProfile& p) {
         // This 1 comes from -e on the command line, the one below from the crafted profile, which
         // /M- did not touch.
         EXPECT_EQ(p.set.exacflag[1], 1);
         EXPECT_EQ(p.set.sessflag[1], 1);
       }},

      // --- Where the profile is.
      {"/F names the profile by its full path", {"/F{dir}/my.ini", "/Skip"},
       "* Skip minimized is now ON.\n", 0, NoProfile,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 1u); }, {}, Program::kQvsetup,
       "{dir}/my.ini"},
      {"a /F path that begins with @ gets the boot drive", {"/F@:\\other.ini", "/Skip"},
       "* Skip minimized is now ON.\n", 0, NoProfile,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 1u); }, {}, Program::kQvsetup,
       "C:\\other.ini"},
      {"a drive path may not climb out of its drive's folder", {"/FC:\\..\\..\\x.ini", "/Skip"},
       "Error: \"..\" is not allowed in the profile path C:\\..\\..\\x.ini\n", 255, NoProfile,
       nullptr, {}, Program::kQvsetup, "{dir}/x.ini"},
      {"drive paths ignore letter case", {"/Fc:\\os2\\quarvel.ini", "/Skip"},
       kLevel220 + "* Skip minimized is now ON.\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.skipflag, 1u); }},
      {"a profile that cannot be written is an error", {"/F{dir}/plain/QUARVEL.INI", "/Skip"},
       "* Skip minimized is now ON.\nError: cannot write the profile {dir}/plain/QUARVEL.INI\n", 255,
       NoProfile, nullptr, {{"plain", "a file, so no folder of that name can be made"}},
       Program::kQvsetup, "{dir}/plain"},

      // --- Assignment of functions, sessions and toggle places.
      {"a function keyword in any case", {"F1", "HotView"},
       kLevel220 + "* Assigning function HOTVIEW to key F1.\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.defs[kF1], engine::HOTVIEW); }},
      {"a toggle function takes the ring's flags", {"F1", "togfor", "/E", "/M"},
       kLevel220 + "* Assigning function TOGFOR to key F1.\n", 0, nullptr,
       [](const StoredProfile& p) {
         // The key takes the function's code, while /Exact and /Max go to index 0, which the
         // toggle functions share. Binding a second key to one of them with other options would
         // change the flags for both.
         EXPECT_EQ(p.set.defs[kF1], engine::TOGFOR);
         EXPECT_EQ(p.set.exacflag[0], 1);
         EXPECT_EQ(p.set.sessflag[0], 1);
       }},
      {"other functions ignore the flags", {"F1", "LOCKUP", "/E", "/M"},
       kLevel220 + "* Assigning function LOCKUP to key F1.\n", 0, nullptr,
       [](const StoredProfile& p) {
         EXPECT_EQ(p.set.defs[kF1], engine::LOCKUP);
         // LOCKUP belongs to no session and is not a toggle function, so there is no entry for the
         // options to go to; the ring's flags must not pick them up.
         EXPECT_EQ(p.set.exacflag[0], 0);
         EXPECT_EQ(p.set.sessflag[0], 0);
       }},
      {"key names are case-sensitive", {"f1", "HOTVIEW"},
       kLevel220 + "* Cannot locate a match for f1.\n", 255},
      {"toggle places are lower case", {"Toggle01", "EDITOR"},
       kLevel220 + "* Cannot locate a match for Toggle01.\n", 255},
      {"a toggle place stores even a keyword as a name", {"toggle03", "togfor"},
       kLevel220 + "* Toggle session 3 assigned name TOGFOR.\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(NameOf(p.set.togname[2]), "TOGFOR"); }},
      {"a new session takes the first free slot", {"F2", "Mail Reader", "/Max"},
       kLevel220 + "* New switch-to session 2 - MAIL READER, assigned to key F2.\n", 0,
       [](CraftedProfile& p) { SetName(p.set.sessname[0], "EDITOR"); },
       [](const StoredProfile& p) {
         // EDITOR holds sessname[0], so the new name goes to index 1 and the key gets 12 + 1 = 13.
         EXPECT_EQ(p.set.defs[kF2], 13);
         EXPECT_EQ(NameOf(p.set.sessname[1]), "MAIL READER");
         // Slot 2 has its flags at index 2, not at the index of its name.
         EXPECT_EQ(p.set.sessflag[2], 1);
       }},
      {"with every slot taken a new name fails", {"F1", "NEW"},
       kLevel220 + "Error: No session names available and no match found.\n"
                   "* Cannot locate a match for F1.\n",
       255, FillAllSlots},
      {"with every slot taken a known name still works", {"F1", "s32"},
       kLevel220 + "* Existing switch-to session 32 - S32, assigned to key F1.\n", 0, FillAllSlots,
       [](const StoredProfile& p) { EXPECT_EQ(p.set.defs[kF1], 43); }},
      {"an empty target word matches the first free slot", {"F1", ""},
       kLevel220 + "* Existing switch-to session 1 - , assigned to key F1.\n", 0, nullptr,
       [](const StoredProfile& p) {
         // An unused slot has an empty name, which equals the empty target. The search thus
         // reports an existing session, and the key is bound to slot 1 although that slot still
         // counts as free.
         EXPECT_EQ(p.set.defs[kF1], 12);
         EXPECT_EQ(NameOf(p.set.sessname[0]), "");
       }},
      {"a name of 84 characters is refused", {"F1", Repeat('a', 84)},
       kLevel220 + "Error: Name longer than 83 characters: " + Repeat('A', 84) + "\n" +
           "* Cannot locate a match for F1.\n",
       255},
      {"a name of 83 characters is stored whole", {"toggle32", Repeat('b', 83)},
       kLevel220 + "* Toggle session 32 assigned name " + Repeat('B', 83) + ".\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(NameOf(p.set.togname[31]), Repeat('B', 83)); }},
      {"an escaped tab is stored as a tab and shown as typed", {"F1", "a\\09b"},
       kLevel220 + "* New switch-to session 1 - A\\09B, assigned to key F1.\n", 0, nullptr,
       [](const StoredProfile& p) { EXPECT_EQ(NameOf(p.set.sessname[0]), "A\tB"); }},

      // --- Text files.
      {"text file lines: comments, quoted names, options anywhere",
       {"@lines.txt"},
       kLevel220 +
           "* New switch-to session 1 - MY EDITOR, assigned to key F1.\n"
           "* Existing switch-to session 1 - MY EDITOR, assigned to key F2.\n"
           "* New switch-to session 2 - A - B, assigned to key Shift+F1.\n"
           "* Cannot locate a match for \"Ctrl+F1.\n"
           "* New switch-to session 3 -  NOTEPAD, assigned to key Alt+A.\n"
           "* New switch-to session 4 - MAIL @HOME, assigned to key F3.\n"
           "* Loop through all is now OFF.\n",
       0, nullptr,
       [](const StoredProfile& p) {
         // "my editor" is new and takes slot 1, which is 12. The next line's "My Editor" is the
         // same name in upper case, so F2 gets 12 as well.
         EXPECT_EQ(p.set.defs[kF1], 12);
         // The later line with F2 alone has no target. It prints no message and leaves this
         // binding as it is.
         EXPECT_EQ(p.set.defs[kF2], 12);
         EXPECT_EQ(p.set.exacflag[1], 1) << "/Exact after the quoted name";
         EXPECT_EQ(p.set.sessflag[1], 1) << "/Max before the key word";
         EXPECT_EQ(p.set.exacflag[2], 0) << "a lone /Exact does not carry to the next line";
         // Quotes keep blanks and the dash inside one name, so "- b" is not taken for an option.
         EXPECT_EQ(NameOf(p.set.sessname[1]), "A - B");
         // The line reads: empty quotes, a blank, NOTEPAD. The quotes add nothing but what follows
         // them is kept, leading blank included.
         EXPECT_EQ(NameOf(p.set.sessname[2]), " NOTEPAD");
         // Quotes do not join the words of a key name. The key word is read as "Ctrl+F1 with the
         // quote at its front, which matches no key, so Ctrl+F1 stays unbound.
         EXPECT_EQ(p.set.defs[kCtrlF1], 0);
         // The line with * in its first column is dropped as a whole, and its /Skip has no effect.
         // The other one begins with blanks before the *, so it binds nothing but its /Loop-
         // counts.
         EXPECT_EQ(p.set.loopflag, 0u) << "a line whose key word begins with * keeps its options";
       },
       {{"lines.txt",
         "* a comment: F1 HOTVIEW /Skip\n"
         "F1 \"my editor\" /Exact\n"
         "/Max F2 \"My Editor\"\n"
         "  *F3 HOTVIEW /Loop-\n"
         "Shift+F1 \"a - b\"\n"
         "F2\n"
         "/Exact\n"
         "\"Ctrl+F1 Quoted\" HOTVIEW\n"
         "Alt+A \"\" NOTEPAD\n"
         "F3 \"Mail @home\"\n"}}},
      {"a file's settings apply once at its end, the command line's after them",
       {"@settings.txt", "/Hidden-"},
       kLevel220 +
           "* Assigning function HOTVIEW to key F1.\n"
           "* Skip minimized is now OFF.\n"
           "* Hidden session bypass is now ON.\n"
           "* Hidden session bypass is now OFF.\n",
       0, [](CraftedProfile& p) { p.set.skipflag = 1; },
       [](const StoredProfile& p) {
         // The file says /Skip and later /All. Only the outcome is applied at the file's end,
         // which is why a single OFF message is expected and no ON before it.
         EXPECT_EQ(p.set.skipflag, 0u);
         // Set twice: on at the end of the file, then off by the command line, with a message for
         // each.
         EXPECT_EQ(p.set.skiphide, 0u);
       },
       {{"settings.txt", "/Skip\n/Hidden F1 HOTVIEW\n/All\n"}}},
      {"command-line-only and unknown options in a file", {"@options.txt"},
       kLevel220 +
           "Error: unknown option: /Display\n"
           "Error: unknown option: /Zoom\n"
           "* Assigning function HOTVIEW to key F1.\n",
       0, nullptr, [](const StoredProfile& p) { EXPECT_EQ(p.set.defs[kF1], engine::HOTVIEW); },
       {{"options.txt", "/Display\n/Zoom F1 HOTVIEW\n"}}},
      {"CR LF line ends; a long line is one line, one too long for the reader is refused",
       {"@dos.txt"},
       kLevel220 +
           "* Assigning function HOTVIEW to key F1.\n"
           "* Assigning function LOCKUP to key F2.\n"
           "Error: line 3 of text file dos.txt is longer than 1023 characters and was not read\n"
           "* Assigning function RESALL to key F3.\n",
       0, nullptr,
       [](const StoredProfile& p) {
         EXPECT_EQ(p.set.defs[kF1], engine::HOTVIEW);
         EXPECT_EQ(p.set.defs[kF2], engine::LOCKUP);
         EXPECT_EQ(p.set.defs[kF3], engine::RESALL);
         EXPECT_EQ(p.set.defs[kAltA], 0);
       },
       {{"dos.txt", "F1 HOTVIEW\r\nF2 LOCKUP" + Repeat(' ', 246) + "F3 MINALL\r\nAlt+A" +
                        Repeat(' ', 1100) + "MINALL\r\nF3 RESALL\r\n"}}},
      {"imbeds: nested settings apply first, a missing imbed is reported", {"@main.txt"},
       kLevel220 +
           "* Assigning function HOTVIEW to key F1.\n"
           "* Reading imbed file: sub.txt\n"
           "* Assigning function LOCKUP to key F2.\n"
           "* Skip minimized is now ON.\n"
           "* Loop through all is now OFF.\n"
           "Error: cannot open text file nope.txt\n"
           "* Loop through all is now ON.\n",
       0, nullptr,
       [](const StoredProfile& p) {
         EXPECT_EQ(p.set.defs[kF2], engine::LOCKUP);
         // Comes from sub.txt alone. The settings of an imbedded file are applied when that file
         // ends, before the rest of main.txt is read.
         EXPECT_EQ(p.set.skipflag, 1u);
         // sub.txt turns the loop off at its own end. In main.txt the /One beside @sub.txt is
         // overruled by the later /Loop, so the end of main.txt turns it on again with one
         // message.
         EXPECT_EQ(p.set.loopflag, 1u) << "the imbedding file's setting wins";
       },
       {{"main.txt", "F1 HOTVIEW\n@sub.txt /One\n@nope.txt\n/Loop\n"},
        {"sub.txt", "F2 LOCKUP\n/Loop-\n/Skip\n"}}},
      {"a file that imbeds itself is not read again", {"@self.txt"},
       kLevel220 +
           "* Reading imbed file: other.txt\n"
           "Error: text file ./self.txt is already being read, not read again\n"
           "Error: text file self.txt is already being read, not read again\n"
           "* Assigning function HOTVIEW to key F1.\n",
       0, nullptr, [](const StoredProfile& p) { EXPECT_EQ(p.set.defs[kF1], engine::HOTVIEW); },
       {{"self.txt", "@other.txt\n@self.txt\nF1 HOTVIEW\n"}, {"other.txt", "@./self.txt\n"}}},
      {"imbeds stop at a fixed depth", {"@f1.txt"},
       [] {
         std::string out = kLevel220;
         // f1.txt comes from the command line and is announced by no message, but it counts as the
         // first of the 16. That leaves 15 messages, for f2 to f16.
         for (int file = 2; file <= 16; ++file) {
           out += "* Reading imbed file: f" + std::to_string(file) + ".txt\n";
         }
         return out + "Error: text files imbedded more than 16 deep, f17.txt not read\n";
       }(),
       255, nullptr, nullptr,
       [] {
         std::vector<std::pair<std::string, std::string>> files;
         // All 17 files exist, so f17.txt is refused for its depth and not because it cannot be
         // opened. The f18.txt it names is never reached.
         for (int file = 1; file <= 17; ++file) {
           files.emplace_back("f" + std::to_string(file) + ".txt",
                              "@f" + std::to_string(file + 1) + ".txt\n");
         }
         return files;
       }()},

      // --- Reading the profile: levels, conversions and repairs.
      {"no inilevel: both conversions, then the invalid values", {"/Display"},
       "* inilevel not found\n"
       "* INI file is at level 0. (NEWEST is 220)\n"
       "* Conversion from pre 2.1.2 format...\n"
       "* Conversion from pre 2.2.0 format...\n"
       "\a* Key index 204 has invalid value 45!\n"
       "* Key Definitions:\n"
       "  Quote                            \"CALC\"\n" +
           kDefaultSettings,
       255,
       [](CraftedProfile& p) {
         // Without the item the level counts as 0, so both conversions run.
         p.level.reset();
         // In this oldest format the value sits in the high byte. 7 comes out as 14, which is 12 +
         // 2 and so the name at sessname[2].
         p.set.defs[kQuote] = 0x0700;  // slot 2 after both conversions
         // At level 220 this would be session slot 1. The built-in HOTVIEW binding is lost in the
         // same way, so the listing shows one key.
         p.set.defs[kA] = 12;          // its high byte is 0: unbound
         // 0x26 is 38, and the two conversions together add 7 to a session value: 45, past the
         // highest valid value 43.
         p.set.defs[kF1] = 0x2600;     // 45: invalid
         SetName(p.set.sessname[2], "CALC");
       }},
      {"level 212: only the second conversion", {"/Display"},
       "* INI file is at level 212. (NEWEST is 220)\n"
       "* Conversion from pre 2.2.0 format...\n"
       "* Key Definitions:\n"
       "  F1                               TOGFOR ** Next toggle session\n"
       "  F2                               \"LAST\"\n"
       "  Ctrl+Shift+0                     HOTVIEW ** Show the Quarvel window\n" +
           kDefaultSettings,
       255,
       [](CraftedProfile& p) {
         p.level = 212;
         // Function codes are converted too: the stored 3 is listed as TOGFOR.
         p.set.defs[kF1] = 3;
         // The second conversion adds 6 to a session value. 37 becomes 43, the last slot, whose
         // name is at index 31.
         p.set.defs[kF2] = 37;
         SetName(p.set.sessname[31], "LAST");
       }},
      {"level 220: 44 is invalid, 43 stays", {"/Skip"},
       kLevel220 + "\a* Key index 204 has invalid value 44!\n* Skip minimized is now ON.\n", 0,
       [](CraftedProfile& p) {
         // 43 is 12 + 31, the last session slot, so 44 is the first value out of range. It is
         // replaced by 0, no function, and the neighbour must stay.
         p.set.defs[kF1] = 44;
         p.set.defs[kF2] = 43;
       },
       [](const StoredProfile& p) {
         EXPECT_EQ(p.set.defs[kF1], 0);
         EXPECT_EQ(p.set.defs[kF2], 43);
       }},
      {"level 212: entries at the top of 16 bits stay invalid", {"/Skip"},
       "* INI file is at level 212. (NEWEST is 220)\n"
       "* Conversion from pre 2.2.0 format...\n"
       "\a* Key index 204 has invalid value 65535!\n"
       "\a* Key index 208 has invalid value 65535!\n"
       "* Skip minimized is now ON.\n",
       0,
       [](CraftedProfile& p) {
         p.level = 212;
         // 65531 + 6 is 65537, which in 16 bits would be 1. The message names 65535 for this key
         // as well, so the sum is held at the top of the range and then rejected by the ordinary
         // check.
         p.set.defs[kF1] = 0xFFFB;  // would wrap round to HOTVIEW
         // 65535 + 6 is 65541, which would wrap to 5.
         p.set.defs[kF2] = 0xFFFF;  // to TOGMAX
       },
       [](const StoredProfile& p) {
         EXPECT_EQ(p.set.defs[kF1], 0);
         EXPECT_EQ(p.set.defs[kF2], 0);
       }},
      {"bytes after a name's NUL are kept, up to the field's last", {"/Skip"},
       kLevel220 + "* Skip minimized is now ON.\n", 0,
       [](CraftedProfile& p) {
         SetName(p.set.sessname[1], "SHORT");
         // A name field has 84 bytes: at most 83 characters and the closing NUL. Index 83 is its
         // last byte, far behind the NUL of "SHORT".
         p.set.sessname[1][83] = 'q';
         p.set.togname[2][83] = 'r';
       },
       [](const StoredProfile& p) {
         // Read byte by byte because NameOf gives the text of the name, which says nothing about
         // what follows its NUL.
         EXPECT_EQ(p.set.sessname[1][83], 'q');
         EXPECT_EQ(p.set.togname[2][83], 'r');
       }},
      {"loopflag and skiphide missing keep their defaults", {"/Skip"},
       "* skiphide not found\n" + kLevel220 + "* Skip minimized is now ON.\n", 0,
       [](CraftedProfile& p) { p.omit = {"loopflag", "skiphide"}; },
       [](const StoredProfile& p) {
         // Neither absence stops the read. That of skiphide is reported ahead of the level line,
         // that of loopflag passes without a message.
         EXPECT_EQ(p.set.loopflag, 1u);
         EXPECT_EQ(p.set.skiphide, 1u);
       }},
      {"a required item missing: no level step, repairs all the same", {"/Display"},
       "\a* Key index 204 has invalid value 50!\n"
       "* Session index 0 has invalid string.\n"
       "* Key Definitions:\n"
       "  F2                               TOGRES ** Restore the toggle sessions\n"
       "  Ctrl+Shift+0                     HOTVIEW ** Show the Quarvel window\n" +
           kDefaultSettings,
       255,
       [](CraftedProfile& p) {
         // Leaving out this item makes the read incomplete. No level line is expected, nor a
         // message about the level being absent, and no conversion takes place; the check of key
         // values and session names still runs.
         p.omit = {"togname"};
         p.level.reset();  // would convert, were the read complete
         p.set.defs[kF1] = 50;
         p.set.defs[kF2] = 6;  // pre-2.2.0 this would be slot 0; here it stays TOGRES
         SetName(p.set.sessname[0], "not defined");
         p.set.loopflag = 0;  // not read: the default 1 stays
         // Stored as 0 but listed as ON, for the same reason as loopflag.
         p.set.skiphide = 0;
       }},
      {"session names beginning with \"not defined\" are emptied", {"/Skip"},
       kLevel220 +
           "* Session index 0 has invalid string.\n"
           "* Session index 3 has invalid string.\n"
           "* Skip minimized is now ON.\n",
       0,
       [](CraftedProfile& p) {
         SetName(p.set.sessname[0], "not defined");
         // The comparison heeds letter case, so this one is an ordinary name and must survive.
         SetName(p.set.sessname[2], "NOT DEFINED");
         // The beginning is enough: text after "not defined" does not save the name.
         SetName(p.set.sessname[3], "not defined yet");
       },
       [](const StoredProfile& p) {
         EXPECT_EQ(NameOf(p.set.sessname[0]), "");
         EXPECT_EQ(p.set.sessname[0][1], 'o') << "only the first byte is cleared";
         EXPECT_EQ(NameOf(p.set.sessname[2]), "NOT DEFINED");
         EXPECT_EQ(NameOf(p.set.sessname[3]), "");
       }},
      {"/Quiet repairs silently, and a listing alone writes nothing", {"/Q", "/D"},
       "* Key Definitions:\n" + kDefaultSettings, 255,
       [](CraftedProfile& p) {
         // Also removes the built-in HOTVIEW binding. Once the 44 is repaired to 0 no key is
         // bound, and the listing has nothing under its heading.
         Unbind(p);
         // The repair takes place in memory: the key is missing from the listing, while the file
         // must keep its old bytes because no setting or assignment was made.
         p.set.defs[kF1] = 44;
       }},

      // --- Listings.
      {"an empty set lists the heading and the settings", {"/Display"},
       kLevel220 + "* Key Definitions:\n" + kDefaultSettings, 255, Unbind},
      {"the definitions listing", {"/Display"},
       kLevel220 +
           "* Key Definitions:\n"
           "  Alt+A                /Exact      \"TAB\\09NAME\"\n"
           "  F1                   /Exact /Max TOGFOR ** Next toggle session\n"
           "  F2                               HOTVIEW ** Show the Quarvel window\n"
           "  Shift+F1                    /Max \"50% OFF\"\n"
           "\n* Toggle Sessions:\n"
           "  toggle01    \"FIRST\"\n"
           "  toggle03    \"THIRD\\27\"\n"
           "/Skip+ *minimized is ON.\n/Loop- *through all is OFF.\n/Hidden+ *session bypass is ON.\n",
       255, [](CraftedProfile& p) {
         Unbind(p);
         // Keys are listed by ascending index, not in the order bound here: Alt+A is 43, F1 204,
         // F2 208 and Shift+F1 282.
         p.set.defs[kF1] = engine::TOGFOR;
         p.set.exacflag[0] = 1;
         p.set.sessflag[0] = 1;
         // The ring's flags set above show in the TOGFOR row only; a function outside the ring
         // gets blanks in those columns.
         p.set.defs[kF2] = engine::HOTVIEW;
         p.set.defs[kAltA] = 12;
         // Control characters are listed as a backslash and their decimal code, so the tab, 9,
         // appears as \09.
         SetName(p.set.sessname[0], "TAB\tNAME");
         p.set.exacflag[1] = 1;
         p.set.sessflag[1] = 0;
         p.set.defs[kShiftF1] = 13;
         // The percent sign must come out as it is, without being taken for a format.
         SetName(p.set.sessname[1], "50% OFF");
         p.set.sessflag[2] = 1;
         SetName(p.set.togname[0], "FIRST");
         // Index 2 is toggle03. Places without a name are skipped, and the section's heading is
         // absent from listings where no place is named. The byte 0x1b is 27 in decimal, hence
         // \27.
         SetName(p.set.togname[2], "THIRD\x1b");
         p.set.skipflag = 1;
         p.set.loopflag = 0;
       }},
      {"the keyword listing", {"/Words"},
       [] {
         // The level line comes first because the profile is read even for a listing that does not
         // depend on its contents.
         std::string out = kLevel220 +
                           "\nFunction Names:\n"
                           "  NOTHING       -  No function\n"
                           "  HOTVIEW       -  Show the Quarvel window\n"
                           "  TOGFOR        -  Next toggle session\n"
                           "  TOGBACK       -  Previous toggle session\n"
                           "  TOGMIN        -  Minimize the toggle sessions\n"
                           "  TOGMAX        -  Maximize the toggle sessions\n"
                           "  TOGRES        -  Restore the toggle sessions\n"
                           "  MINALL        -  Minimize all windows\n"
                           "  MAXALL        -  Maximize all windows\n"
                           "  RESALL        -  Restore all windows\n"
                           "  LOCKUP        -  Lock the screen\n"
                           "  SHUTDOWN      -  Shut down the system\n"
                           "\nToggle Keywords:\n";
         for (int place = 1; place <= 32; ++place) {
           // Places below 10 get a leading zero, as in toggle09 and toggle10. The std::string at
           // the front is needed, since two character pointers cannot be added.
           out += std::string("  toggle") + (place < 10 ? "0" : "") + std::to_string(place) + "\n";
         }
         return out;
       }(),
       255},
  };
  return cases;
}

// Gives each case its own folder for text files and configuration, so that no case sees a profile
// left by another.
class SetupGoldenTest : public ::testing::TestWithParam<GoldenCase> {
 protected:
  // Must happen before the test body maps a path or writes a profile. The 1 lets it replace a
  // value the test process was started with.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  // Must stay declared before dir_, which is initialized from it, since members are built in the
  // order of declaration.
  quarvel::testing::TempFolder folder_;
  const std::string dir_ = folder_.str();
};

// Sets up the files and the profile, takes the bytes at checkPath, runs the program once and
// compares. The order is fixed: the bytes have to be taken after crafting and before the run, or
// the check for an untouched profile would compare the wrong states.
TEST_P(SetupGoldenTest, PrintsAndStoresExactly) {
  const GoldenCase& golden = GetParam();
  for (const auto& [name, content] : golden.files) {
    // The stream is a temporary and closes at the end of the statement, so the content is on file
    // before the program starts.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << Replace(content, "{dir}", dir_);
  }
  // Three choices: NoProfile writes nothing, null writes the defaults of CraftedProfile, and
  // another function changes them first.
  if (golden.craft != NoProfile) {
    CraftedProfile profile;
    if (golden.craft != nullptr) golden.craft(profile);
    WriteCraftedProfile(kProfile, profile);
  }
  const std::string checkPath = Replace(golden.checkPath, "{dir}", dir_);
  // If there is no file yet this holds the marker text, so a case that expects no writing also
  // fails when a profile appears.
  const std::string before = FileBytes(MappedPath(checkPath));

  std::vector<std::string> arguments;
  for (const std::string& argument : golden.arguments) {
    arguments.push_back(Replace(argument, "{dir}", dir_));
  }
  const char* program = golden.program == Program::kQvsetup ? QVSETUP_PATH : QVSETUP_WITHOUT_QVRES_PATH;
  // Cases name their text files without a folder, as in @lines.txt, so the run is given dir_,
  // where they were written.
  const ProgramResult result = RunProgram(program, arguments, dir_);

  EXPECT_EQ(result.out, Replace(golden.out, "{dir}", dir_));
  EXPECT_EQ(result.exitCode, golden.exitCode);
  if (golden.check) {
    // Read without conversions, so the checks see what the program put in the file and not what a
    // reader would make of it.
    const StoredProfile stored = ReadStoredProfile(checkPath);
    // Holds for profiles that began at level 212 or did not exist too. If the item is absent the
    // optional is empty and differs from 220.
    EXPECT_EQ(stored.level, 220u) << "a written profile holds level 220";
    golden.check(stored);
  } else {
    EXPECT_EQ(FileBytes(MappedPath(checkPath)), before) << "the profile must not be written";
  }
}

// Makes one test per table entry and derives its name from the case's text, so that a single case
// can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Qvsetup, SetupGoldenTest, ::testing::ValuesIn(Cases()),
                         [](const auto& caseInfo) {
                           std::string name;
                           for (const char* c = caseInfo.param.name; *c != '\0'; ++c) {
                             // Test names may hold letters, digits and underscores, so "/Jump
                             // turns" becomes "_Jump_turns". The cast is needed because isalnum is
                             // undefined for negative values, which a plain char can have.
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quarvel::testing
