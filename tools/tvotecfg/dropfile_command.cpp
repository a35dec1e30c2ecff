// dropfile: a drop file for a test call, for one of the BBS's own users.

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/default_files.h"
#include "tools/tvotecfg/door_binary.h"
#include "tools/tvotecfg/drop_file_text.h"
#include "tools/tvotecfg/host_files.h"
#include "tools/tvotecfg/user_base.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "vote/bbs_files.h"
#include "vote/vote_config.h"

namespace {

// The defaults and ranges told here are set separately in DropOptions and ParseOptions, so a
// change to one needs the same change in the other.
constexpr char kHelp[] =
    "Usage: tvotecfg dropfile [-d DIR] [--user NAME] [--level N] [--minutes N]\n"
    "                         [--port COMn] [--node N] [--form dorinfo|door32|doorsys]\n"
    "                         [--fd N]\n"
    "Writes a drop file into the door directory DIR (default: the current directory)\n"
    "for a test call by one of the users in the BBS's USERS.DAT (RENEGADE.DAT says\n"
    "where it is), and shows how to make the call by telnet.\n"
    "  --user NAME    the caller, as USERS.DAT has the name (any letter case); the\n"
    "                 default is the first voter: above TVOTE.DAT's new-user level\n"
    "                 and below its sysop level\n"
    "  --level N      the caller's security level (default: the one in USERS.DAT)\n"
    "  --minutes N    minutes left for the call (default 60)\n"
    "  --port COMn    COM1 (the default) to COM4, the line DOOR_COMn names, or COM0\n"
    "                 for a local session at the console\n"
    "  --node N       the node number DOOR32.SYS and DOOR.SYS carry (default 1)\n"
    "  --form F       dorinfo: DORINFO1.DEF (the default); door32: DOOR32.SYS, a\n"
    "                 telnet connection on a descriptor (COM0: a local session);\n"
    "                 doorsys: DOOR.SYS, 52 lines\n"
    "  --fd N         DOOR32.SYS's descriptor (default 0, where socat leaves the\n"
    "                 connection)\n";

// The user and level are optional so that "not given" differs from a real value: 0 is a level that
// can be asked for, and without one the user's own level is used.
struct DropOptions {
  std::string dir = ".";
  std::optional<std::string> user;
  std::optional<int> level;
  int minutes = 60;
  int port = 1;
  int node = 1;
  int descriptor = 0;
  DropForm form = DropForm::Dorinfo;
};

// The whole word must be the number. "12x" stops before the end, an empty word or "+5" is no
// number to from_chars, and one too large for an int comes back as an error; "-1" does parse but
// falls below the lowest value allowed here.
std::optional<int> Number(const std::string& word, int lowest, int highest) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < lowest ||
      value > highest) {
    return std::nullopt;
  }
  return value;
}

// The words match in lower case only, unlike the port, which is taken in any case.
std::optional<DropForm> FormNamed(const std::string& word) {
  if (word == "dorinfo") return DropForm::Dorinfo;
  if (word == "door32") return DropForm::Door32Sys;
  if (word == "doorsys") return DropForm::DoorSys;
  return std::nullopt;
}

// The options; an empty string when they are well formed, else the usage error.
std::string ParseOptions(Words args, DropOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (!option.starts_with("-")) return "unexpected '" + option + "'";
    // Each known option takes a value, so the last word can never be an option by itself. This
    // test also keeps the step to the next word within the list.
    if (i + 1 == args.size()) return "option " + option + " needs a value";
    // The next word is taken as the value whatever it looks like: in "--user --level" the name
    // becomes "--level". When an option is repeated, the later value replaces the earlier one.
    const std::string& value = args[++i];
    if (option == "-d" || option == "--dir") {
      options.dir = value;
    } else if (option == "--user") {
      options.user = value;
    } else if (option == "--level") {
      // A refused number leaves the level empty, but the error returned at once keeps that from
      // passing for "not given".
      options.level = Number(value, 0, 255);
      if (!options.level) return "--level takes a number from 0 to 255";
    } else if (option == "--minutes") {
      const std::optional<int> minutes = Number(value, 1, 32767);
      if (!minutes) return "--minutes takes a number from 1 to 32767";
      options.minutes = *minutes;
    } else if (option == "--node") {
      const std::optional<int> node = Number(value, 1, 32767);
      if (!node) return "--node takes a number from 1 to 32767";
      options.node = *node;
    } else if (option == "--fd") {
      const std::optional<int> descriptor = Number(value, 0, 32767);
      if (!descriptor) return "--fd takes a descriptor number";
      options.descriptor = *descriptor;
    } else if (option == "--port") {
      const std::string upper = UpperText(value);
      // "com2" becomes "COM2", and its "2" is read as port 2. Plain "COM" leaves an empty word and
      // "COM5" is out of range, so both are refused, as is a bare "2".
      const std::optional<int> port =
          upper.starts_with("COM") ? Number(upper.substr(3), 0, 4) : std::nullopt;
      if (!port) return "--port takes COM0 to COM4";
      options.port = *port;
    } else if (option == "--form") {
      const std::optional<DropForm> form = FormNamed(value);
      if (!form) return "--form takes dorinfo, door32 or doorsys";
      options.form = *form;
    } else {
      return "unknown option '" + option + "'";
    }
  }
  return "";
}

