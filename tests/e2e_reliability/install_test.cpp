// What `cmake --install` and the .deb put where, and that the installed game
// answers on its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "e2e_reliability/reliability_support.h"

namespace quendarilo::pty {
namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, deleted with all it holds when the object goes out of scope,
// also when an ASSERT returns early. Keep it a local and don't copy it: each copy's destructor
// would remove the same folder.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the real name over the six X's, so the pattern must be a writable string and
    // holds the path afterwards.
    std::string pattern = (fs::temp_directory_path() / "quendarilo-install-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() { fs::remove_all(path); }
};

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// content check in the caller.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a command without a terminal; stdout and stderr together when asked.
PlainRun run(const std::vector<std::string>& command, Millis timeout = Millis(120000)) {
  return runWithoutTerminal(command, {}, timeout);
}

TEST(Install, PutsTheGameTheManPageAndTheReadmeInTheirPlaces) {
  TempDir prefix;
  // --prefix overrides the configured prefix, so the install stays inside the temporary folder.
  const PlainRun install = run({QUENDARILO_CMAKE, "--install", QUENDARILO_BUILD_DIR, "--prefix", prefix.path.string()});
  ASSERT_EQ(install.status, (ExitStatus{true, 0})) << install.output << install.errors;

  const fs::path game = prefix.path / "games" / "quendarilo";
  ASSERT_TRUE(fs::exists(game));
  EXPECT_NE(fs::status(game).permissions() & fs::perms::others_exec, fs::perms::none);
  const PlainRun version = run({game.string(), "--version"});
  EXPECT_EQ(version.status, (ExitStatus{true, 0}));
  EXPECT_EQ(version.output, "quendarilo 1.0.0\n");

  const std::string manual = readFile(prefix.path / "share" / "man" / "man6" / "quendarilo.6");
  // rfind with position 0 can match only at the very start, so 0 means "begins with" and anything
  // else gives npos.
  EXPECT_EQ(manual.rfind(".TH QUENDARILO 6 ", 0), 0U);
  for (const char* section : {".SH DESCRIPTION", ".SH KEYS", ".SH TERMINAL", ".SH EXIT STATUS"}) {
    EXPECT_NE(manual.find(section), std::string::npos) << section;
  }
  const std::string readme = readFile(prefix.path / "share" / "doc" / "quendarilo" / "README.md");
  EXPECT_EQ(readme.rfind("# QUENDARILO", 0), 0U);
}

// dpkg-shlibdeps works the dependencies out from the binary: the terminal
// and sound libraries must be among them.
TEST(Install, TheDebianPackageHoldsTheFilesAndNamesItsLibraries) {
  TempDir out;
  const PlainRun pack = run({QUENDARILO_CPACK, "-G", "DEB", "--config",
                             std::string(QUENDARILO_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.path.string()});
  ASSERT_EQ(pack.status, (ExitStatus{true, 0})) << pack.output << pack.errors;
  fs::path deb;
  // Only the top level of the folder is searched; with no package there, deb stays empty and the
  // assertion below stops the test.
  for (const auto& entry : fs::directory_iterator(out.path)) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << pack.output;
  // The architecture follows the last underscore and is left open, so the test holds on any
  // machine.
  EXPECT_EQ(deb.filename().string().rfind("quendarilo_1.0.0_", 0), 0U) << deb;

  const PlainRun info = run({"/usr/bin/dpkg-deb", "-I", deb.string()});
  ASSERT_EQ(info.status, (ExitStatus{true, 0})) << info.errors;
  std::istringstream lines(info.output);
  std::string depends;
  for (std::string line; std::getline(lines, line);) {
    // dpkg-deb indents the control fields by one space. Without a Depends line the string stays
    // empty and every library below is reported missing.
    if (line.rfind(" Depends: ", 0) == 0) depends = line;
  }
  // These are substring matches, so "libasound2" is also found in "libasound2t64 (>= 1.0.16)".
  for (const char* library : {"libc6", "libncursesw6", "libtinfo6", "libasound2", "libstdc++6"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from" << depends;
  }
  EXPECT_EQ(depends.find("libvterm"), std::string::npos) << "a test library in" << depends;
  EXPECT_NE(info.output.find(" Section: games"), std::string::npos) << info.output;

  const PlainRun contents = run({"/usr/bin/dpkg-deb", "-c", deb.string()});
  for (const char* path :
       {"./usr/games/quendarilo", "./usr/share/man/man6/quendarilo.6", "./usr/share/doc/quendarilo/README.md"}) {
    EXPECT_NE(contents.output.find(path), std::string::npos) << path << " missing from\n" << contents.output;
  }
}

}  // namespace
}  // namespace quendarilo::pty
