// The completions for bash, zsh and fish, as the shells themselves run them,
// offer every command and option of the parser's table and nothing else; the
// manual page names every option too.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <set>

#include "cli/arguments.h"

namespace bootpane::cli {
namespace {

// The folder holding the completion scripts comes from the build, so the tests read the scripts
// that get installed.
const QString kCompletions = QStringLiteral(BOOTPANE_COMPLETIONS_DIR);
const char* const kBashCompletionLibrary = "/usr/share/bash-completion/bash_completion";

// The set a shell must offer after "--": every common option plus the command's own, each with
// "--" in front; as a set, order and repeats do not count.
std::set<QString> LongOptionsOf(const CommandEntry& command) {
  std::set<QString> options;
  for (const OptionEntry& o : CommonOptions()) options.insert(QStringLiteral("--") + o.longName);
  for (const OptionEntry& o : command.options) options.insert(QStringLiteral("--") + o.longName);
  return options;
}

// The first word may be any command of the table or "help", which is added here beside them.
std::set<QString> CommandsAndHelp() {
  std::set<QString> names{QStringLiteral("help")};
  for (const CommandEntry& c : Commands()) names.insert(QString::fromUtf8(c.name));
  return names;
}

// The shell's answer, one word a line; the first field of each (fish adds a
// tab and the description).
std::set<QString> Words(const QString& program, const QStringList& arguments) {
  QProcess shell;
  shell.start(program, arguments);
  // EXPECT rather than ASSERT, so a shell that hangs past 60 seconds or fails still has its output
  // read and compared.
  EXPECT_TRUE(shell.waitForFinished(60000)) << program.toStdString();
  EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  std::set<QString> words;
  // SkipEmptyParts drops the empty piece after the final newline, so it never becomes a word.
  for (const QString& line : QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
    words.insert(line.section(u'\t', 0, 0));
  }
  return words;
}

std::set<QString> Bash(const QStringList& words) {
  // The script sources bash-completion, then the script under test, and sets the variables bash
  // fills while completing: COMP_CWORD is the index of the last word. For {"bootpane-cli", "''"},
  // COMP_WORDS=(bootpane-cli '') with COMP_CWORD=1, completing an empty second word. COMPREPLY is
  // then printed one entry a line.
  const QString script =
      QStringLiteral(
          "source %1; source %2/bootpane-cli.bash; COMP_WORDS=(%3); COMP_CWORD=%4;"
          " COMP_LINE='%3'; COMP_POINT=${#COMP_LINE}; _bootpane_cli; printf '%s\\n' \"${COMPREPLY[@]}\"")
          .arg(QString::fromUtf8(kBashCompletionLibrary), kCompletions, words.join(u' '))
          .arg(words.size() - 1);
  return Words(QStringLiteral("bash"), {"-c", script});
}

std::set<QString> Fish(const QString& line) {
  // --no-config keeps the user's own fish setup from adding completions; complete -C prints the
  // candidates for the line as though it were typed.
  return Words(
      QStringLiteral("fish"),
      {"--no-config", "-c", QStringLiteral("source %1/bootpane-cli.fish; complete -C '%2'").arg(kCompletions, line)});
}

bool Installed(const char* path) { return QFile::exists(QString::fromUtf8(path)); }

TEST(CompletionTest, BashOffersWhatTheParserTakes) {
  if (!Installed(kBashCompletionLibrary)) GTEST_SKIP() << "bash-completion is not installed";
  // The quoted '' gives the array an empty last word, the cursor sitting on a new word.
  EXPECT_EQ(Bash({"bootpane-cli", "''"}), CommandsAndHelp());
  for (const CommandEntry& c : Commands()) {
    EXPECT_EQ(Bash({"bootpane-cli", c.name, "--"}), LongOptionsOf(c)) << c.name;
  }
}

TEST(CompletionTest, FishOffersWhatTheParserTakes) {
  if (!Installed("/usr/bin/fish")) GTEST_SKIP() << "fish is not installed";
  // The trailing space makes fish complete a new, empty word after the program's name.
  EXPECT_EQ(Fish(QStringLiteral("bootpane-cli ")), CommandsAndHelp());
  for (const CommandEntry& c : Commands()) {
    EXPECT_EQ(Fish(QStringLiteral("bootpane-cli %1 --").arg(QString::fromUtf8(c.name))), LongOptionsOf(c)) << c.name;
  }
}

// zsh completes only inside its line editor; its script is checked by zsh
// itself for its syntax, and each command's _arguments against the table.
TEST(CompletionTest, ZshNamesWhatTheParserTakes) {
  if (!Installed("/usr/bin/zsh")) GTEST_SKIP() << "zsh is not installed";
  const QString path = kCompletions + QStringLiteral("/_bootpane-cli");
  QProcess zsh;
  // zsh -n only parses the script, so a syntax error gives a nonzero exit.
  zsh.start(QStringLiteral("zsh"), {"-n", path});
  ASSERT_TRUE(zsh.waitForFinished(60000));
  EXPECT_EQ(zsh.exitCode(), 0) << zsh.readAllStandardError().toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(file.readAll());
  for (const CommandEntry& c : Commands()) {
    // The case label must stand alone on its line, indented by sixteen spaces; a different layout
    // in the script fails the ASSERT below.
    const QString head = QStringLiteral("\n                %1)\n").arg(QString::fromUtf8(c.name));
    const qsizetype start = script.indexOf(head);
    ASSERT_GE(start, 0) << c.name;
    const QString block = script.mid(start, script.indexOf(QStringLiteral(";;"), start) - start);
    std::set<QString> named;
    // Each "--" is extended over letters, digits and hyphens, so "--fit=" or "--fit[" yields
    // "--fit".
    for (qsizetype at = block.indexOf(QStringLiteral("--")); at >= 0;
         at = block.indexOf(QStringLiteral("--"), at + 2)) {
      qsizetype end = at + 2;
      while (end < block.size() && (block[end].isLetterOrNumber() || block[end] == u'-')) ++end;
      named.insert(block.mid(at, end - at));
    }
    EXPECT_EQ(named, LongOptionsOf(c)) << c.name;
  }
}

// Every option of the table has its entry in the manual page.
TEST(CompletionTest, TheManualPageNamesEveryOption) {
  QFile page(QStringLiteral(BOOTPANE_MANUAL_PAGE));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  for (const CommandEntry& c : Commands()) {
    EXPECT_TRUE(text.contains(QStringLiteral(".B bootpane-cli %1").arg(QString::fromUtf8(c.name)))) << c.name;
    // Only each command's own options are looked for here, not the common ones.
    for (const OptionEntry& o : c.options) {
      // roff writes a hyphen as "\-", so an option "--dither" is searched as "\-\-dither".
      const QString name =
          QStringLiteral("\\-\\-") + QString::fromUtf8(o.longName).replace(u'-', QStringLiteral("\\-"));
      EXPECT_TRUE(text.contains(name)) << c.name << " --" << o.longName;
    }
  }
}

}  // namespace
}  // namespace bootpane::cli
