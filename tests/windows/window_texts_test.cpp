// The Windows window's texts: the slot labels shortened to their room as the
// Linux window shortens them, the error box's full stop, and which dropped
// files a control takes.
#include <gtest/gtest.h>

#include <string>

#include "win/texts.h"

namespace {

using bootpane::win::ShortenedSlotLabel;

// Six pixels a character, as the Song face's Latin letters at 12 pixels.
int SongWidth(std::wstring_view text) { return int(text.size()) * 6; }

// SongWidth counts six pixels per wchar_t, so each room is a count of characters: 150 allows 25,
// and "boot.bmp -> W:800 x H:480" is exactly 25. At 108 (18 characters), the " -> W:800 x H:480"
// part (17) plus the ellipsis fills the room.
TEST(WindowTexts, SlotLabelsKeepTheirSizeWhole) {
  const struct {
    const char* name;
    std::wstring text;
    int width;
    std::wstring shown;
  } cases[] = {
      {"fits", L"boot.bmp -> W:800 x H:480", 150, L"boot.bmp -> W:800 x H:480"},
      {"name shortened in its middle", L"a-long-picture-name.bmp -> W:800 x H:480", 150,
       L"a-lo\u2026bmp -> W:800 x H:480"},
      {"room for the size part alone", L"picture.bmp -> W:800 x H:480", 108, L"\u2026 -> W:800 x H:480"},
      {"no size part: shortened at its end", L"3:不存在 and more text", 60, L"3:不存在 and\u2026"},
      {"size part wider than the room", L"boot.bmp -> W:800 x H:480", 60, L"boot.bmp \u2026"},
      {"missing slot fits", L"3:不存在", 150, L"3:不存在"},
  };
  for (const auto& c : cases) {
    // The same SongWidth measures both the shortening and the check below.
    const std::wstring shown = ShortenedSlotLabel(c.text, SongWidth, c.width);
    EXPECT_EQ(shown, c.shown) << c.name;
    // This bound holds even where the expected text is wrong.
    EXPECT_LE(SongWidth(shown), c.width) << c.name;
  }
}

// A missing stop is added and an existing one is not doubled, whatever the language of the text.
TEST(WindowTexts, ErrorBoxEndsInAFullStop) {
  EXPECT_EQ(bootpane::win::ErrorReportText(L"StartUpRes.dll: not a picture container: it is a PNG picture"),
            L"StartUpRes.dll: not a picture container: it is a PNG picture.");
  EXPECT_EQ(bootpane::win::ErrorReportText(L"Disk full."), L"Disk full.");
  EXPECT_EQ(bootpane::win::ErrorReportText(L"无法打开文件"), L"无法打开文件.");
  // Text ending in a closing quote gets no stop added.
  EXPECT_EQ(bootpane::win::ErrorReportText(L"Cannot open file \"C:\\a\""), L"Cannot open file \"C:\\a\"");
}

TEST(WindowTexts, DroppedFilesByTheirDialogsPattern) {
  // The pattern matches regardless of case.
  EXPECT_TRUE(bootpane::win::MatchesPattern(L"C:\\pictures\\BOOT.BMP", L"*.bmp"));
  EXPECT_TRUE(bootpane::win::MatchesPattern(L"C:\\old\\StartUpRes_old.dll", L"*.dll"));
  EXPECT_FALSE(bootpane::win::MatchesPattern(L"C:\\pictures\\boot.png", L"*.bmp"));
  // Ending in the letters "bmp" is not enough; the name needs the ".bmp" extension.
  EXPECT_FALSE(bootpane::win::MatchesPattern(L"C:\\bmp", L"*.bmp"));
}

TEST(WindowTexts, PackOffersStartUpResInSlotOnesFolder) {
  EXPECT_EQ(bootpane::win::PackDialogRequest(L"C:\\pictures\\boot.bmp").initialName, L"C:\\pictures\\StartUpRes.dll");
  // With no slot-one path, only the bare file name is offered.
  EXPECT_EQ(bootpane::win::PackDialogRequest(L"").initialName, L"StartUpRes.dll");
}

}  // namespace
