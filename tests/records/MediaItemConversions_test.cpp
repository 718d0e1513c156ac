/*
 * These tests check text conversions on MediaItem that rewrite a field in place or return a
 * converted copy. A count of seconds in systemCreated becomes local date-time text. Lowercase
 * four-digit hex references for code points C0 to FF become named entities, in free text and in
 * myInfoNotes. RTF in Description is reduced to plain words, with its escapes turned into
 * entities. Time cases set the process time zone for a single loop pass, so the results do not
 * depend on the machine's zone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "records/MediaItem.h"
#include "support/TimeZoneGuard.h"

namespace vt {
namespace {

// The seconds count from 2001-01-01 00:00:00 UTC. "0" gives that instant. 232000000 seconds is
// 2685 days and 16000 seconds, which gives 2008-05-09 04:26:40 in UTC. Zones such as "CET-1" use
// the POSIX form, where the offset is counted west of UTC, so -1 means one hour ahead.
TEST(GetHumanDateTest, StoreSecondsBecomeLocalWallClockText) {
  struct Case {
    const char* zone;
    const char* systemCreated;
    const char* text;
  } cases[] = {
      {"UTC", "0", "2001-01-01 00:00:00"},
      {"UTC", "232000000", "2008-05-09 04:26:40"},
      {"UTC", "-1", "2000-12-31 23:59:59"},
      {"UTC", "232000000.9", "2008-05-09 04:26:40"},  // the fraction is cut off
      {"UTC", "", "2001-01-01 00:00:00"},             // no number reads as 0
      {"CET-1", "0", "2001-01-01 01:00:00"},
      {"EST5", "0", "2000-12-31 19:00:00"},
      {"IST-5:30", "0", "2001-01-01 05:30:00"},
      {"IST-5:30", "232000000", "2008-05-09 09:56:40"},
      // Berlin keeps summer time in May: two hours ahead, not one.
      {"Europe/Berlin", "232000000", "2008-05-09 06:26:40"},
      {"Europe/Berlin", "0", "2001-01-01 01:00:00"},
      {"America/New_York", "0", "2000-12-31 19:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.systemCreated);
    // The guard is built before the item in each pass, so the conversion runs under this case's
    // zone and the zone is restored when the pass ends.
    test::TimeZoneGuard zone(c.zone);
    MediaItem item;
    item.systemCreated = c.systemCreated;
    // GetHumanDate writes its text back into systemCreated instead of returning it.
    item.GetHumanDate();
    EXPECT_EQ(item.systemCreated, c.text);
  }
}

// Only the exact form "&#x", four lowercase hex digits and ";" in the range 00c0 to 00ff is
// replaced. Every other spelling of the same character passes through untouched.
TEST(TranslateSpecialCharsTest, HexReferencesOfLatin1LettersBecomeNamedEntities) {
  MediaItem item;
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&#x00c0;", "&Agrave;"},
      {"&#x00c6;", "&AElig;"},
      {"&#x00d0;", "&ETH;"},
      {"&#x00d7;", "&times;"},
      {"&#x00de;", "&THORN;"},
      {"&#x00df;", "&szlig;"},
      {"&#x00e4;", "&auml;"},
      {"&#x00f7;", "&divide;"},
      {"&#x00ff;", "&yuml;"},
      {"Br&#x00fc;cke &#x00fc;ber K&#x00f6;ln", "Br&uuml;cke &uuml;ber K&ouml;ln"},
      // Left alone: other forms, other letter case, other code points, the letters themselves.
      {"&#xe4; &#228; &#x00E4; &#x00bf; &#x0100; &#x00e4",
       "&#xe4; &#228; &#x00E4; &#x00bf; "
       "&#x0100; &#x00e4"},
      {"\xC3\xA4 plain", "\xC3\xA4 plain"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item.TranslateSpecialChars(c.in), c.out) << c.in;
  }

  // Every one of the 64 references becomes a name: no reference is left and no two collide.
  std::string all;
  // Builds all 64 references from 0xC0 to 0xFF. The %04x format gives the four lowercase digits
  // the translation expects, so 0xC0 becomes "&#x00c0;".
  for (int codePoint = 0xC0; codePoint <= 0xFF; ++codePoint) {
    char reference[16];
    std::snprintf(reference, sizeof reference, "&#x%04x;", codePoint);
    all += reference;
  }
  const std::string names = item.TranslateSpecialChars(all);
  // A reference left unreplaced would still contain '#'. The count of '&' shows that each of the
  // 64 produced exactly one entity.
  EXPECT_EQ(names.find('#'), std::string::npos) << names;
  EXPECT_EQ(std::count(names.begin(), names.end(), '&'), 64);
}

// One sample runs through the whole path. Header groups and control words are dropped, the \'xx
// escapes become entities, blanks inside brackets close up, runs of blanks shrink to one, and the
// final brace goes, which leaves one trailing blank.
TEST(FixDescriptionTest, RtfBecomesPlainWords) {
  MediaItem item;
  item.Description =
      "{\\rtf1\\mac\\ansicpg10000\\cocoartf824\\cocoasubrtf410\n"
      "{\\fonttbl\\f0\\fswiss\\fcharset77 Helvetica;\\f1\\fnil\\fcharset77 Lucida Grande;}\n"
      "{\\colortbl;\\red255\\green255\\blue255;}\n"
      "\\pard\\tx560\\tx1120\\pardirnatural\\ql\\qnatural\n"
      "\n"
      "\\f0\\fs24 \\cf0 Die Sch\\'9ane und das Biest ( Neuauflage ) \\'a7 Stra\\'a7e, "
      "mit M\\'8archen.\\\n"
      "\\f1 Zweite   Zeile }\n";
  item.FixDescription();
  EXPECT_EQ(item.Description,
            "Die Sch&ouml;ne und das Biest (Neuauflage) &szlig; Stra&szlig;e, mit M&auml;rchen. "
            "Zweite Zeile ");
}

// Each case isolates one rule. Without a backslash, the text is one piece and its first word is
// dropped. The UTF-8 case ends in a two-byte sequence that is removed whole. An upper-case hex
// escape is not translated and disappears along with the control words.
TEST(FixDescriptionTest, SmallCases) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"empty", "", ""},
      {"one character", "}", ""},
      {"white space only", " \n\t ", ""},
      {"no backslash: one piece whose first word goes", "first second third}", "second third "},
      {"runs of blanks collapse", "\\b a   b    c}", "a b c "},
      {"brackets close up, other punctuation keeps its blanks", "\\b ( x ) , y ; z}",
       "(x) , y ; z "},
      {"the six escapes", "\\b \\'8a\\'a7\\'9a\\'9f\\'8f\\'8e}",
       "&auml;&szlig;&ouml;&uuml;&egrave;&eacute; "},
      {"an upper-case escape is not one", "\\b x\\'8A y}", "x y "},
      {"carriage returns stay", "\\b one\rtwo}", "one\rtwo "},
      {"font-table pieces are skipped", "\\f0\\fcharset0 Times; \\b kept}", "kept "},
      {"the last character, not byte, goes", "\\b caf\xC3\xA9", "caf "},
      {"line feeds go before trimming", "\\b words}\n\n", "words "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MediaItem item;
    item.Description = c.in;
    // FixDescription rewrites Description in place, and a fresh item for each case keeps the cases
    // from affecting one another.
    item.FixDescription();
    EXPECT_EQ(item.Description, c.out);
  }
}

// Only the hex form is converted. The decimal reference &#233; is left as written, as
// TranslateSpecialChars does.
TEST(FixMyNotesTest, NotesGetNamedEntities) {
  MediaItem item;
  item.myInfoNotes = "Caf&#x00e9; &#x00e0; la cr&#x00e8;me, &#233; stays";
  item.FixMyNotes();
  EXPECT_EQ(item.myInfoNotes, "Caf&eacute; &agrave; la cr&egrave;me, &#233; stays");
}

}  // namespace
}  // namespace vt
