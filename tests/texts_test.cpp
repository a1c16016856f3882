// The one table of texts: every text found by its English, and values put
// into a text the way translations need them.

#include <gtest/gtest.h>

#include <cstdint>

#include "texts/text_table.h"
#include "texts/texts.h"

namespace bootpane {
namespace {

// The table is searched by halves: an order the generator and the search
// disagree on would lose texts, the Chinese ones first.
TEST(Texts, EveryTextOfTheTableIsFoundByItsEnglish) {
  ASSERT_FALSE(TextTable().empty());
  for (const TextEntry& entry : TextTable()) {
    EXPECT_EQ(ChineseOf(entry.context, entry.english), std::string_view(entry.chinese))
        << entry.context << ": " << entry.english;
  }
  EXPECT_EQ(ChineseOf("Window", "a text of no one's"), std::nullopt);
  EXPECT_EQ(ChineseOf("Nowhere", "File not found"), std::nullopt);
}

TEST(Texts, TranslateSpeaksTheLanguageSet) {
  SetTextLanguage(Language::kChinese);
  EXPECT_EQ(Translate("Window", "File not found"), "文件不存在");
  EXPECT_EQ(Translate("Window", "a text of no one's"), "a text of no one's");
  SetTextLanguage(Language::kEnglish);
  EXPECT_EQ(Translate("Window", "File not found"), "File not found");
}

// In one pass: a value holding "%2" stays as it is, a translation may put
// the values in another order or leave one out.
TEST(Texts, FillPutsEachValueInItsPlaceOnce) {
  EXPECT_EQ(Fill("slot %1: %2, %3 x %4", {3, "boot.bmp", 800, 480}), "slot 3: boot.bmp, 800 x 480");
  EXPECT_EQ(Fill("第八项之后从偏移 %2 起有 %1", {"5 字节", 178}), "第八项之后从偏移 178 起有 5 字节");
  EXPECT_EQ(Fill("%1: %2", {"100%2.bmp", "x"}), "100%2.bmp: x");
  EXPECT_EQ(Fill("%1文件分解完成", {"a.dll", "out/"}), "a.dll文件分解完成");
  EXPECT_EQ(Fill("%1 and %2", {"one"}), "one and %2");
  EXPECT_EQ(Fill("100% sure, %1", {-7}), "100% sure, -7");
  EXPECT_EQ(Fill("%1", {std::int64_t{1073741989}}), "1073741989");
}

}  // namespace
}  // namespace bootpane