// A number of 0 goes with an error; a chosen user has a number from 1 up, which is both the index
// into the loaded users and the record number written to the drop file.
struct UserChoice {
  int number = 0;
  std::string error;  // non-empty: no user could be chosen
};

int Level(const std::vector<uint8_t>& user) { return GetField(user, UserField::kSecurityLevel); }

// A few of the names there, for the sysop who mistyped one.
std::string SomeNames(const UserBase& base) {
  constexpr int kNamesShown = 5;
  std::string names;
  int shown = 0;
  // Records with an empty name are passed over without counting towards the five, so the list can
  // reach well beyond record 5.
  for (int n = 1; n < static_cast<int>(base.users.size()) && shown < kNamesShown; ++n) {
    const std::string name = *UserName(base, n);
    if (name.empty()) continue;
    // The count is raised after it is tested, so the first name gets the lead-in and the later
    // ones a comma.
    names += (shown++ == 0 ? "; it holds " : ", ") + ShowableText(name);
  }
  return shown == 0 ? "; it holds no names" : names + (shown == kNamesShown ? ", ..." : "");
}

// The user named (in any case, as the door finds the caller), or the first voter.
UserChoice ChooseUser(const UserBase& base, const DropOptions& options, const VoteConfig& config) {
  const int count = static_cast<int>(base.users.size());
  if (options.user) {
    const std::string wanted = UpperText(*options.user);
    for (int n = 1; n < count; ++n) {
      // A user asked for by name is taken as found, with no test of level or deleted flag, so a
      // call by a new user or a sysop can be tried too.
      if (UpperText(*UserName(base, n)) == wanted) return {n, ""};
    }
    return {0, "no user named '" + ShowableText(*options.user) + "' in " +
                   AbsolutePath(base.usersPath) + SomeNames(base)};
  }
  // Both level bounds are exclusive: with a new-user level of 10 and a sysop level of 100, the
  // first undeleted, named user from 11 to 99 is chosen.
  for (int n = 1; n < count; ++n) {
    const std::vector<uint8_t>& user = base.users[static_cast<std::size_t>(n)];
    const bool deleted = (GetField(user, UserField::kStatusFlags) & kUserDeletedBit) != 0;
    if (!deleted && !UserName(base, n)->empty() && Level(user) > config.NewUserLevel &&
        Level(user) < config.SysopLevel) {
      return {n, ""};
    }
  }
  return {0, "no voter in " + AbsolutePath(base.usersPath) + " (a user above level " +
                 std::to_string(config.NewUserLevel) + " and below " +
                 std::to_string(config.SysopLevel) + "); name one with --user"};
}

