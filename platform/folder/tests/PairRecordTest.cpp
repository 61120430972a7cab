// The record's text read from the text alone, without a folder: a whole
// record of the targets, each prefix of one (a record is named only once
// written whole: a prefix under its name was cut since), another version's
// record, and every way a whole record may have been changed since it was
// written.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <vector>

#include "platform/folder/PairRecord.h"
#include "platform/testing/PrintQString.h"

using namespace platform::folder;

namespace {

const QList<QByteArray> kTargets = {"Lancamento.xml", "Partida.xml"};

RecordEntry entry(const QByteArray& target, const QByteArray& suffix = "abc1234") {
  return RecordEntry{".tcera-temp-" + target + '.' + suffix, target, "15:00112233445566778899aabbccddeeff",
                     "19:ffeeddccbbaa99887766554433221100"};
}

const std::vector<RecordEntry> kPair = {entry("Lancamento.xml"), entry("Partida.xml", "zz90a1b")};

const char* stateName(RecordState s) {
  switch (s) {
    case RecordState::Whole: return "whole";
    case RecordState::Changed: return "changed";
    case RecordState::OtherFormat: return "other format";
  }
  return "?";
}

TEST(PairRecord, AWholeRecordReadsAsWrittenWithItsEntriesInOrder) {
  for (const auto& entries : {kPair, std::vector<RecordEntry>{entry("Partida.xml")}}) {
    const RecordReading r = readRecord(recordText(entries), kTargets);
    ASSERT_EQ(r.state, RecordState::Whole);
    ASSERT_EQ(r.entries.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(r.entries[i].temp, entries[i].temp);
      EXPECT_EQ(r.entries[i].target, entries[i].target);
      EXPECT_EQ(r.entries[i].content, entries[i].content);
      EXPECT_EQ(r.entries[i].earlier, entries[i].earlier);
    }
  }
  // What a target held may be any of the content text's forms.
  for (const QByteArray earlier : {"-", "other", "?", "link:3:0123456789abcdef0123456789abcdef"}) {
    RecordEntry e = entry("Lancamento.xml");
    e.earlier = earlier;
    EXPECT_EQ(readRecord(recordText({e}), kTargets).state, RecordState::Whole) << earlier.constData();
  }
}

// A stop while the record was written leaves it under its in-writing name,
// never under a record's: a prefix of its text under that name, from
// nothing to all but its last byte, was cut after it was written.
TEST(PairRecord, EveryPrefixOfARecordReadsAsChangedSinceItWasWritten) {
  const QByteArray whole = recordText(kPair);
  for (qsizetype n = 0; n < whole.size(); ++n) {
    const RecordReading r = readRecord(whole.left(n), kTargets);
    EXPECT_EQ(stateName(r.state), stateName(RecordState::Changed)) << n << ": " << whole.left(n).constData();
    EXPECT_TRUE(r.whyText.contains(n == 0 ? "it is empty" : "it ends before its end line"))
        << n << ": " << r.whyText.constData();
    EXPECT_TRUE(r.entries.empty());
  }
}

// Texts and the state each reads as; for a changed record, a part of why
// (the clerk's words and stderr's).
TEST(PairRecord, TextsAndTheirStates) {
  const QByteArray whole = recordText(kPair);
  const QByteArray head = "tcera pair 4\n";
  const qsizetype endAt = whole.indexOf("\nend ") + 1;  // where the end line begins
  QByteArray oneByte = whole;
  oneByte[whole.indexOf("aabb")] = 'c';
  struct Row {
    const char* name;
    QByteArray text;
    RecordState state;
    const char* why;  // in the English reason of a changed record
  };
  const Row rows[] = {
      {"another version's head line", "tcera pair 3\nwhatever it holds\n", RecordState::OtherFormat, ""},
      {"another version's whole head alone", "tcera pair 5\n", RecordState::OtherFormat, ""},
      {"another version's head without its line end", "tcera pair 3", RecordState::OtherFormat, ""},
      {"a later version's head without its line end", "tcera pair 40", RecordState::OtherFormat, ""},
      {"a note, not a record", "lembrete: conferir a pasta\n", RecordState::Changed, "does not begin as a record"},
      {"a note without a line end", "lembrete", RecordState::Changed, "does not begin as a record"},
      {"a line of another form", head + "nota\n", RecordState::Changed, "line 2 is not a file's"},
      {"a byte changed", oneByte, RecordState::Changed, "checksum"},
      {"bytes after the end line", whole + "x", RecordState::Changed, "text after its end line"},
      {"a line after the end line", whole + "end\n", RecordState::Changed, "text after its end line"},
      {"the end line without its checksum", whole.left(endAt) + "end\n", RecordState::Changed, "checksum"},
      {"no file named", recordText({}), RecordState::Changed, "names no file"},
      {"a file that is not a target", recordText({entry("Outro.xml")}), RecordState::Changed,
       "names Outro.xml, none of its targets"},
      {"a target named twice", recordText({entry("Partida.xml"), entry("Partida.xml", "0000000")}),
       RecordState::Changed, "names Partida.xml twice"},
      {"a temporary file of another target", recordText({RecordEntry{".tcera-temp-Partida.xml.abc1234",
                                                                      "Lancamento.xml", kPair[0].content, "-"}}),
       RecordState::Changed, "line 2"},
      {"a content that is not one", recordText({RecordEntry{kPair[0].temp, kPair[0].target, "15:xyz", "-"}}),
       RecordState::Changed, "line 2"},
      {"a last line that begins no line of a record", head + "lixo", RecordState::Changed,
       "ends before its end line"},
      {"NUL bytes after the entries", whole.left(endAt) + QByteArray(64, '\0'), RecordState::Changed,
       "ends before its end line"},
      {"emptied", QByteArray(), RecordState::Changed, "it is empty"},
      {"cut to its head line", head, RecordState::Changed, "ends before its end line"},
      {"cut inside an entry", whole.left(head.size() + 20), RecordState::Changed, "ends before its end line"},
      {"its end line gone", whole.left(endAt), RecordState::Changed, "ends before its end line"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RecordReading r = readRecord(row.text, kTargets);
    EXPECT_EQ(stateName(r.state), stateName(row.state));
    if (row.state == RecordState::Changed) {
      EXPECT_TRUE(r.whyText.contains(row.why)) << r.whyText.constData();
      EXPECT_TRUE(r.why.startsWith(QStringLiteral("a anotação foi alterada depois de gravada ("))) << r.why.toStdString();
    }
    if (row.state != RecordState::Whole) {
      EXPECT_TRUE(r.entries.empty());
    }
  }
}

}  // namespace