// Prints commands for the sysop to run and starts nothing itself. The cases go from the most
// special to the general: no line at all, a descriptor socat does not supply, then a telnet call
// through socat.
void ShowTestCall(const DropOptions& options, const std::string& dir) {
  if (options.port == 0) {
    std::cout << "A local session: run the door there: cd " << dir << " && " << DoorBinaryPath()
              << "\n";
    return;
  }
  // The socat command hands the connection to the door as descriptor 0, so it cannot serve a drop
  // file that names another one.
  if (options.form == DropForm::Door32Sys && options.descriptor != 0) {
    std::cout << "Start the door with the caller's connection open as descriptor "
              << options.descriptor << ": cd " << dir << " && DOOR_DROPFILE=DOOR32.SYS "
              << DoorBinaryPath() << "\n";
    return;
  }
  std::string settings;
  if (options.form == DropForm::Door32Sys) {
    settings = "DOOR_DROPFILE=DOOR32.SYS";
  } else {
    // These two forms name just a COM port, so the environment must say what that port is. With
    // DOOR.SYS and port 2 this gives "DOOR_DROPFILE=DOOR.SYS DOOR_COM2=stdio DOOR_TELNET=ON";
    // DOOR32.SYS carries the descriptor and telnet type itself.
    settings = (options.form == DropForm::DoorSys ? "DOOR_DROPFILE=DOOR.SYS " : "") +
               ("DOOR_COM" + std::to_string(options.port)) + "=stdio DOOR_TELNET=ON";
  }
  std::cout << "Make the call by telnet from this machine:\n"
            << "  cd " << dir << " && " << settings
            << " socat TCP-LISTEN:2323,bind=127.0.0.1,reuseaddr EXEC:" << DoorBinaryPath() << "\n"
            << "  telnet 127.0.0.1 2323    (in another window)\n"
            << "Add DOOR_CHARSET=UTF-8 before socat when that window's terminal speaks UTF-8.\n";
}

// Nothing is written until the options are well formed, the directory is entered and a caller is
// chosen, so a failure in any of those steps leaves an existing drop file as it was.
int RunDropfile(const CommandArgs& parsed) {
  DropOptions options;
  const std::string error = ParseOptions(parsed.words, options);
  if (!error.empty()) return UsageError("dropfile", error);
  std::string dir;
  // The directory must be entered before the users and settings are loaded, as those are looked
  // for from the current directory.
  if (!EnterDirectory("dropfile", options.dir) || GetCurrentDir(dir) != kDosOk) return kExitFailure;

  const UserBase base = LoadUserBase();
  if (!base.usersRead) {
    std::string why = base.problems.empty() ? "USERS.DAT cannot be read" : base.problems.front();
    return Failure("dropfile", "no caller to write a drop file for: " + why);
  }
  // Without a usable configuration the default levels stand in. They matter only when the caller
  // is picked automatically, since a user given by name is not held against them.
  const std::optional<VoteConfig> config =
      DoorFileReadable("dropfile", kConfigFileName) ? LoadVoteConfig() : std::nullopt;
  const UserChoice choice = ChooseUser(base, options, config.value_or(DefaultVoteConfig()));
  if (!choice.error.empty()) return Failure("dropfile", choice.error);

  DropCaller caller;
  caller.name = *UserName(base, choice.number);
  caller.userNumber = choice.number;
  caller.location = "Test Call";  // USERS.DAT's own is not among the fields the door reads
  // The level asked for goes into the drop file alone; USERS.DAT is not changed, and the automatic
  // choice above has already gone by the level stored there.
  caller.security =
      options.level.value_or(Level(base.users[static_cast<std::size_t>(choice.number)]));
  caller.minutes = options.minutes;
  caller.port = options.port;
  caller.node = options.node;
  caller.descriptor = options.descriptor;

  std::string path;
  // A name not found is no failure here, because the drop file need not exist yet; other results
  // mean there is no path to write to.
  const int found = ResolveDosPath(DropFormName(options.form), path);
  if (found != kDosOk && found != kDosFileNotFound) {
    return Failure("dropfile", "cannot place " + std::string(DropFormName(options.form)) + " in " + dir);
  }
  if (!WriteWholeFile(path, DropFileText(options.form, caller))) {
    return Failure("dropfile", "cannot write " + AbsolutePath(path) + ": " + ErrnoText());
  }
  // The name is made showable for the screen only; the drop file got it unchanged, so that it
  // still matches the user record.
  std::cout << "Wrote " << AbsolutePath(path) << " for " << ShowableText(caller.name) << " (#"
            << caller.userNumber << ", level " << caller.security << ", " << caller.minutes
            << " minutes, " << (caller.port == 0 ? "local" : "COM" + std::to_string(caller.port))
            << ").\n";
  ShowTestCall(options, dir);
  return kExitOk;
}

}  // namespace

const Command kDropfileCommand{"dropfile", "write a drop file for a test call", kHelp, false, RunDropfile};
